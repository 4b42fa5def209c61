#include "editor/qt/value_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "editor/qt/font_fit.h"
#include "editor/session/editor_session.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

// QLineEdit keeps this many pixels free left and right of its text.
constexpr int kLineEditMargin = 2;
constexpr int kArrowWidth = 12;
constexpr int kFrame = 2;

// Narrower arrows and a thinner frame than the platform's leave a 45-pixel field room for five
// digits at a legible size.
class ValueFieldStyle final : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    if (control != CC_SpinBox) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = option->rect;
    const int arrowsX = r.right() - kFrame - kArrowWidth + 1;
    const int half = r.height() / 2;
    switch (sub) {
      case SC_SpinBoxUp:
        return QRect(arrowsX, r.top() + kFrame, kArrowWidth, half - kFrame);
      case SC_SpinBoxDown:
        return QRect(arrowsX, r.top() + half, kArrowWidth, r.height() - half - kFrame);
      case SC_SpinBoxEditField:
        return QRect(r.left() + kFrame, r.top() + kFrame, arrowsX - r.left() - kFrame - 1,
                     r.height() - 2 * kFrame);
      default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
  }
};

// What assistive technology is told of a value field: a spin box named by the window and
// labelled by its row's label (a label has one buddy; a row has up to seven fields), whose value
// is the number its text holds and whose text is the text box's, both readable and settable, so
// that a screen reader says the number and its user can change it. A value set this way goes
// through the text box like typing, and so on to the session.
class ValueFieldAccessible final : public QAccessibleWidget,
                                   public QAccessibleValueInterface,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
 public:
  explicit ValueFieldAccessible(ValueField* field)
      : QAccessibleWidget(field, QAccessible::SpinBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    switch (type) {
      case QAccessible::ValueInterface:
        return static_cast<QAccessibleValueInterface*>(this);
      case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
      case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
      default:
        return QAccessibleWidget::interface_cast(type);
    }
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return field()->text();
    return QAccessibleWidget::text(kind);
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto related = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Label) != 0 && field()->rowLabel() != nullptr) {
      if (QAccessibleInterface* label =
              QAccessible::queryAccessibleInterface(field()->rowLabel())) {
        related.append({label, QAccessible::Label});
      }
    }
    return related;
  }

  // ---- value: the number the text holds; none while it holds no digit ----
  QVariant currentValue() const override {
    const std::string text = field()->text().toStdString();
    if (!FieldText::read(text).hasDigits()) return {};
    return QVariant::fromValue(static_cast<qlonglong>(FieldText::parse(text)));
  }
  void setCurrentValue(const QVariant& value) override {
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber);
    if (!isNumber) return;
    const qlonglong held = std::clamp<qlonglong>(number, ValueField::kMin, field()->maximum());
    field()->textBox()->setText(QString::number(held));
  }
  QVariant maximumValue() const override {
    return QVariant::fromValue(static_cast<qlonglong>(field()->maximum()));
  }
  QVariant minimumValue() const override {
    return QVariant::fromValue(qlonglong{ValueField::kMin});
  }
  QVariant minimumStepSize() const override { return QVariant::fromValue(qlonglong{1}); }

  // ---- text and editable text: the text box's (Qt gives a spin box's text box no accessible
  // text of its own, leaving it to the spin box) ----
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !box()->hasSelectedText()) return;
    *start = box()->selectionStart();
    *end = box()->selectionEnd();
  }
  int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) box()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) box()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return box()->cursorPosition(); }
  void setCursorPosition(int position) override { box()->setCursorPosition(position); }
  QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(box()->text().size()); }
  QRect characterRect(int offset) const override {
    const QString text = box()->text();
    if (offset < 0 || offset >= text.size()) return {};
    // Where the character stands while the box shows its text right-aligned, as at rest.
    const QFontMetrics metrics(box()->font());
    const QRect room = box()->contentsRect();
    const int right = room.right() - metrics.horizontalAdvance(text.mid(offset + 1));
    const int width = metrics.horizontalAdvance(text.at(offset));
    const QRect local(right - width + 1, room.top(), width, room.height());
    return QRect(box()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
  }
  void scrollToSubstring(int /*start*/, int end) override { box()->setCursorPosition(end); }
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = std::max(characterCount(), offset);
    return {};
  }
  void deleteText(int start, int end) override {
    edit([&](QString& t) { t.remove(start, end - start); });
  }
  void insertText(int offset, const QString& text) override {
    edit([&](QString& t) { t.insert(offset, text); });
  }
  void replaceText(int start, int end, const QString& text) override {
    edit([&](QString& t) { t.replace(start, end - start, text); });
  }

 private:
  ValueField* field() const { return static_cast<ValueField*>(widget()); }
  QLineEdit* box() const { return field()->textBox(); }
  template <typename Change>
  void edit(Change change) {
    QString text = box()->text();
    change(text);
    box()->setText(text);
  }
};

QAccessibleInterface* valueFieldAccessible(const QString& /*className*/, QObject* object) {
  if (auto* field = qobject_cast<ValueField*>(object)) return new ValueFieldAccessible(field);
  return nullptr;
}

QStyle* valueFieldStyle() {
  static QStyle* style = [] {
    auto* made = new ValueFieldStyle;
    made->setParent(qApp);
    return made;
  }();
  return style;
}

}  // namespace

ValueField::ValueField(QWidget* parent) : QAbstractSpinBox(parent) {
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(valueFieldAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  setStyle(valueFieldStyle());
  QLineEdit* box = lineEdit();
  // The field's own frame holds the text box; its inner margin is given back to the text.
  box->setTextMargins(-kLineEditMargin, 0, -kLineEditMargin, 0);
  // A dropped file is for the window, not for the text.
  box->setAcceptDrops(false);
  // At rest, text wider than the box is elided instead of cut at the edge (see eventFilter).
  box->installEventFilter(this);
  setAcceptDrops(false);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
  // Not WheelFocus: scrolling over the grid must not take the focus and change values.
  setFocusPolicy(Qt::StrongFocus);
  // The arrows' enabled look follows the text, and a screen reader hears the new value.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& now) {
    update();
    if (QAccessible::isActive()) {
      QAccessibleValueChangeEvent changed(this, now);
      QAccessible::updateAccessibility(&changed);
    }
  });
}

QString ValueField::text() const {
  return lineEdit()->text();
}

void ValueField::setText(const QString& text) {
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(0);
}

namespace {

double luminance(const QColor& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

QColor mixed(const QColor& base, const QColor& tint, double share) {
  return QColor::fromRgbF(
      static_cast<float>(base.redF() + (tint.redF() - base.redF()) * share),
      static_cast<float>(base.greenF() + (tint.greenF() - base.greenF()) * share),
      static_cast<float>(base.blueF() + (tint.blueF() - base.blueF()) * share));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor markColour(ValueField::Mark mark, const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  if (mark == ValueField::Mark::none) return base;
  // Edited takes the palette's highlight, a warning orange; as much of it as leaves the text
  // readable (a contrast of 4.5) on light and dark palettes alike.
  const QColor tint = mark == ValueField::Mark::edited ? palette.color(QPalette::Highlight)
                                                       : QColor(0xff, 0x8c, 0x00);
  const QColor text = palette.color(QPalette::Text);
  for (double share = 0.45; share > 0.05; share -= 0.05) {
    const QColor candidate = mixed(base, tint, share);
    if (contrastRatio(candidate, text) >= kReadableContrast) return candidate;
  }
  return mixed(base, tint, 0.1);
}

void ValueField::setMark(Mark mark) {
  if (mark == mark_) return;
  mark_ = mark;
  QPalette colours = QApplication::palette(this);
  colours.setColor(QPalette::Base, markColour(mark, colours));
  setPalette(colours);
  lineEdit()->setPalette(colours);
}

void ValueField::stepBy(int steps) {
  lineEdit()->setText(QString::fromStdString(stepWithin(text().toStdString(), max_, steps)));
  selectAll();
}

QAbstractSpinBox::StepEnabled ValueField::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  const std::string now = text().toStdString();
  const std::string here = stepWithin(now, max_, 0);
  StepEnabled enabled = StepNone;
  if (stepWithin(now, max_, -1) != here) enabled |= StepDownEnabled;
  if (stepWithin(now, max_, 1) != here) enabled |= StepUpEnabled;
  return enabled;
}

void ValueField::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    // Left to the window: scrolling past a field changes nothing.
    event->ignore();
    return;
  }
  QAbstractSpinBox::wheelEvent(event);
}

bool ValueField::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* box = lineEdit();
  if (watched != box || event->type() != QEvent::Paint || box->hasFocus()) {
    return QAbstractSpinBox::eventFilter(watched, event);
  }
  const QString shown = textAtRest();
  if (shown == box->text()) return QAbstractSpinBox::eventFilter(watched, event);
  // Painted here instead of by the text box, which would show the text cut at its right edge:
  // "65535" must never read as "6553".
  QPainter painter(box);
  const QPalette::ColorGroup group = box->isEnabled() ? QPalette::Active : QPalette::Disabled;
  painter.fillRect(box->rect(), box->palette().brush(group, QPalette::Base));
  painter.setPen(box->palette().color(group, QPalette::Text));
  painter.drawText(restArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
  return true;
}

QRect ValueField::restArea() const {
  const QLineEdit* box = lineEdit();
  return box->contentsRect()
      .marginsRemoved(box->textMargins())
      .adjusted(kLineEditMargin, 0, -kLineEditMargin - 1, 0);
}

QString ValueField::textAtRest() const {
  const QString text = lineEdit()->text();
  const int room = restArea().width();
  const QFontMetrics metrics = lineEdit()->fontMetrics();
  if (metrics.horizontalAdvance(text) <= room) return text;
  return metrics.elidedText(text, Qt::ElideRight, room);
}

int ValueField::textRoom() const {
  // Taken from the style rather than the text box, so that it holds before the field is shown.
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect box =
      style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
  const QMargins margins = lineEdit()->textMargins();
  return box.width() - margins.left() - margins.right() - 2 * kLineEditMargin - 1;
}

QFont ValueField::fittingFont(const QString& sample) const {
  const int room = textRoom();
  return largestFittingFont(font(), [&](const QFont& font, qreal scale) {
    return QFontMetrics(font).horizontalAdvance(sample) * scale <= room;
  });
}

void ValueField::fitFontTo(const QString& sample) {
  setFont(fittingFont(sample));
}

QValidator::State ValueField::validate(QString& /*input*/, int& /*pos*/) const {
  return QValidator::Acceptable;
}

QFont wordFieldFont(const QFont& base, int room) {
  constexpr int kLegible = 9;
  QFont condensed = base;
  condensed.setFamilies({QStringLiteral("DejaVu Sans Condensed"), base.family()});
  // Digits, "$" and A to F are in the face itself: no other font is looked for to merge in.
  condensed.setStyleStrategy(QFont::NoFontMerging);
  condensed.setPixelSize(std::max(QFontInfo(base).pixelSize(), kLegible));
  const QString widest = QStringLiteral("65535");
  // Judged in the smallest legible size, where five digits fit a field's room, and the font
  // the field ends up with in most set-ups.
  QFont legible = condensed;
  legible.setPixelSize(kLegible);
  QFont fitted = largestFittingFont(
      condensed,
      [&](const QFont& font, qreal scale) {
        // The digits' advances, which no font kerns, give the width without shaping text in
        // the face: the fields hold no number until a file is loaded.
        const QFontMetricsF metrics(font);
        qreal width = 0;
        for (const QChar digit : widest) width += metrics.horizontalAdvance(digit);
        return qRound(width * scale) <= room;
      },
      legible);
  if (QFontInfo(fitted).pixelSize() < kLegible) fitted.setPixelSize(kLegible);
  return fitted;
}

}  // namespace zentrax::editor
