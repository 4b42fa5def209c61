/*
 * Builds the editor's fixed-size window from the control table and is the EditorView that the
 * actions drive through an EditorContext made of state_, the dialogs, the file io and this window.
 * Buttons, keyboard shortcuts and dropped files all lead into the same actions: a shortcut clicks
 * its button, and a drop calls loadFile. Actions reach controls by ControlId through control(),
 * text() and setText(). pendingChanged() and historyChanged() redraw the field tints, the
 * pending-edits panel and the restore-point list from state_ and the current control texts.
 */
#include "editor/editor_window.h"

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
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <map>

#include "editor/font_fit.h"
#include "editor/history_action.h"
#include "editor/load_action.h"
#include "editor/patch_action.h"
#include "editor/pending_edits.h"
#include "editor/share_actions.h"
#include "editor/value_field.h"
#include "io/restore_points.h"

namespace zentrax::editor {
namespace {

// Decodes the text as UTF-8 using its explicit length, so a view with no terminating null is read
// correctly.
QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The first local file among dropped URLs; empty when there is none.
QString droppedFile(const QMimeData* data) {
  // No data or no URLs gives an empty string, which dragEnterEvent treats as a refusal and
  // dropEvent ignores.
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

// CustomizeWindowHint with this set of hints leaves the maximise button out; together with
// setFixedSize, the window cannot be resized.
EditorWindow::EditorWindow(EditorDialogs& dialogs, FileIo& io)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      io_(io) {
  setWindowTitle(toQString(kWindowTitle));
  setFixedSize(kWindowWidth, kWindowHeight);
  createControls();
  addShortcuts();
  setAcceptDrops(true);
  // The window holds the focus itself until the user first moves it, so that no control has it
  // when the window first shows: the first Tab goes to the path field, the first Shift+Tab to
  // the last value field.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
  // Centred only after the size is fixed, because the position is worked out from width() and
  // height().
  centreOnScreen();
}

EditorWindow::~EditorWindow() = default;

// Walks controlTable() once. For each definition it creates one widget, places it at the table's
// absolute geometry and stores it in the member that control() later finds it by.
void EditorWindow::createControls() {
  // Fitting a font measures text at every size; each answer serves all controls that share it.
  const QFont headers = headerFont(font());
  const QFont rowLabels = rowLabelFont(font());
  // Keyed by the widest text a byte field must show, or by "word" for larger fields. Only the
  // first field with each key pays for fitting a font.
  std::map<QString, QFont> fieldFonts;
  for (const ControlDef& def : controlTable()) {
    QWidget* widget = nullptr;
    switch (def.kind) {
      case ControlKind::label: {
        auto* label = new QLabel(toQString(def.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        // Only the two column headers get the header font; every other label shares the row-label
        // size.
        label->setFont(def.id == kMotorHeader || def.id == kTireHeader ? headers : rowLabels);
        labels_.emplace_back(def.id, label);
        widget = label;
        break;
      }
      case ControlKind::pathField: {
        pathField_ = new QLineEdit(this);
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
        auto* panel = new QPlainTextEdit(this);
        panel->setReadOnly(true);
        panel->setAcceptDrops(false);
        panel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        panel->setFont(rowLabels);
        (def.id == kHistoryList ? historyList_ : pendingPanel_) = panel;
        widget = panel;
        break;
      }
      case ControlKind::button: {
        auto* button = new QPushButton(toQString(def.text), this);
        button->setAutoDefault(false);
        // Enter and Return press a focused button as Space does.
        button->installEventFilter(this);
        using Action = void (*)(const EditorContext&);
        // A button whose id matches none of these stays null here, so it is placed and listed but
        // does nothing when clicked.
        Action action = nullptr;
        if (def.id == kViewButton) {
          viewButton_ = button;
          action = runLoadAction;
        } else if (def.id == kPatchButton) {
          patchButton_ = button;
          action = runPatchAction;
        } else {
          extraButtons_.emplace_back(def.id, button);
          if (def.id == kSavePatchButton) action = runSavePatchAction;
          if (def.id == kExportButton) action = runExportAction;
          if (def.id == kImportButton) action = runImportAction;
          if (def.id == kUndoButton) action = runUndoAction;
        }
        if (action != nullptr) {
          // The context is built anew at each click, so the action sees the state and controls as
          // they are at that moment.
          connect(button, &QPushButton::clicked, this, [this, action] { action(context()); });
        }
        widget = button;
        break;
      }
      case ControlKind::valueField: {
        auto* field = new ValueField(this);
        const int stat = statSlotIndex(def.id);
        // The slot's largest value sets the field's limit, and below it also decides whether the
        // field counts as a word field.
        field->setMaximum(slotMax(stat));
        field->setToolTip(fieldToolTip(stat, {}));
        // Every text change re-marks this one field and rebuilds the whole pending panel.
        connect(field->textBox(), &QLineEdit::textChanged, this, [this, stat] {
          markField(stat);
          showPending();
        });
        // Stored by slot rather than by table order, so valueFields_ stays in slot order.
        valueFields_[static_cast<std::size_t>(stat)] = field;
        widget = field;
        break;
      }
    }
    widget->setGeometry(def.x, def.y, def.w, def.h);
    if (const int slot = statSlotIndex(def.id); slot >= 0) {
      // Fitted once placed: the room for text follows the box's size. A byte field shows its
      // largest value, in decimal and in "$" hexadecimal, in its own font; a word field shows
      // 65535 in a condensed face that stays legible.
      ValueField* field = valueFields_[static_cast<std::size_t>(slot)];
      // Any maximum above 255 counts as a word: 65535 does, 255 does not.
      const bool word = slotMax(slot) > 255;
      // Byte fields are fitted to the wider of "255" and "$FF" in their current font, so every
      // byte field that starts with the same font shares one fitted font.
      const QString key = word ? QStringLiteral("word") : widestValueText(255, field->font());
      auto fitted = fieldFonts.find(key);
      if (fitted == fieldFonts.end()) {
        const QFont font =
            word ? wordFieldFont(field->font(), field->textRoom()) : field->fittingFont(key);
        // emplace returns the new entry, which every later field with this key reuses.
        fitted = fieldFonts.emplace(key, font).first;
      }
      field->setFont(fitted->second);
    }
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
      // button() gives nullptr for an id that has no button, and the shortcut then does nothing.
      if (QPushButton* target = button(id)) target->click();
    });
  }
}

QPushButton* EditorWindow::button(ControlId id) const {
  return qobject_cast<QPushButton*>(control(id));
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* pressed = qobject_cast<QPushButton*>(watched);
    // The keypad's Enter carries the keypad modifier.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Only a bare Return or Enter clicks the button; with Ctrl, Shift or Alt held, the key goes on
    // as usual.
    if (pressed != nullptr && modifiers == Qt::NoModifier &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      pressed->click();
      // Returning true consumes the key, so the button does not also receive it.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void EditorWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting only when a local file is among the URLs lets the system show a refusal cursor for
  // anything else.
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event) {
  const QString path = droppedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // Loaded once the drop has finished: the load's messages are modal, and the program the file
  // was dragged from waits for the drop to end.
  QTimer::singleShot(0, this, [this, path] { loadFile(path); });
}

void EditorWindow::loadFile(const QString& path) {
  loadRomFile(context(), path);
}

// Marks a field as edited when its text differs from the loaded value. Such an edit becomes a
// warning if its reading warns. With no image loaded, no text counts as edited: for example,
// loaded 12 with text "13" is edited, and with nothing loaded it is unmarked unless it warns.
void EditorWindow::markField(int stat) {
  ValueField* field = valueFields_[static_cast<std::size_t>(stat)];
  const QString text = field->text();
  const FieldReading reading = readField(text, stat);
  // Compared as text, so a value written in any form other than its plain decimal counts as an
  // edit even when it reads as the loaded number.
  const bool edited =
      state_.loaded && text != QString::number(static_cast<std::uint32_t>((*state_.loaded)[stat]));
  ValueField::Mark mark = ValueField::Mark::none;
  if (edited) mark = reading.warns() ? ValueField::Mark::warning : ValueField::Mark::edited;
  // Text that reads as no number warns once it is more than an empty field.
  if (!edited && !text.isEmpty() && reading.warns()) mark = ValueField::Mark::warning;
  field->setMark(mark);
  field->setToolTip(fieldToolTip(stat, text));
}

// Conflicts come first, then edits. The blank line and the "edits:" heading are added only when
// both kinds are present.
QStringList EditorWindow::pendingLines() const {
  QStringList lines;
  if (!state_.conflicts.empty()) {
    lines << QStringLiteral("conflicts: changed on disk since the load and edited here:");
    for (const Conflict& conflict : state_.conflicts) lines << describeConflict(conflict);
  }
  // With no loaded values there is nothing to compare the fields against, so only conflicts can
  // show.
  if (state_.loaded) {
    std::vector<QString> texts;
    texts.reserve(kStatCount);
    // Gathered in valueFields_ order, which is slot order.
    for (const ValueField* field : valueFields_) texts.push_back(field->text());
    const std::vector<PendingEdit> edits = pendingEdits(*state_.loaded, texts);
    if (!lines.isEmpty() && !edits.empty()) lines << QString() << QStringLiteral("edits:");
    for (const PendingEdit& edit : edits) lines << describeEdit(edit);
  }
  return lines;
}

void EditorWindow::showPending() {
  // Does nothing when the table created no pending panel.
  if (pendingPanel_ != nullptr) pendingPanel_->setPlainText(pendingLines().join(u'\n'));
}

void EditorWindow::pendingChanged() {
  // Every field's mark depends on state_.loaded, so all of them are redone, not just one.
  for (int stat = 0; stat < kStatCount; ++stat) markField(stat);
  showPending();
}

// Shows the restore points of the file the path field names. When the list cannot be read or is
// empty, it shows a one-line note instead. An empty path clears the panel.
void EditorWindow::historyChanged() {
  if (historyList_ == nullptr) return;
  const QString path = pathField_->text();
  QStringList lines;
  if (!path.isEmpty()) {
    const RestorePointStore store = RestorePointStore::fromEnvironment();
    std::vector<RestorePoint> points;
    // Straight from the system: the list is only shown, and a failure to read it costs no
    // action anything.
    if (!store.list(state_.romKeyFor(path), points, systemFileIo()).ok()) {
      lines << QStringLiteral("the restore points in %1 cannot be read")
                   .arg(QString::fromStdString(store.folder().string()));
    } else if (points.empty()) {
      lines << QStringLiteral("none yet: each patch records one before it writes");
    } else {
      lines = historyLines(points);
    }
  }
  historyList_->setPlainText(lines.join(u'\n'));
}

QStringList EditorWindow::historyShown() const {
  const QString text = historyList_->toPlainText();
  // Splitting an empty text would give one empty line, so an empty panel returns no lines.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void EditorWindow::centreOnScreen() {
  // Without a screen, the window stays wherever the system put it.
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    // For example, an available area of 1920x1040 at the origin has its centre at (959,519); a
    // 600x400 window then gets its top-left corner at (659,319).
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
}

void EditorWindow::focusOutEvent(QFocusEvent* event) {
  // The user has moved the focus to a control; from now on the window keeps out of the way.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    setFocusPolicy(Qt::NoFocus);
  }
  QWidget::focusOutEvent(event);
}

// Checks the named members first, then the extra buttons, the value fields by slot, and finally
// the labels. Returns nullptr for an id held by none of them.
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
  // Climbs from the widget towards the window until it reaches a direct child, then maps that
  // child to its id by searching the table. A value field's inner text box therefore resolves to
  // the field's id.
  for (; widget != nullptr && widget != this; widget = widget->parentWidget()) {
    if (widget->parentWidget() != this) continue;
    for (const ControlDef& def : controlTable()) {
      if (control(def.id) == widget) return def.id;
    }
  }
  // Also returned for the window itself and for widgets outside it.
  return -1;
}

// Only the path field and the value fields carry text here; any other id gives an empty string.
QString EditorWindow::text(ControlId id) const {
  if (id == kPathField) return pathField_->text();
  if (const int slot = statSlotIndex(id); slot >= 0) {
    return valueFields_[static_cast<std::size_t>(slot)]->text();
  }
  return {};
}

void EditorWindow::setText(ControlId id, const QString& text) {
  // Ids other than the path field and the value fields are ignored.
  if (id == kPathField) {
    pathField_->setText(text);
  } else if (const int slot = statSlotIndex(id); slot >= 0) {
    valueFields_[static_cast<std::size_t>(slot)]->setText(text);
  }
}

void EditorWindow::setButtonEnabled(ControlId id, bool enabled) {
  // qobject_cast leaves labels, panels, fields and unknown ids untouched.
  if (auto* button = qobject_cast<QPushButton*>(control(id))) button->setEnabled(enabled);
}

bool EditorWindow::controlHasFocus(ControlId id) const {
  const QWidget* widget = control(id);
  return widget != nullptr && widget->hasFocus();
}

void EditorWindow::focusControl(ControlId id) {
  if (QWidget* widget = control(id)) widget->setFocus(Qt::OtherFocusReason);
}

}  // namespace zentrax::editor
