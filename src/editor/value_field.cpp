#include "editor/value_field.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>
#include <algorithm>

#include "editor/font_fit.h"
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

QStyle* valueFieldStyle() {
  static QStyle* style = [] {
    auto* made = new ValueFieldStyle;
    made->setParent(qApp);
    return made;
  }();
  return style;
}

// The text box: at rest, text wider than the box is elided instead of cut at the edge.
class FieldTextBox final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

  int room() const {
    const QMargins margins = textMargins();
    return contentsRect().width() - margins.left() - margins.right() - 2 * kLineEditMargin - 1;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QString shown = text();
    if (hasFocus() || fontMetrics().horizontalAdvance(shown) <= room()) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QMargins margins = textMargins();
    const QRect area = contentsRect().marginsRemoved(margins).adjusted(kLineEditMargin, 0,
                                                                       -kLineEditMargin - 1, 0);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shown, Qt::ElideRight, area.width()));
  }
};

}  // namespace

ValueField::ValueField(QWidget* parent) : QAbstractSpinBox(parent) {
  setStyle(valueFieldStyle());
  auto* box = new FieldTextBox(this);
  setLineEdit(box);
  // The field's own frame holds the text box; its inner margin is given back to the text.
  box->setTextMargins(-kLineEditMargin, 0, -kLineEditMargin, 0);
  // A dropped file is for the window, not for the text.
  box->setAcceptDrops(false);
  setAcceptDrops(false);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(true);
  // Not WheelFocus: scrolling over the grid must not take the focus and change values.
  setFocusPolicy(Qt::StrongFocus);
  // The arrows' enabled look follows the text.
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { update(); });
}

QString ValueField::text() const {
  return lineEdit()->text();
}

void ValueField::setText(const QString& text) {
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(0);
}

void ValueField::setMark(Mark mark) {
  if (mark == mark_) return;
  mark_ = mark;
  QPalette colours = QApplication::palette(this);
  if (mark == Mark::edited) colours.setColor(QPalette::Base, QColor(0xd8, 0xe8, 0xff));
  if (mark == Mark::warning) colours.setColor(QPalette::Base, QColor(0xff, 0xd2, 0x9c));
  setPalette(colours);
  lineEdit()->setPalette(colours);
}

std::int64_t ValueField::stepBase() const {
  const std::int64_t value = FieldText::parse(text().toStdU16String());
  return std::clamp<std::int64_t>(value, kMin, max_);
}

void ValueField::stepBy(int steps) {
  const std::int64_t value = std::clamp<std::int64_t>(stepBase() + steps, kMin, max_);
  lineEdit()->setText(QString::number(value));
  selectAll();
}

QAbstractSpinBox::StepEnabled ValueField::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  const std::int64_t value = stepBase();
  StepEnabled enabled = StepNone;
  if (value > kMin) enabled |= StepDownEnabled;
  if (value < max_) enabled |= StepUpEnabled;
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
  return largestFittingFont(
      font(),
      [&](const QFont& font) { return QFontMetrics(font).horizontalAdvance(sample) <= room; },
      scaledPixelSize(font(), room, fontMetrics().horizontalAdvance(sample)));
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
  condensed.setPixelSize(std::max(QFontInfo(base).pixelSize(), kLegible));
  const QString widest = QStringLiteral("65535");
  QFont fitted = largestFittingFont(condensed, [&](const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(widest) <= room;
  });
  if (QFontInfo(fitted).pixelSize() < kLegible) fitted.setPixelSize(kLegible);
  return fitted;
}

}  // namespace zentrax::editor
