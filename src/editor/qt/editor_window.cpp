#include "editor/qt/editor_window.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <optional>

#include "editor/qt/dialogs.h"
#include "editor/qt/font_fit.h"
#include "editor/qt/value_field.h"
#include "editor/qt/window_icon.h"

namespace zentrax::editor {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString joined(const std::vector<std::string>& lines) {
  QStringList shown;
  for (const std::string& line : lines) shown << toQString(line);
  return shown.join(u'\n');
}

// The first local file among dropped URLs, spelled as the system spells it; empty when there is
// none. Taken from the URL's own bytes, so that a name that is not UTF-8 survives.
FileName droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    }
  }
  return {};
}

SessionOptions sessionOptions(FileIo& io) {
  SessionOptions options;
  options.programFolder = nativeFileName(QCoreApplication::applicationDirPath() + u'/', io);
  return options;
}

ValueField::Mark markOf(FieldMark mark) {
  switch (mark) {
    case FieldMark::edited:
      return ValueField::Mark::edited;
    case FieldMark::warning:
    case FieldMark::conflict:
      return ValueField::Mark::warning;
    case FieldMark::none:
      break;
  }
  return ValueField::Mark::none;
}

// Setting a font, even the one the widget has, makes it lay itself out again.
void setFontIfOther(QWidget* widget, const QFont& font) {
  if (!(widget->font() == font)) widget->setFont(font);
}

// A read-only panel shows that it has the focus, as the fields and buttons do: a frame in the
// palette's highlight while it has it. (A style sheet would do the same at a cost at start-up.)
void showPanelFocus(QPlainTextEdit* panel, bool focused) {
  if (focused) {
    QPalette colours = panel->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Highlight));
    panel->setPalette(colours);
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(2);
  } else {
    panel->setPalette(QPalette());
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    panel->setLineWidth(1);
  }
}

}  // namespace

QRect windowPlace(const QRect& available, const QSize& layout) {
  if (available.isEmpty()) return {QPoint(0, 0), layout};
  // What the window manager's frame takes around the client area, before it is known.
  constexpr int kFrameWidth = 16;
  constexpr int kFrameHeight = 48;
  const QSize room = available.size() - QSize(kFrameWidth, kFrameHeight);
  if (layout.width() <= room.width() && layout.height() <= room.height()) {
    return {available.center() - QPoint(layout.width() / 2, layout.height() / 2), layout};
  }
  // Too large for the screen (a scale factor of 2, a small screen): caption at the top left,
  // and the client area scrolls over the layout.
  return {available.topLeft(), layout.boundedTo(room)};
}

EditorWindow::EditorWindow(EditorDialogs& dialogs, FileIo& io)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      session_(dialogs, sessionOptions(io), io) {
  session_.setObserver(this);
  setWindowTitle(toQString(kWindowTitle));
  setWindowIcon(programIcon());
  // The controls stand on a canvas of the layout's size; the window shows it whole where the
  // screen holds it, else scrolls over it (see centreOnScreen).
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setFocusPolicy(Qt::NoFocus);
  canvas_ = new QWidget;
  canvas_->setFixedSize(kWindowWidth, kWindowHeight);
  createControls();
  scroller_->setWidget(canvas_);
  // Accessible names are for assistive technology alone, and naming every control creates an
  // accessible object for each: not done at start-up unless one is listening.
  if (QAccessible::isActive()) {
    describeControls();
  } else {
    QAccessible::installActivationObserver(this);
  }
  addShortcuts();
  setAcceptDrops(true);
  // The window holds the focus itself until the user first moves it, so that no control has it
  // when the window first shows: the first Tab goes to the path field, the first Shift+Tab to
  // the last value field.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
  centreOnScreen();
}

EditorWindow::~EditorWindow() {
  // A window outliving the application (a static one) finds the toolkit's list of observers gone.
  if (QCoreApplication::instance() != nullptr) QAccessible::removeActivationObserver(this);
  session_.setObserver(nullptr);
}

void EditorWindow::accessibilityActiveChanged(bool active) {
  if (active && !described_) describeControls();
}

void EditorWindow::createControls() {
  // Each font is fitted once and serves every control that shares it.
  const QFont labels = labelFont(font(), false);
  const QFont titles = labelFont(font(), true);
  const QFont headers = headerFont(font());
  std::optional<QFont> byteFont;
  std::optional<QFont> wordFont;
  for (const ControlDef& def : controlTable()) {
    QWidget* widget = nullptr;
    switch (def.kind) {
      case ControlKind::label: {
        auto* label = new QLabel(toQString(def.text), canvas_);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFont(def.id == kMotorHeader || def.id == kTireHeader ? headers
                       : isTitleLabel(def.id)                          ? titles
                                                                       : labels);
        labels_.emplace_back(def.id, label);
        widget = label;
        break;
      }
      case ControlKind::pathField: {
        pathField_ = new QLineEdit(canvas_);
        pathField_->setReadOnly(true);
        pathField_->setAcceptDrops(false);
        // Read-only shows: the background of the window rather than of a text to edit.
        QPalette colours = pathField_->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Window));
        pathField_->setPalette(colours);
        widget = pathField_;
        break;
      }
      case ControlKind::panel: {
        auto* panel = new QPlainTextEdit(canvas_);
        panel->setReadOnly(true);
        panel->setAcceptDrops(false);
        // The system's font: the panel wraps its lines and scrolls, so any size fits.
        panel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Read-only, yet it takes the focus so that its lines can be read and scrolled; the
        // frame shows when it has it.
        panel->installEventFilter(this);
        (def.id == kHistoryList ? historyList_ : pendingPanel_) = panel;
        widget = panel;
        break;
      }
      case ControlKind::button: {
        auto* button = new QPushButton(toQString(def.text), canvas_);
        button->setAutoDefault(false);
        // Enter and Return press a focused button as Space does.
        button->installEventFilter(this);
        if (def.id == kViewButton) {
          viewButton_ = button;
        } else if (def.id == kPatchButton) {
          patchButton_ = button;
        } else {
          extraButtons_.emplace_back(def.id, button);
        }
        connect(button, &QPushButton::clicked, this, [this, id = def.id] { run(id); });
        widget = button;
        break;
      }
      case ControlKind::valueField: {
        auto* field = new ValueField(canvas_);
        const int stat = statSlotIndex(def.id);
        field->setMaximum(slotMax(stat));
        field->setToolTip(toQString(fieldToolTip(stat, {})));
        connect(field->textBox(), &QLineEdit::textChanged, this, [this, stat](const QString& text) {
          if (!showing_) session_.setFieldText(stat, text.toStdString());
        });
        valueFields_[static_cast<std::size_t>(stat)] = field;
        widget = field;
        break;
      }
    }
    widget->setGeometry(def.x, def.y, def.w, def.h);
    if (def.kind == ControlKind::button || def.kind == ControlKind::pathField) {
      // Under a large system font the specified text would be clipped by the fixed box.
      setFontIfOther(widget, fittedControlFont(widget->font(), toQString(def.text), def.w, def.h,
                                               def.kind == ControlKind::button));
    }
    if (const int slot = statSlotIndex(def.id); slot >= 0) {
      // Fitted once placed: the room for text follows the box's size. A byte field shows its
      // largest value, in decimal and in "$" hexadecimal, in its own font; a word field shows
      // 65535 in a condensed face that stays legible.
      ValueField* field = valueFields_[static_cast<std::size_t>(slot)];
      const bool word = slotMax(slot) > 255;
      std::optional<QFont>& fitted = word ? wordFont : byteFont;
      if (!fitted) {
        fitted = word ? wordFieldFont(field->font(), field->textRoom())
                      : field->fittingFont(widestValueText(255, field->font()));
      }
      setFontIfOther(field, *fitted);
    }
  }
}

void EditorWindow::describeControls() {
  described_ = true;
  for (const ControlDef& def : controlTable()) {
    QWidget* widget = control(def.id);
    if (widget == nullptr) continue;
    widget->setAccessibleName(toQString(editor::accessibleName(def.id)));
    widget->setAccessibleDescription(toQString(editor::accessibleDescription(def.id)));
    const ControlId labelId = labelFor(def.id);
    if (labelId < 0) continue;
    for (const auto& [id, label] : labels_) {
      if (id != labelId) continue;
      // The label names the control to assistive technology; the labels take no mnemonics. A
      // row label has a field per column, and a label only one buddy: the fields name it.
      if (auto* field = qobject_cast<ValueField*>(widget)) {
        field->setRowLabel(label);
      } else {
        label->setBuddy(widget);
      }
    }
  }
  // A value field's text box is what takes the focus; it carries its field's name too.
  for (std::size_t i = 0; i < valueFields_.size(); ++i) {
    QLineEdit* box = valueFields_[i]->textBox();
    box->setAccessibleName(valueFields_[i]->accessibleName());
    box->setAccessibleDescription(valueFields_[i]->accessibleDescription());
  }
}

void EditorWindow::run(ControlId id) {
  switch (id) {
    case kViewButton:
      session_.load();
      break;
    case kPatchButton:
      session_.patchRom();
      break;
    case kSavePatchButton:
      session_.savePatch();
      break;
    case kExportButton:
      session_.exportStats();
      break;
    case kImportButton:
      session_.importStats();
      break;
    case kUndoButton:
      session_.undoLastPatch();
      break;
    default:
      break;
  }
}

void EditorWindow::addShortcuts() {
  const std::pair<QKeySequence, ControlId> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), kViewButton},
      {QKeySequence(Qt::CTRL | Qt::Key_S), kPatchButton},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), kSavePatchButton},
  };
  for (const auto& [key, id] : keys) {
    // Through the button, so that a disabled one does nothing.
    connect(new QShortcut(key, this), &QShortcut::activated, this, [this, id = id] {
      if (QPushButton* target = button(id)) target->click();
    });
  }
}

QPushButton* EditorWindow::button(ControlId id) const {
  return qobject_cast<QPushButton*>(control(id));
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
      (watched == pendingPanel_ || watched == historyList_)) {
    showPanelFocus(static_cast<QPlainTextEdit*>(watched), event->type() == QEvent::FocusIn);
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* pressed = qobject_cast<QPushButton*>(watched);
    // The keypad's Enter carries the keypad modifier.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (pressed != nullptr && modifiers == Qt::NoModifier &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      pressed->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
  const FileName path = droppedFile(event->mimeData());
  if (path.empty()) return;
  event->acceptProposedAction();
  // Loaded once the drop has finished: the load's messages are modal, and the program the file
  // was dragged from waits for the drop to end.
  QTimer::singleShot(0, this, [this, path] { loadFile(path); });
}

void EditorWindow::loadFile(const FileName& path) {
  session_.loadFile(path);
}

void EditorWindow::changed(unsigned parts) {
  showing_ = true;
  if ((parts & pathPart) != 0) pathField_->setText(shownFileName(session_.path()));
  if ((parts & (fieldsPart | pendingPart)) != 0) {
    for (int stat = 0; stat < kStatCount; ++stat) {
      ValueField* field = valueFields_[static_cast<std::size_t>(stat)];
      const FieldView shown = session_.field(stat);
      const QString text = toQString(shown.text);
      if (field->text() != text) field->setText(text);
      field->setMark(markOf(shown.mark));
      field->setToolTip(toQString(shown.toolTip));
    }
    pendingPanel_->setPlainText(joined(session_.pendingLines()));
  }
  if ((parts & historyPart) != 0) historyList_->setPlainText(joined(session_.historyLines()));
  showing_ = false;
}

void EditorWindow::patchRunning(bool running) {
  if (running) {
    // Disabling the focused button would pass the focus on; it comes back afterwards.
    patchHadFocus_ = patchButton_->hasFocus();
    patchButton_->setEnabled(false);
    return;
  }
  patchButton_->setEnabled(true);
  if (patchHadFocus_) patchButton_->setFocus(Qt::OtherFocusReason);
}

QStringList EditorWindow::pendingLines() const {
  const QString text = pendingPanel_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QStringList EditorWindow::historyShown() const {
  const QString text = historyList_->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void EditorWindow::centreOnScreen() {
  const QScreen* screen = this->screen();
  const QRect place = windowPlace(screen != nullptr ? screen->availableGeometry() : QRect(),
                                  QSize(kWindowWidth, kWindowHeight));
  setFixedSize(place.size());
  scroller_->setGeometry(rect());
  move(place.topLeft());
}

void EditorWindow::focusOutEvent(QFocusEvent* event) {
  // The user has moved the focus to a control; from now on the window keeps out of the way.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    setFocusPolicy(Qt::NoFocus);
  }
  QWidget::focusOutEvent(event);
}

QWidget* EditorWindow::control(ControlId id) const {
  if (id == kPathField) return pathField_;
  if (id == kViewButton) return viewButton_;
  if (id == kPatchButton) return patchButton_;
  if (id == kPendingPanel) return pendingPanel_;
  if (id == kHistoryList) return historyList_;
  for (const auto& [buttonId, extra] : extraButtons_) {
    if (buttonId == id) return extra;
  }
  if (const int slot = statSlotIndex(id); slot >= 0) {
    return valueFields_[static_cast<std::size_t>(slot)];
  }
  for (const auto& [labelId, label] : labels_) {
    if (labelId == id) return label;
  }
  return nullptr;
}

ControlId EditorWindow::controlId(const QWidget* widget) const {
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    if (widget->parentWidget() != canvas_) continue;
    for (const ControlDef& def : controlTable()) {
      if (control(def.id) == widget) return def.id;
    }
  }
  return -1;
}

QString EditorWindow::text(ControlId id) const {
  if (id == kPathField) return pathField_->text();
  if (const int slot = statSlotIndex(id); slot >= 0) {
    return valueFields_[static_cast<std::size_t>(slot)]->text();
  }
  return {};
}

void EditorWindow::setText(ControlId id, const QString& text) {
  if (id == kPathField) pathField_->setText(text);
  if (const int slot = statSlotIndex(id); slot >= 0) {
    valueFields_[static_cast<std::size_t>(slot)]->setText(text);
  }
}

}  // namespace zentrax::editor
