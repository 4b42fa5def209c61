/*
 * Tests the editor window as the user meets it: its fixed size and placement, where each control
 * stands and what it reads, the focus order under Tab and Shift+Tab, and which controls act.
 * ShownWindow shows and activates a real EditorWindow with scripted dialogs and the system file
 * I/O. It waits until the window is active before any focus or key test runs. press sends each key
 * to the focused widget. windowPlace, largestFittingFont and headerFitsColumns are tested on their
 * own, without a window. Actions are seen through the dialogs' recorded opens and messages.
 */
#include "editor/qt/editor_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <vector>

#include "editor/qt/font_fit.h"
#include "editor/qt/value_field.h"
#include "scripted_dialogs.h"

namespace zentrax::editor {
namespace {

// dialogs is declared before window, so it is built first and destroyed last, and the window is
// given it at construction.
struct ShownWindow : ::testing::Test {
  test::ScriptedDialogs dialogs;
  EditorWindow window{dialogs, systemFileIo()};

  void SetUp() override {
    window.show();
    window.activateWindow();
    // Focus and key tests need an active window; the ASSERT stops the test if the platform never
    // activates it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // controlId maps the focused widget back to its id; the tests read -1 as no control focused.
  ControlId focused() const { return window.controlId(QApplication::focusWidget()); }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    // With nothing focused the key goes to the window itself, which is how the first Tab enters
    // the controls.
    QTest::keyClick(target != nullptr ? target : &window, key, modifiers);
  }
};

// Where the layout fits, the expected places equal the available centre less half the layout. For
// the desktop, (959, 519) − (500, 350) = (459, 169). Where it does not fit, the window starts at
// the available origin, 16 pixels narrower and 48 lower than the area: 640 − 16 = 624 and 500 − 48
// = 452. "too narrow only" shrinks the width alone. An empty area puts the layout at the origin.
TEST(WindowPlace, TheWholeLayoutCentredWhereItFitsElseOnScreenAndScrolled) {
  const QSize layout(1000, 700);
  const struct {
    const char* name;
    QRect available;
    QRect place;
  } cases[] = {
      {"a desktop", {0, 0, 1920, 1040}, {459, 169, 1000, 700}},
      {"a second screen", {1920, 0, 1280, 1024}, {2059, 161, 1000, 700}},
      // 1280 x 1024 at a scale factor of 2, less a panel.
      {"scaled twice", {0, 0, 640, 500}, {0, 0, 624, 452}},
      {"too narrow only", {0, 30, 900, 1000}, {0, 30, 884, 700}},
      {"no screen", {}, {0, 0, 1000, 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(windowPlace(c.available, layout), c.place);
  }
}

// Equal minimum and maximum sizes keep the window from being resized. It opens centred on its
// screen's available area, within 2 pixels summed over x and y.
TEST_F(ShownWindow, IsFixedAtItsSizeWithoutMaximise) {
  EXPECT_EQ(window.windowTitle(), "Zentrax stats editor");
  EXPECT_EQ(window.size(), QSize(1000, 700));
  EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
  EXPECT_EQ(window.maximumSize(), QSize(1000, 700));
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  const QPoint centre = window.screen()->availableGeometry().center();
  EXPECT_LE((window.geometry().center() - centre).manhattanLength(), 2);
}

// An edited, unpatched field must not hold up the close with a question. close is queued with a
// zero timer so it runs inside exec. The 5-second guard exits with 1, so a stuck close fails the
// check instead of hanging the run.
TEST_F(ShownWindow, ClosingEndsTheEventLoopWithoutAQuestion) {
  window.setText(82, "99");
  QTimer::singleShot(0, &window, &QWidget::close);
  // Should the close be held up, the loop ends with an error instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
}

struct ExpectedControl {
  ControlId id;
  QRect geometry;
  const char* text;
};

// Geometries are in window coordinates. Labels are read from the label and buttons from the
// button; editable fields are read through window.text, so an empty expectation means nothing is
// loaded yet. Ids with no control must give null.
TEST_F(ShownWindow, ControlsStandWhereTheyBelongWithTheirTexts) {
  const ExpectedControl rows[] = {
      {2, {10, 10, 300, 20}, "path to rom file"},
      {3, {10, 30, 300, 20}, ""},
      {4, {315, 30, 50, 20}, "view"},
      {284, {420, 20, 80, 30}, "patch rom"},
      {13,
       {10, 80, 420, 16},
       "Motor:              standart            red        black         silver          gold"
       "         hyper       mega"},
      {14,
       {10, 428, 400, 20},
       "Tires:              standart         skinny   nobblies     dynafit   scoopers"},
      {22, {10, 94, 80, 32}, "acceleration:  (players only)"},
      {23, {10, 446, 100, 28}, "normal:"},
      {24, {10, 478, 100, 28}, "yellow AI rare:"},
      {26, {2, 130, 100, 28}, "car1 top speed:"},
      {27, {2, 162, 100, 28}, "car2 top speed:"},
      {28, {2, 194, 100, 28}, "car3 top speed:"},
      {29, {4, 258, 100, 28}, "AI car1 accel:"},
      {30, {4, 290, 100, 28}, "AI car2 accel:"},
      {31, {4, 322, 100, 28}, "AI car3 accel:"},
      {21, {436, 126, 60, 40}, "base top speed:"},
      {56, {480, 130, 45, 20}, ""},
      {57, {80, 98, 45, 20}, ""},
      {63, {380, 98, 45, 20}, ""},
      {64, {80, 446, 45, 20}, ""},
      {74, {280, 478, 45, 20}, ""},
      {88, {380, 130, 45, 20}, ""},
      {89, {80, 162, 45, 20}, ""},
      {102, {380, 194, 45, 20}, ""},
      {110, {80, 290, 45, 20}, ""},
      {123, {380, 322, 45, 20}, ""},
  };
  for (const ExpectedControl& row : rows) {
    SCOPED_TRACE(row.id);
    QWidget* widget = window.control(row.id);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), row.geometry);
    EXPECT_TRUE(widget->isVisible());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    // ValueField holds a text box of its own (textBox()), so it is read through window.text like
    // the plain line edit.
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<ValueField*>(widget)) {
      text = window.text(row.id);
    }
    EXPECT_EQ(text, QString::fromUtf8(row.text));
  }
  for (ControlId unused : {0, 1, 5, 12, 69, 75, 81, 124, 283}) {
    EXPECT_EQ(window.control(unused), nullptr) << unused;
  }
}

// Grid columns start at x = 80 and stand 50 pixels apart: a 45-pixel field plus 5 of gap. topSpeed
// and aiAccel run over every car, so the index modulo kMotorCount gives the motor column. Id 82 is
// topSpeed index 0, so id 89 is index 7, which is column 0 at x = 80, as the control table
// expects. Base top speed stands outside the grid. The sorted-ids check makes sure no two stats
// share a field.
TEST_F(ShownWindow, EveryStatHasOneValueFieldInItsGridColumn) {
  std::vector<ControlId> ids;
  for (const StatSlot& slot : kStatSlots) {
    auto* field = qobject_cast<ValueField*>(window.control(slot.id));
    ASSERT_NE(field, nullptr) << slot.id;
    EXPECT_EQ(field->size(), QSize(45, 20)) << slot.id;
    const bool gridRow = slot.group != StatGroup::baseTopSpeed;
    const int column = slot.group == StatGroup::topSpeed || slot.group == StatGroup::aiAccel
                           ? slot.index % kMotorCount
                           : slot.index;
    if (gridRow) {
      EXPECT_EQ(field->x(), 80 + 50 * column) << slot.id;
    }
    ids.push_back(slot.id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// A byte slot's largest values are 255 and $FF; a word slot's are 65535 and $FFFF. Typing every
// key of each must leave the whole text, so the box neither cuts nor rejects the widest value a
// slot takes.
TEST_F(ShownWindow, TheLargestValueOfEverySlotCanBeTypedInFullInDecimalAndHex) {
  // A word cut off at the box's edge would read as another number.
  for (const StatSlot& slot : kStatSlots) {
    auto* field = qobject_cast<ValueField*>(window.control(slot.id));
    ASSERT_NE(field, nullptr) << slot.id;
    const std::uint32_t max = slotMax(statIndex(slot.group, slot.index));
    for (const QString& largest :
         {QString::number(max), "$" + QString::number(max, 16).toUpper()}) {
      // Each try starts from an empty box, so the decimal text cannot prefix the hex one.
      field->setText(QString());
      QTest::keyClicks(field->textBox(), largest);
      EXPECT_EQ(field->text(), largest) << slot.id;
    }
  }
}

// The order the focus takes from the start of the window: path field, buttons, value fields.
std::vector<ControlId> tabOrder() {
  // The ids skip the numbers that have no control, such as 69 and 75 to 81. The base top speed
  // field, 56, comes after the grid although its id is lower.
  std::vector<ControlId> order{3, 4, 284};
  for (ControlId id = 57; id <= 68; ++id) order.push_back(id);
  for (ControlId id = 70; id <= 74; ++id) order.push_back(id);
  for (ControlId id = 82; id <= 123; ++id) order.push_back(id);
  order.push_back(56);
  // The additions right of the grid follow the window's own controls.
  for (ControlId id :
       {kPendingPanel, kSavePatchButton, kExportButton, kImportButton, kHistoryList, kUndoButton}) {
    order.push_back(id);
  }
  return order;
}

// The window opens with nothing focused, so the first Tab lands on the path field, id 3.
TEST_F(ShownWindow, NoControlHasFocusAtFirst) {
  EXPECT_EQ(focused(), -1);
}

// One Tab past the last control wraps to the path field.
TEST_F(ShownWindow, TabVisitsEveryControlInCreationOrderAndWraps) {
  const std::vector<ControlId> order = tabOrder();
  for (ControlId expected : order) {
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), expected);
  }
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), 3);
}

// From no focus, the first Shift+Tab lands on the last control, kUndoButton, and one more after
// the first control wraps back there.
TEST_F(ShownWindow, ShiftTabGoesBackwardFromTheLastControlAndWraps) {
  std::vector<ControlId> order = tabOrder();
  std::reverse(order.begin(), order.end());
  for (ControlId expected : order) {
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), expected);
  }
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), kUndoButton);
}

// Two Tabs reach the view button, id 4; a click away from the controls must not take the focus
// from it.
TEST_F(ShownWindow, ClickingTheBackgroundLeavesTheFocusWhereItWas) {
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), 4);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(900, 600));
  EXPECT_EQ(focused(), 4);
}

// The path field is in the Tab order, yet keys cannot change it: a typed character and a backspace
// leave the text the program set.
TEST_F(ShownWindow, UserCannotTypeIntoThePathField) {
  window.setText(kPathField, "/some/rom.nes");
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), kPathField);
  QTest::keyClicks(QApplication::focusWidget(), "x");
  press(Qt::Key_Backspace);
  EXPECT_EQ(window.text(kPathField), "/some/rom.nes");
}

// Text set by the program must not fire the handlers an edit fires. Even an out-of-range 300 in
// every field opens no dialog. qWait lets queued events run before the check.
TEST_F(ShownWindow, FillingFieldsFromTheProgramRunsNoAction) {
  for (const StatSlot& slot : kStatSlots) window.setText(slot.id, "300");
  window.setText(kPathField, "/x.nes");
  QTest::qWait(10);
  EXPECT_TRUE(dialogs.opens.empty());
  EXPECT_TRUE(dialogs.messages.empty());
}

// View asks for one file, and patch with nothing loaded shows one message. Clicks on the path
// field and the motor header add neither.
TEST_F(ShownWindow, OnlyTheTwoButtonsAct) {
  QTest::mouseClick(window.control(kViewButton), Qt::LeftButton);
  EXPECT_EQ(dialogs.opens.size(), 1u);
  QTest::mouseClick(window.control(kPatchButton), Qt::LeftButton);
  EXPECT_EQ(dialogs.messages.size(), 1u);
  QTest::mouseClick(window.control(kPathField), Qt::LeftButton);
  QTest::mouseClick(window.control(kMotorHeader), Qt::LeftButton);
  EXPECT_EQ(dialogs.opens.size(), 1u);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Where the words of a header fall over the columns, measured with the label's own font.
TEST_F(ShownWindow, HeaderWordsStayOnOneLineOverTheirColumns) {
  // Each header must fit its label's width on one line: the word-wrapped height must equal the
  // unwrapped height. The first word is the row title. Every later word is found by indexOf from
  // the end of the one before, which also keeps repeated words in order. Its pixel span, offset by
  // the label's x, must overlap its column, from 80 + 50·c to 45 pixels further.
  for (ControlId id : {kMotorHeader, kTireHeader}) {
    SCOPED_TRACE(id);
    auto* label = qobject_cast<QLabel*>(window.control(id));
    ASSERT_NE(label, nullptr);
    const QFontMetrics metrics = label->fontMetrics();
    const QString text = label->text();
    EXPECT_LE(metrics.horizontalAdvance(text), label->width());
    EXPECT_EQ(metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, text).height(),
              metrics.boundingRect(label->contentsRect(), 0, text).height());
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    qsizetype from = words.front().size();
    for (int column = 0; column + 1 < words.size(); ++column) {
      const QString& word = words[column + 1];
      const qsizetype at = text.indexOf(word, from);
      from = at + word.size();
      const int left = label->x() + metrics.horizontalAdvance(text.left(at));
      const int right = label->x() + metrics.horizontalAdvance(text.left(from));
      const int columnLeft = 80 + 50 * column;
      EXPECT_LT(left, columnLeft + 45) << word.toStdString();
      EXPECT_GT(right, columnLeft) << word.toStdString();
    }
  }
}

struct SearchCase {
  const char* name;
  int judgedToFit;  // the largest size at which the text fits when judged in the 12-pixel font
  int fits;         // the largest size at which it fits in the size's own font
  int expected;
  std::vector<int> loaded;  // the sizes checked in their own fonts, in turn
};

// Every size is judged in the 12-pixel base font at scale size/12; only candidates are then loaded
// in their own font at scale 1, stepping down. Judged 11 but fitting only at 9, sizes 11, 10 and 9
// are loaded in turn. Judged 8 though 10 fits, 8 is kept. If nothing fits, 6 is returned with no
// loads.
TEST(LargestFittingFont, JudgesEverySizeInOneFontAndLoadsOnlyTheOneChosen) {
  QFont base;
  base.setPixelSize(12);
  // The platform must really render the base at 12 pixels, or the scaled judgements would not
  // match the pixel sizes.
  ASSERT_EQ(QFontInfo(base).pixelSize(), 12);
  const SearchCase cases[] = {
      {"the base size fits", 20, 20, 12, {}},
      {"a smaller size, judged right", 9, 9, 9, {9}},
      {"a size judged too well is checked and given up", 11, 9, 9, {11, 10, 9}},
      {"a size judged too badly is kept: the search never walks up", 8, 10, 8, {8}},
      {"the smallest size when nothing fits", 0, 0, 6, {}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> loaded;
    const QFont font = largestFittingFont(base, [&](const QFont& tried, qreal scale) {
      if (tried.pixelSize() == 12) return qRound(12 * scale) <= c.judgedToFit;
      EXPECT_EQ(scale, 1);
      loaded.push_back(tried.pixelSize());
      return tried.pixelSize() <= c.fits;
    });
    EXPECT_EQ(font.pixelSize(), c.expected);
    EXPECT_EQ(font.family(), base.family());
    EXPECT_EQ(loaded, c.loaded);
  }
}

// Both headers fit their columns in headerFont; an id that is not a header gives false.
TEST(LabelFont, BothHeadersFitTheirColumns) {
  const QFont font = headerFont(QFont());
  EXPECT_TRUE(headerFitsColumns(kMotorHeader, font));
  EXPECT_TRUE(headerFitsColumns(kTireHeader, font));
  EXPECT_FALSE(headerFitsColumns(kPathField, font));
}

}  // namespace
}  // namespace zentrax::editor
