/*
 * Checks a ValueField shown in a real window. It steps by keys and arrow buttons, repeats while an
 * arrow is held, and keeps within 0..255. It also accepts any typed text by scrolling, keeps the
 * widest value whole when focused, elides at rest and keeps its text when the focus leaves. Before
 * each test the ShownField fixture shows a 200x100 window holding a 45x20 field fitted to "255"
 * and gives it the focus. arrowCentre finds where the style draws each arrow so that mouse clicks
 * land on it.
 */
#include "editor/qt/value_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <cstdint>

namespace zentrax::editor {
namespace {

struct ShownField : ::testing::Test {
  QWidget window;
  // The window is the parent, so Qt deletes the field with the window and no delete is needed.
  ValueField* field = new ValueField(&window);

  void SetUp() override {
    window.resize(200, 100);
    field->setGeometry(80, 30, 45, 20);
    field->fitFontTo("255");
    window.show();
    // Focus and painting need a mapped window, and the ASSERT stops the test if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
  }
  // Fills the same style option a spin box paints with, since button symbols and frame change
  // where the arrows sit, and returns the centre of the chosen arrow's rectangle.
  QPoint arrowCentre(QStyle::SubControl arrow) const {
    QStyleOptionSpinBox option;
    option.initFrom(field);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = field->buttonSymbols();
    option.frame = field->hasFrame();
    return field->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, field).center();
  }
};

struct StepCase {
  const char* name;
  const char* start;
  int steps;  // positive: Up key presses, negative: Down
  const char* expected;
};

TEST_F(ShownField, ArrowKeysStepWithinTheByteRange) {
  // Text out of range is pulled to the nearer end before stepping: "300" down gives 255-1=254,
  // "-5" up twice gives 0+2=2, and "$1F" is 31, so one Up gives 32.
  const StepCase cases[] = {
      {"up by one", "41", 1, "42"},
      {"down by one", "42", -1, "41"},
      {"stops at the top", "254", 3, "255"},
      {"stops at the bottom", "1", -3, "0"},
      {"text without a number starts from 0", "abc", 1, "1"},
      {"above the range starts from 255", "300", -1, "254"},
      {"above the range cannot step up", "300", 1, "300"},
      {"below the range starts from 0", "-5", 2, "2"},
      {"hexadecimal text is read as its value", "$1F", 1, "32"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    field->setText(QString::fromUtf8(c.start));
    const Qt::Key key = c.steps > 0 ? Qt::Key_Up : Qt::Key_Down;
    for (int i = 0; i < std::abs(c.steps); ++i) QTest::keyClick(field, key);
    EXPECT_EQ(field->text(), QString::fromUtf8(c.expected));
  }
}

TEST_F(ShownField, ArrowButtonsStepAndStopAtTheEnds) {
  field->setText("254");
  QTest::mouseClick(field, Qt::LeftButton, {}, arrowCentre(QStyle::SC_SpinBoxUp));
  EXPECT_EQ(field->text(), "255");
  QTest::mouseClick(field, Qt::LeftButton, {}, arrowCentre(QStyle::SC_SpinBoxUp));
  EXPECT_EQ(field->text(), "255");
  QTest::mouseClick(field, Qt::LeftButton, {}, arrowCentre(QStyle::SC_SpinBoxDown));
  EXPECT_EQ(field->text(), "254");
}

// A single click would give 1, so more than 2 after 1.2 s of holding shows the repeat fired
// several times.
TEST_F(ShownField, HoldingAnArrowRepeatsAndSpeedsUp) {
  EXPECT_TRUE(field->isAccelerated());
  field->setText("0");
  QTest::mousePress(field, Qt::LeftButton, {}, arrowCentre(QStyle::SC_SpinBoxUp));
  QTest::qWait(1200);
  QTest::mouseRelease(field, Qt::LeftButton, {}, arrowCentre(QStyle::SC_SpinBoxUp));
  EXPECT_GT(field->text().toInt(), 2);
}

TEST_F(ShownField, ShowsAnyTextTheProgramSets) {
  field->setText("300");
  EXPECT_EQ(field->text(), "300");
  EXPECT_EQ(field->textBox()->displayText(), "300");
  const QLineEdit* edit = field->textBox();
  // After fitFontTo("255") the three-digit text fits inside the line edit's contents.
  EXPECT_LE(edit->fontMetrics().horizontalAdvance("300"), edit->contentsRect().width());
}

TEST_F(ShownField, TypingScrollsSoThatAnyTextCanBeTyped) {
  for (const char* typed : {"255", "x$", "%11111111", "1000", "12345678901234567890"}) {
    SCOPED_TRACE(typed);
    field->setText("");
    QTest::keyClicks(field->textBox(), typed);
    EXPECT_EQ(field->text(), QString::fromUtf8(typed));
  }
  // "%11111111" is wider than the room, so its equality above shows the box scrolled rather than
  // cut the text.
  EXPECT_GT(field->textBox()->fontMetrics().horizontalAdvance("%11111111"), field->textRoom());
}

// With the focus, and while typed into, the widest value of a field still shows whole: the
// caret after the last digit pushes none of them out of the box.
TEST_F(ShownField, AFocusedFieldShowsEveryDigitOfItsWidestValue) {
  const struct {
    std::uint32_t max;
    const char* widest;
  } cases[] = {{255, "255"}, {65535, "65535"}, {65535, "10631"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widest);
    field->setMaximum(c.max);
    // Word-sized maxima get wordFieldFont for the room; bytes refit to "255".
    if (c.max > 255) {
      field->setFont(wordFieldFont(QApplication::font(), field->textRoom()));
    } else {
      field->fitFontTo("255");
    }
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(typed ? "typed" : "tabbed into");
      field->setText(typed ? QString() : QString::fromUtf8(c.widest));
      if (typed) QTest::keyClicks(field->textBox(), c.widest);
      // Puts the caret after the last digit without selecting, the position that would push text
      // out on the left.
      field->textBox()->end(false);
      QLineEdit* box = field->textBox();
      // Where the box scrolls its text is settled when it paints.
      box->repaint();
      // The character at the box's left inner edge is the first one.
      const QRect room = box->contentsRect();
      // Position 0 at the left inner edge means no character was scrolled out of view.
      EXPECT_EQ(box->cursorPositionAt(QPoint(room.left() + 1, room.center().y())), 0);
    }
  }
}

TEST_F(ShownField, AtRestTextTooWideIsElidedNeverCut) {
  const struct {
    const char* text;
    bool fits;
  } cases[] = {{"255", true}, {"300", true}, {"%11111111", false}, {"12345678901234567890", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    field->setText(QString::fromUtf8(c.text));
    const QString shown = field->textAtRest();
    if (c.fits) {
      EXPECT_EQ(shown, QString::fromUtf8(c.text));
    } else {
      // 0x2026 is the horizontal ellipsis; the shortened text must still fit the room.
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_LE(field->textBox()->fontMetrics().horizontalAdvance(shown), field->textRoom());
    }
  }
}

// The focus moves away first, then Return is sent; "abc" must stay rather than become a number.
TEST_F(ShownField, LeavingTheFieldKeepsItsText) {
  field->setText("abc");
  QWidget other(&window);
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(field->text(), "abc");
}

}  // namespace
}  // namespace zentrax::editor
