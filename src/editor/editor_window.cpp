#include "editor/editor_window.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <map>

#include "editor/font_fit.h"
#include "editor/load_action.h"
#include "editor/patch_action.h"
#include "editor/value_field.h"

namespace zentrax::editor {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

EditorWindow::EditorWindow(EditorDialogs& dialogs, FileIo& io)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      io_(io) {
  setWindowTitle(toQString(kWindowTitle));
  setFixedSize(kWindowWidth, kWindowHeight);
  createControls();
  // The window holds the focus itself until the user first moves it, so that no control has it
  // when the window first shows: the first Tab goes to the path field, the first Shift+Tab to
  // the last value field.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
  centreOnScreen();
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::createControls() {
  // Fitting a font measures text at every size; each answer serves all controls that share it.
  const QFont headers = headerFont(font());
  const QFont rowLabels = rowLabelFont(font());
  std::map<QString, QFont> fieldFonts;
  for (const ControlDef& def : controlTable()) {
    QWidget* widget = nullptr;
    switch (def.kind) {
      case ControlKind::label: {
        auto* label = new QLabel(toQString(def.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFont(def.id == kMotorHeader || def.id == kTireHeader ? headers : rowLabels);
        labels_.emplace_back(def.id, label);
        widget = label;
        break;
      }
      case ControlKind::pathField:
        pathField_ = new QLineEdit(this);
        pathField_->setReadOnly(true);
        widget = pathField_;
        break;
      case ControlKind::button: {
        auto* button = new QPushButton(toQString(def.text), this);
        button->setAutoDefault(false);
        if (def.id == kViewButton) {
          viewButton_ = button;
          connect(button, &QPushButton::clicked, this, [this] { runLoadAction(context()); });
        } else if (def.id == kPatchButton) {
          patchButton_ = button;
          connect(button, &QPushButton::clicked, this, [this] { runPatchAction(context()); });
        }
        widget = button;
        break;
      }
      case ControlKind::valueField: {
        auto* field = new ValueField(this);
        valueFields_[static_cast<std::size_t>(statSlotIndex(def.id))] = field;
        widget = field;
        break;
      }
    }
    widget->setGeometry(def.x, def.y, def.w, def.h);
    if (const int slot = statSlotIndex(def.id); slot >= 0) {
      // Fitted once placed: the room for text follows the box's size. The largest value of the
      // field's slot, in decimal and in "$" hexadecimal, must fit its box: a cut-off word would
      // read as a different number, and could not be typed in full.
      ValueField* field = valueFields_[static_cast<std::size_t>(slot)];
      const QString largest = widestValueText(slotMax(slot), field->font());
      auto fitted = fieldFonts.find(largest);
      if (fitted == fieldFonts.end()) {
        fitted = fieldFonts.emplace(largest, field->fittingFont(largest)).first;
      }
      field->setFont(fitted->second);
    }
  }
}

void EditorWindow::centreOnScreen() {
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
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

QWidget* EditorWindow::control(ControlId id) const {
  if (id == kPathField) return pathField_;
  if (id == kViewButton) return viewButton_;
  if (id == kPatchButton) return patchButton_;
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
    if (widget->parentWidget() != this) continue;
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
  if (id == kPathField) {
    pathField_->setText(text);
  } else if (const int slot = statSlotIndex(id); slot >= 0) {
    valueFields_[static_cast<std::size_t>(slot)]->setText(text);
  }
}

void EditorWindow::setButtonEnabled(ControlId id, bool enabled) {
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
