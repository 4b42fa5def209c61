// The spin field that shows one statistic.
#pragma once

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QString>
#include <cstdint>

namespace zentrax::editor {

// Holds any text the program sets or the user types, "300" in a byte field included; the text
// box scrolls while it has the focus. At rest, text too wide for the box shows its start with an
// ellipsis, never cut off so that it reads as a shorter number. The arrows, Up/Down and
// PageUp/PageDown step the number within the field's slot, 0..maximum(): they start from the
// text read as a field value and held to that range, so "abc" steps up to 1 and "300" in a byte
// field down to 254. The wheel steps only a field that has the focus.
class ValueField : public QAbstractSpinBox {
  Q_OBJECT

 public:
  static constexpr int kMin = 0;

  // How the field is tinted: unchanged, edited, or edited so that what is written is not what
  // the text says.
  enum class Mark { none, edited, warning };

  explicit ValueField(QWidget* parent = nullptr);

  // The largest value of the field's slot: 255 for a byte, 65535 for a word.
  std::uint32_t maximum() const { return max_; }
  void setMaximum(std::uint32_t max) { max_ = max; }

  QString text() const;
  void setText(const QString& text);
  // The text box left of the arrows.
  QLineEdit* textBox() const { return lineEdit(); }

  // The label of the field's row, which names it to assistive technology with its column.
  QWidget* rowLabel() const { return rowLabel_; }
  void setRowLabel(QWidget* label) { rowLabel_ = label; }

  Mark mark() const { return mark_; }
  void setMark(Mark mark);

  // Width in pixels that text may take in the box without scrolling.
  int textRoom() const;
  // What the field shows while it does not have the focus: its text, or the text elided with
  // "…" where it does not fit, never cut so that it reads as another number.
  QString textAtRest() const;
  // The largest size of its font, no larger than now, at which the sample fits the box.
  QFont fittingFont(const QString& sample) const;
  void fitFontTo(const QString& sample);

  void stepBy(int steps) override;
  // Any text is taken: the box scrolls.
  QValidator::State validate(QString& input, int& pos) const override;

 protected:
  StepEnabled stepEnabled() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Where the text stands in the text box.
  QRect restArea() const;

  std::uint32_t max_ = 255;
  Mark mark_ = Mark::none;
  QWidget* rowLabel_ = nullptr;
};

// The colour a field's text box takes for a mark under this palette: the palette's own base
// for none, else a tint of it that keeps the text readable.
QColor markColour(ValueField::Mark mark, const QPalette& palette);
// WCAG's contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
inline constexpr double kReadableContrast = 4.5;

// The font a word field shows its values in: a condensed face at the largest size, no larger
// than base, at which "65535" fits room, and never below 9 pixels.
QFont wordFieldFont(const QFont& base, int room);

}  // namespace zentrax::editor
