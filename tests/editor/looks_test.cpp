// The window for everyone: names and label relations read through Qt's accessibility interface,
// tints readable on light and dark palettes, texts unclipped under a large system font, and the
// program's icon.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "editor/qt/dialogs.h"
#include "editor/qt/editor_window.h"
#include "editor/qt/value_field.h"
#include "faulty_file_io.h"
#include "rom_fixture.h"
#include "scripted_dialogs.h"

namespace zentrax::editor {
namespace {

// Gives an empty string when Qt has no accessible interface for the widget, so a missing interface
// fails the non-empty checks instead of crashing.
QString nameOf(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// Same fallback as nameOf, for the Description text that carries the stat key and its range.
QString descriptionOf(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Description) : QString();
}

// The widgets that label this one, as assistive technology is told.
std::vector<QObject*> labelsOf(QWidget* widget) {
  std::vector<QObject*> labels;
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  if (accessible == nullptr) return labels;
  // Each relation pairs another interface with its relation type; null interfaces are skipped, and
  // the objects are kept so that they can be compared with window.control.
  for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
    if (other != nullptr) labels.push_back(other->object());
  }
  return labels;
}

// Assistive technology starts after the window here, as a screen reader started later does.
struct Accessibility : ::testing::Test {
  // Base and members are built before this body runs, so the window exists before accessibility
  // turns on; the destructor body runs before the window is destroyed.
  Accessibility() { QAccessible::setActive(true); }
  // Turning it off again lets later tests start with accessibility inactive.
  ~Accessibility() override { QAccessible::setActive(false); }

  test::ScriptedDialogs dialogs;
  // Declared after dialogs, so dialogs is built first and destroyed last.
  EditorWindow window{dialogs, systemFileIo()};
};

TEST(AccessibleNames, ComeWhetherAssistiveTechnologyStartsBeforeTheWindowOrAfter) {
  // Both orders run in one test, so the names cannot depend on the window being created while
  // accessibility is active.
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "before" : "after");
    QAccessible::setActive(before);
    test::ScriptedDialogs dialogs;
    EditorWindow window{dialogs, systemFileIo()};
    QAccessible::setActive(true);
    EXPECT_EQ(nameOf(window.control(kPathField)), "path to rom file");
    const ControlId field = kStatSlots[0].id;
    EXPECT_EQ(nameOf(window.control(field)), QString::fromStdString(accessibleName(field)));
    // Resets to inactive, so the next pass's "after" case really starts with accessibility off.
    QAccessible::setActive(false);
  }
}

TEST_F(Accessibility, EveryControlThatTakesTheFocusHasAName) {
  for (const ControlDef& def : controlTable()) {
    // Labels take no focus, so they need no name of their own.
    if (def.kind == ControlKind::label) continue;
    SCOPED_TRACE(def.id);
    EXPECT_FALSE(nameOf(window.control(def.id)).isEmpty());
  }
}

TEST_F(Accessibility, AValueFieldIsNamedByItsStatAndLabelledByItsRow) {
  // Each row pairs a field with its spoken name, its description (stat key and range), and the row
  // label expected among its Label relations.
  const struct {
    const char* name;
    ControlId field;
    const char* spoken;
    const char* description;
    ControlId label;
  } cases[] = {
      {"AI acceleration", 104, "AI car 1, red: acceleration", "ai_accel.car1.red, 0..65535", 29},
      {"top speed", 96, "car 3, standart: top speed", "top_speed.car3.standart, 0..255", 28},
      {"players' motor", 63, "players, mega: acceleration", "motor_accel.mega, 0..65535", 22},
      {"tires", 71, "yellow AI rare tires, skinny: tire value",
       "tires.yellow_ai_rare.skinny, 0..65535", 24},
      {"base top speed", 56, "base top speed", "base_top_speed, 0..255", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // qobject_cast gives null when the control is no ValueField, and the ASSERT then ends this
    // case.
    auto* field = qobject_cast<ValueField*>(window.control(c.field));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(nameOf(field), QString::fromUtf8(c.spoken));
    EXPECT_EQ(descriptionOf(field), QString::fromUtf8(c.description));
    // The text box is what has the focus, and says the same.
    EXPECT_EQ(nameOf(field->textBox()), QString::fromUtf8(c.spoken));
    const std::vector<QObject*> labels = labelsOf(field);
    EXPECT_NE(std::find(labels.begin(), labels.end(), window.control(c.label)), labels.end());
  }
  const std::vector<QObject*> pathLabels = labelsOf(window.control(kPathField));
  EXPECT_NE(std::find(pathLabels.begin(), pathLabels.end(), window.control(kPathLabel)),
            pathLabels.end());
  EXPECT_EQ(nameOf(window.control(kSavePatchButton)), "save patch as");
}

TEST_F(Accessibility, AValueFieldGivesItsValueAndTextAndTakesANewValue) {
  const struct {
    const char* text;
    QVariant value;
  } cases[] = {{"14523", 14523}, {"300", 300}, {"$1F", 31}, {"abc", QVariant()}, {"", QVariant()}};
  auto* field = qobject_cast<ValueField*>(window.control(104));
  ASSERT_NE(field, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
  ASSERT_NE(accessible, nullptr);
  QAccessibleValueInterface* value = accessible->valueInterface();
  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(value, nullptr);
  ASSERT_NE(text, nullptr);
  // The range 0..65535 matches the description the previous test expects for field 104.
  EXPECT_EQ(value->maximumValue().toLongLong(), 65535);
  EXPECT_EQ(value->minimumValue().toLongLong(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    window.setText(104, QString::fromUtf8(c.text));
    EXPECT_EQ(value->currentValue(), c.value);
    // The case texts are ASCII, so the character count equals strlen.
    EXPECT_EQ(text->characterCount(), static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(text->text(0, text->characterCount()), QString::fromUtf8(c.text));
  }
  // A value set from outside is typed into the field, held to its range.
  value->setCurrentValue(70000);
  // 70000 is above the maximum, so the field is given 65535.
  EXPECT_EQ(window.text(104), "65535");
  value->setCurrentValue(17);
  EXPECT_EQ(window.text(104), "17");
  // Replaces the two characters of "17" with "42".
  accessible->editableTextInterface()->replaceText(0, 2, "42");
  EXPECT_EQ(window.text(104), "42");
}

// A focused panel must look different: its frame style changes and its text takes the palette's
// highlight colour.
TEST_F(Accessibility, AReadOnlyPanelShowsThatItHasTheFocus) {
  window.show();
  window.activateWindow();
  // Focus is only taken by a shown, active window, so the test waits for activation first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const ControlId id : {kPendingPanel, kHistoryList}) {
    auto* panel = qobject_cast<QFrame*>(window.control(id));
    ASSERT_NE(panel, nullptr);
    const int restingStyle = panel->frameStyle();
    panel->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panel->hasFocus());
    EXPECT_NE(panel->frameStyle(), restingStyle);
    EXPECT_EQ(panel->palette().color(QPalette::WindowText),
              panel->palette().color(QPalette::Highlight));
    // Moving the focus to another control must bring the resting frame back.
    window.control(kViewButton)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(panel->frameStyle(), restingStyle);
  }
}

TEST_F(Accessibility, TheWindowCarriesTheProgramsIcon) {
  EXPECT_FALSE(window.windowIcon().isNull());
  // A non-null icon could still fail to render; the 32x32 pixmap proves it can be drawn.
  EXPECT_FALSE(window.windowIcon().pixmap(32, 32).isNull());
}

TEST(Tints, StayReadableOnLightAndDarkPalettes) {
  QPalette light;
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  light.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
  for (const QPalette& palette : {light, dark}) {
    const QColor base = palette.color(QPalette::Base);
    const QColor edited = markColour(ValueField::Mark::edited, palette);
    const QColor warning = markColour(ValueField::Mark::warning, palette);
    // An unmarked field keeps the plain base colour.
    EXPECT_EQ(markColour(ValueField::Mark::none, palette), base);
    for (const QColor& tint : {edited, warning}) {
      SCOPED_TRACE(tint.name().toStdString());
      // Text on each tint must reach kReadableContrast on both palettes.
      EXPECT_GE(contrastRatio(tint, palette.color(QPalette::Text)), kReadableContrast);
      // Told apart from an untouched field at a glance.
      EXPECT_GE(contrastRatio(tint, base), 1.1);
    }
    // The edited and warning marks must stay distinct from each other as well.
    EXPECT_NE(edited, warning);
  }
}

TEST(LargeSystemFont, NoButtonOrPathTextIsClippedAndTheGeometryStays) {
  // Kept so that the application font can be restored after the loop.
  const QFont before = QApplication::font();
  for (const int points : {14, 16}) {
    SCOPED_TRACE(points);
    QFont large = before;
    large.setPointSize(points);
    // Set before the window is built, so its controls are created under the large font.
    QApplication::setFont(large);
    test::ScriptedDialogs dialogs;
    EditorWindow window(dialogs, systemFileIo());
    for (const ControlDef& def : controlTable()) {
      if (def.kind != ControlKind::button && def.kind != ControlKind::pathField) continue;
      SCOPED_TRACE(def.id);
      QWidget* control = window.control(def.id);
      // The control keeps the table's place and size at any font size.
      EXPECT_EQ(control->geometry(), QRect(def.x, def.y, def.w, def.h));
      const QFontMetrics metrics(control->font());
      const QString text = def.kind == ControlKind::button
                               ? qobject_cast<QPushButton*>(control)->text()
                               : QStringLiteral("/home/user/zentrax.nes");
      if (def.kind == ControlKind::button) {
        // Button text must leave at least 8 pixels of the width to spare.
        EXPECT_LE(metrics.horizontalAdvance(text), def.w - 8);
      }
      // One line of text must leave at least 4 pixels of the height to spare.
      EXPECT_LE(metrics.height(), def.h - 4);
    }
    // The panels wrap and scroll: the system's font whole. The labels take the largest size at
    // which they stay in their places, which the headers' columns do not hold back.
    EXPECT_EQ(window.control(kPendingPanel)->font(), large);
    EXPECT_EQ(window.control(kHistoryList)->font(), large);
    const int header = QFontInfo(window.control(kMotorHeader)->font()).pixelSize();
    const int row = QFontInfo(window.control(26)->font()).pixelSize();
    const int title = QFontInfo(window.control(kPathLabel)->font()).pixelSize();
    const int path = QFontInfo(window.control(kPathField)->font()).pixelSize();
    // Row labels never come out smaller than the headers, and the path and title come out larger
    // than the rows.
    EXPECT_GE(row, header);
    EXPECT_GT(path, row);
    EXPECT_GT(title, row);
    EXPECT_EQ(window.control(kPendingTitle)->font(), window.control(kPathLabel)->font());
  }
  // Later tests must not inherit the large font.
  QApplication::setFont(before);
}

// A name that is not UTF-8 comes out of Qt's dialog with a replacement character; the window
// hands the session the name the file system holds.
TEST(FileNames, ANameThatIsNotUtf8IsFoundAgainInItsFolder) {
  zentrax::test::TempDir dir;
  // Byte 0xFF is never valid in UTF-8, so this name cannot come through Qt unchanged.
  const std::string bytes = dir.file("r\xFFm.nes").string();
  zentrax::test::writeFile(bytes, {1});
  const QString shown = shownFileName(bytes);
  ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
  // nativeFileName finds the raw bytes again in the folder listing, even though the shown name
  // holds a replacement character.
  EXPECT_EQ(nativeFileName(shown, zentrax::systemFileIo()), bytes);
  // A plain ASCII name comes back unchanged.
  EXPECT_EQ(nativeFileName(shownFileName(dir.file("plain.nes").string()), zentrax::systemFileIo()),
            dir.file("plain.nes").string());
  // The folder is read through the seam it is given: a folder that cannot be listed leaves the
  // name as Qt spelled it, which the load then reports.
  zentrax::test::FaultyFileIo unlisted(
      {zentrax::test::FileOp::listFolder, 1, IoError::accessDenied});
  EXPECT_EQ(nativeFileName(shown, unlisted), shown.toStdString());
  // faultHit proves the listing really went through the faulty seam.
  EXPECT_TRUE(unlisted.faultHit());
}

}  // namespace
}  // namespace zentrax::editor
