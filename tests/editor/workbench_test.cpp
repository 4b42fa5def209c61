// The window as a modder's workbench: stepping within the slot, legible words, files from the
// command line and from drops, the pending-edits panel, the merge with the file on disk, sharing
// an edit, the keyboard and the looks.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <fstream>
#include <functional>

#include "document/stats_document.h"
#include "editor/qt/dialogs.h"
#include "editor/qt/value_field.h"
#include "editor/session/editor_session.h"
#include "editor/session/session_messages.h"
#include "editor_fixture.h"
#include "patch_appliers.h"

namespace zentrax::editor::test {
namespace {

using zentrax::test::readFile;
using zentrax::test::sameBytes;
using zentrax::test::writeFile;

// The only message a successful patch shows, compared against everything the dialogs recorded.
const Message kPatched{"attention", "rom patched"};

class Workbench : public RomOnDiskFixture {
 public:
  // qobject_cast yields null when the control is not a ValueField.
  ValueField* field(ControlId id) const { return qobject_cast<ValueField*>(window.control(id)); }
  QStringList panel() const { return window.pendingLines(); }
  // Waits until the window is active so that key events reach the focused widget.
  void show() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

// The slot widths fix the maxima: one byte gives 255 and two bytes give 65535. The fields must use
// the same limits.
TEST_F(Workbench, SlotsAreBytesAndWordsAsTheFieldsUse) {
  ASSERT_EQ(slotMax(stat(kByteField)), 255u);
  ASSERT_EQ(slotMax(stat(kWordField)), 65535u);
  EXPECT_EQ(field(kByteField)->maximum(), 255u);
  EXPECT_EQ(field(kWordField)->maximum(), 65535u);
}

TEST_F(Workbench, AWordFieldStepsWithinItsOwnRange) {
  show();
  ValueField* word = field(kWordField);
  // An angle delta of (0,-120) is one wheel notch downward, sent straight to the field.
  const auto wheel = [&](ValueField* target) {
    const QPoint centre = target->rect().center();
    QWheelEvent event(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  };
  // Each case starts from "21892" with the focus on the word field. Down and Up step by one, and
  // PageDown steps by ten to 21882. PageUp from 65530 stops at 65535. The wheel steps only a
  // focused field, so the unfocused case stays 21892.
  const struct {
    const char* name;
    std::function<void()> step;
    const char* expected;
  } cases[] = {
      {"Down", [&] { QTest::keyClick(word, Qt::Key_Down); }, "21891"},
      {"Up", [&] { QTest::keyClick(word, Qt::Key_Up); }, "21893"},
      {"PageDown", [&] { QTest::keyClick(word, Qt::Key_PageDown); }, "21882"},
      {"PageUp at the top",
       [&] {
         // This overrides the loop's start text so that PageUp meets the top of the range.
         word->setText("65530");
         QTest::keyClick(word, Qt::Key_PageUp);
       },
       "65535"},
      {"wheel with the focus", [&] { wheel(word); }, "21891"},
      {"wheel over a field without the focus",
       [&] {
         field(kByteField)->setFocus();
         wheel(word);
       },
       "21892"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    word->setText("21892");
    word->setFocus();
    c.step();
    EXPECT_EQ(word->text(), QString::fromUtf8(c.expected));
  }
}

TEST_F(Workbench, WordFieldsShowFiveDigitsLegibly) {
  show();
  ValueField* word = field(kWordField);
  const QFont font = word->textBox()->font();
  // Nine pixels is the least size the test accepts as legible for five digits.
  EXPECT_GE(QFontInfo(font).pixelSize(), 9);
  EXPECT_LE(QFontMetrics(font).horizontalAdvance("65535"), word->textRoom());
  // Byte fields keep the window's own face at the size that holds "$FF" and "255".
  ValueField* byte = field(kByteField);
  EXPECT_LE(QFontMetrics(byte->textBox()->font()).horizontalAdvance("255"), byte->textRoom());
  // The byte face must be no smaller than the word face.
  EXPECT_GE(QFontInfo(byte->textBox()->font()).pixelSize(), QFontInfo(font).pixelSize());
}

TEST_F(Workbench, BinaryTextCanBeTypedIntoAByteField) {
  load(rom());
  ValueField* byte = field(kByteField);
  byte->setFocus();
  byte->textBox()->selectAll();
  // Binary text is kept as typed in the field and is written as its value, 255.
  QTest::keyClicks(byte->textBox(), "%11111111");
  EXPECT_EQ(byte->text(), "%11111111");
  clickPatch();
  EXPECT_EQ(diskValue(kByteField), 255);
}

// loadFile, used for the command line and for drops, shows the file with no dialog and no message.
TEST_F(Workbench, AFileGivenAtStartOrDroppedLoadsAsTheDialogWould) {
  window.loadFile(rom().string());
  EXPECT_EQ(window.text(kPathField), qpath(rom()));
  EXPECT_EQ(fieldTexts(), textsOf(original));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.opens.empty());

  // A dropped file, after another one was shown.
  writeFile(dir.file("other.nes"), zentrax::test::makeUnknownRom());
  // Another file is shown first, so the drop must replace it. Its messages are cleared so that
  // only the drop's are checked.
  window.loadFile(dir.file("other.nes").string());
  dialogs.messages.clear();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(qpath(rom()))});
  QDragEnterEvent enter(QPoint(700, 500), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // The drag must be accepted on entry or no drop would follow.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(700, 500), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  // Handles pending events before the checks.
  QTest::qWait(20);
  EXPECT_EQ(window.text(kPathField), qpath(rom()));
  EXPECT_EQ(fieldTexts(), textsOf(original));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(dialogs.opens.empty());
}

// A panel row is "name: file <loaded>, field <text>", followed when the text differs from what is
// written by " -> writes N" and a reason. For example, 300 is written as 300 mod 256 = 44 and -1
// as 255. Any such reason gives the field a warning mark and adds the row to its tooltip.
TEST_F(Workbench, ThePanelListsEveryPendingEditAndTheFieldsShowIt) {
  load(rom());
  EXPECT_TRUE(panel().isEmpty());
  const QString byteName = QString::fromStdString(statName(stat(kByteField)));
  EXPECT_EQ(field(kByteField)->toolTip(), byteName + ", 0..255");
  EXPECT_EQ(field(kByteField)->mark(), ValueField::Mark::none);
  const QString prefix =
      byteName + QStringLiteral(": file %1, field ").arg(loadedValue(kByteField));
  const struct {
    const char* name;
    const char* text;
    const char* row;  // after the prefix
    ValueField::Mark mark;
  } cases[] = {
      {"an edit", "200", "200", ValueField::Mark::edited},
      {"hexadecimal", "$C8", "$C8 -> writes 200", ValueField::Mark::edited},
      {"a cut", "300", "300 -> writes 44 (does not fit 0..255)", ValueField::Mark::warning},
      {"ignored text", "42abc", "42abc -> writes 42 (\"abc\" is ignored)",
       ValueField::Mark::warning},
      {"no number", "abc", "abc -> writes 0 (no number)", ValueField::Mark::warning},
      {"negative", "-1", "-1 -> writes 255 (does not fit 0..255)", ValueField::Mark::warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.setText(kByteField, QString::fromUtf8(c.text));
    EXPECT_EQ(panel(), QStringList{prefix + QString::fromUtf8(c.row)});
    EXPECT_EQ(field(kByteField)->mark(), c.mark);
    if (c.mark == ValueField::Mark::warning) {
      EXPECT_EQ(field(kByteField)->toolTip(), byteName + ", 0..255\n" + QString::fromUtf8(c.row));
    }
  }
  // A text that still writes the loaded value is no pending edit, though its field warns.
  window.setText(kByteField, QString::number(loadedValue(kByteField)) + "abc");
  EXPECT_TRUE(panel().isEmpty());
  EXPECT_EQ(field(kByteField)->mark(), ValueField::Mark::warning);
  window.setText(kByteField, QString::number(loadedValue(kByteField)));
  EXPECT_TRUE(panel().isEmpty());
  EXPECT_EQ(field(kByteField)->mark(), ValueField::Mark::none);
  // The panel widget itself is empty as well, not just the list of lines.
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(window.control(kPendingPanel))->toPlainText(), "");
}

// The cut value 300 reaches the disk as 44, and the field then shows 44 with no mark and no
// pending edit.
TEST_F(Workbench, AfterAPatchEveryFieldShowsTheValueWritten) {
  load(rom());
  window.setText(kByteField, "300");
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
  EXPECT_EQ(diskValue(kByteField), 44);
  EXPECT_EQ(window.text(kByteField), "44");
  EXPECT_EQ(field(kByteField)->mark(), ValueField::Mark::none);
  EXPECT_TRUE(panel().isEmpty());
}

// The word stat is changed on disk behind the session, and only the byte is edited. The patch must
// merge rather than write back the loaded word.
TEST_F(Workbench, AChangeMadeByAnotherProgramSinceTheLoadSurvivesThePatch) {
  load(rom());
  changeOnDisk({{kWordField, 4321}});
  window.setText(kByteField, "77");
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
  EXPECT_EQ(diskValue(kWordField), 4321);
  EXPECT_EQ(diskValue(kByteField), 77);
  // Only the edited stat was written.
  RomImage expected = original;
  // The expected image is the original with both the outside change and the edit, encoded through
  // the same layout.
  StatValues values = decode(original, kRecognisedLayout);
  values[stat(kWordField)] = 4321;
  values[stat(kByteField)] = 77;
  encodeInto(expected, values, kRecognisedLayout);
  EXPECT_TRUE(sameBytes(expected, onDisk()));
  // The field left alone shows the file's value; nothing is pending.
  EXPECT_EQ(window.text(kWordField), "4321");
  EXPECT_TRUE(panel().isEmpty());
}

// The word field differs from both its loaded value and the new disk value 4321, so it conflicts.
// The whole patch is refused, including the byte edit that has no conflict.
TEST_F(Workbench, AConflictWritesNothingAndNamesTheStat) {
  load(rom());
  changeOnDisk({{kWordField, 4321}});
  const RomImage before = onDisk();
  window.setText(kWordField, "1234");
  window.setText(kByteField, "77");
  clickPatch();
  const QString conflict =
      QString::fromStdString(statName(stat(kWordField))) +
      QStringLiteral(": loaded %1, on disk 4321, field 1234").arg(loadedValue(kWordField));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "error");
  EXPECT_TRUE(dialogs.messages[0].text.contains(conflict))
      << dialogs.messages[0].text.toStdString();
  EXPECT_TRUE(sameBytes(before, onDisk()));
  EXPECT_TRUE(panel().contains(conflict));
  // Patch stays enabled, so the user can settle the conflict and try again.
  EXPECT_TRUE(patchEnabled());

  // Editing it to what the disk holds now settles it.
  dialogs.messages.clear();
  window.setText(kWordField, "4321");
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
  EXPECT_EQ(diskValue(kByteField), 77);
  EXPECT_TRUE(panel().isEmpty());
}

// Whatever an action ends in, the window shows the session: its panel, its list, its fields.
TEST_F(Workbench, ThePanelsAndFieldsShowTheSessionAfterEveryAction) {
  const auto toQt = [](const std::vector<std::string>& lines) {
    QStringList shown;
    for (const std::string& line : lines) shown << QString::fromStdString(line);
    return shown;
  };
  // Compares the panel, the history and every field with what the session reports.
  const auto matches = [&] {
    EXPECT_EQ(panel(), toQt(window.session().pendingLines()));
    EXPECT_EQ(window.historyShown(), toQt(window.session().historyLines()));
    for (int i = 0; i < kStatCount; ++i) {
      EXPECT_EQ(window.text(kStatSlots[i].id),
                QString::fromStdString(window.session().fieldText(i)));
    }
  };
  const struct {
    const char* name;
    std::function<void(Workbench&)> act;
  } steps[] = {
      {"load", [](Workbench& t) { t.load(t.rom()); }},
      {"edit", [](Workbench& t) { t.window.setText(kByteField, "77"); }},
      {"conflicting patch",
       [](Workbench& t) {
         t.changeOnDisk({{kByteField, 5}});
         t.clickPatch();
       }},
      {"conflict resolved", [](Workbench& t) { t.window.setText(kByteField, "5"); }},
      {"patch", [](Workbench& t) { t.clickPatch(); }},
      {"failed load", [](Workbench& t) { t.load(t.dir.file("missing.nes")); }},
      {"refused patch", [](Workbench& t) { t.clickPatch(); }},
      {"load again", [](Workbench& t) { t.load(t.rom()); }},
      {"undo",
       [](Workbench& t) { QTest::mouseClick(t.window.control(kUndoButton), Qt::LeftButton); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*this);
    matches();
  }
}

// The format follows the extension without regard to case: ".IPS" gives IPS, while ".bps" and no
// extension give BPS. Applying the saved patch to the original must give the edited image while
// the rom on disk stays unchanged.
TEST_F(Workbench, SavePatchWritesTheEditsAsAPatchAndLeavesTheRomAlone) {
  load(rom());
  window.setText(kByteField, "77");
  window.setText(kWordField, "$BEEF");
  RomImage expected = original;
  StatValues values = decode(original, kRecognisedLayout);
  values[stat(kByteField)] = 77;
  values[stat(kWordField)] = 0xBEEF;
  encodeInto(expected, values, kRecognisedLayout);
  const struct {
    const char* name;
    const char* file;
    bool ips;
  } cases[] = {
      {"IPS", "edit.IPS", true}, {"BPS", "edit.bps", false}, {"no extension", "edit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.saveAnswers.push_back(qpath(dir.file(c.file)));
    dialogs.messages.clear();
    QTest::mouseClick(window.control(kSavePatchButton), Qt::LeftButton);
    ASSERT_EQ(dialogs.saves.back().title, "save patch as");
    const RomImage patch = readFile(dir.file(c.file));
    EXPECT_EQ(dialogs.messages,
              (std::vector<Message>{
                  {"attention", QStringLiteral("patch saved as %1 (%2, %3 bytes); the rom file is "
                                               "unchanged")
                                    .arg(qpath(dir.file(c.file)), c.ips ? "IPS" : "BPS")
                                    .arg(patch.size())}}));
    const auto applied =
        c.ips ? zentrax::test::applyIps(patch, original) : zentrax::test::applyBps(patch, original);
    ASSERT_TRUE(applied.has_value());
    EXPECT_TRUE(sameBytes(expected, *applied));
    EXPECT_TRUE(sameBytes(original, onDisk()));
  }
}

TEST_F(Workbench, ExportThenImportFillsTheFieldsAndWritesNothing) {
  load(rom());
  window.setText(kByteField, "77");
  dialogs.saveAnswers.push_back(qpath(dir.file("stats.csv")));
  QTest::mouseClick(window.control(kExportButton), Qt::LeftButton);
  // Reloading discards the edit, so the import below is what brings 77 back.
  load(rom());
  ASSERT_EQ(window.text(kByteField), QString::number(loadedValue(kByteField)));

  dialogs.messages.clear();
  dialogs.documentAnswers.push_back(qpath(dir.file("stats.csv")));
  QTest::mouseClick(window.control(kImportButton), Qt::LeftButton);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(window.text(kByteField), "77");
  EXPECT_TRUE(sameBytes(original, onDisk()));

  // A document is checked as strictly as the command line's import.
  const std::string bad = R"({"format": "zentrax-stats/1", "stats": {"base_top_speed": 300}})";
  std::ofstream(dir.file("bad.json")) << bad;
  dialogs.documentAnswers.push_back(qpath(dir.file("bad.json")));
  QTest::mouseClick(window.control(kImportButton), Qt::LeftButton);
  const Message rejected{"error", QString::fromStdString(parseStatsDocument(bad).error)};
  EXPECT_EQ(dialogs.messages, std::vector<Message>{rejected});
  EXPECT_EQ(window.text(kByteField), "77");
}

TEST_F(Workbench, EnterPressesAFocusedButtonAndShortcutsReachTheButtons) {
  show();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::KeypadModifier}};
  // Return, Enter and keypad Enter each press the focused view button once.
  for (const auto& [key, modifiers] : keys) {
    dialogs.opens.clear();
    window.control(kViewButton)->setFocus();
    QTest::keyClick(window.control(kViewButton), key, modifiers);
    EXPECT_EQ(dialogs.opens.size(), 1u);
  }
  // Every button, the added ones too.
  dialogs.messages.clear();
  window.control(kExportButton)->setFocus();
  QTest::keyClick(window.control(kExportButton), Qt::Key_Return);
  // Messages accumulate from here, so the count is 1, then 2 after Ctrl+Shift+S.
  EXPECT_EQ(dialogs.messages.size(), 1u);  // nothing loaded: export says there is nothing to export
  dialogs.opens.clear();
  // Ctrl+O opens, Ctrl+S patches and Ctrl+Shift+S saves a patch.
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.opens.size(), 1u);
  dialogs.messages.clear();
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs.messages.size(), 1u);  // nothing loaded: the patch asks for the path
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogs.messages.size(), 2u);  // and so does save patch
}

TEST_F(Workbench, AFileTooShortForTheTablesSaysSoAndShowsNoNumbers) {
  RomImage shortRom = original;
  // One byte short of the end of the stat tables.
  shortRom.resize(statsEnd(kRecognisedLayout) - 1);
  writeFile(dir.file("short.nes"), shortRom);
  // A good file is loaded first, so the failed load must also clear the numbers it showed.
  load(rom());
  load(dir.file("short.nes"));
  const Message tooShort{"Error!", "Rom file is too short for the stat tables"};
  EXPECT_EQ(dialogs.messages, std::vector<Message>{tooShort});
  // Every field is an empty string.
  EXPECT_EQ(fieldTexts(), std::vector<QString>(kStatCount));
}

TEST_F(Workbench, ThePathFieldLooksReadOnlyAndKeepsItsFocus) {
  QWidget* path = window.control(kPathField);
  // A Base colour equal to Window makes the box look read-only, yet it still takes the focus.
  EXPECT_EQ(path->palette().color(QPalette::Base), path->palette().color(QPalette::Window));
  EXPECT_NE(path->focusPolicy(), Qt::NoFocus);
}

// Runs fn once the next modal dialog is open, and closes it.
void whileModal(const std::function<void(QWidget*)>& fn) {
  // The zero-delay timer fires once the modal dialog's own event loop runs. fn is captured by
  // value because the lambda outlives this call. If no modal widget is active, nothing happens.
  QTimer::singleShot(0, [fn] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    fn(modal);
    modal->close();
  });
}

TEST(WidgetDialogs, MessageBoxesAreWideEnoughForTheirTitle) {
  WidgetDialogs dialogs(zentrax::systemFileIo());
  const QString title = QStringLiteral("a rather long title for such a short message box");
  int width = 0;
  whileModal([&](QWidget* box) { width = box->width(); });
  dialogs.showMessage({title.toStdString(), "ok"});
  EXPECT_GE(width, messageBoxWidthFor(title));
}

// wrappableText adds zero-width spaces (U+200B) only inside a word too long for a line. The
// message box then wraps the path to less than half its unbroken width.
TEST(WidgetDialogs, ALongPathInAMessageWrapsInsideTheScreen) {
  const QString path = QStringLiteral("/home/modder") +
                       QString("/a-rather-long-folder").repeated(15) +
                       QStringLiteral("/zentrax.nes");
  const QString text = QStringLiteral("the file changed: ") + path;
  // Only a word too long for a line gets its break points; the text reads the same.
  EXPECT_EQ(wrappableText("short /a/b.nes"), "short /a/b.nes");
  const QString wrappable = wrappableText(text);
  EXPECT_GT(wrappable.count(QChar(0x200B)), 10);
  EXPECT_EQ(QString(wrappable).remove(QChar(0x200B)), text);

  WidgetDialogs dialogs(zentrax::systemFileIo());
  int width = 0;
  whileModal([&](QWidget* box) { width = box->sizeHint().width(); });
  dialogs.showMessage({"error", text.toStdString()});
  EXPECT_GT(width, 0);
  EXPECT_LT(width, QFontMetrics(QApplication::font()).horizontalAdvance(path) / 2);
}

TEST(WidgetDialogs, FileDialogsLeaveNoSettingsInTheUsersConfiguration) {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // The test needs XDG_CONFIG_HOME pointing at a directory it may inspect.
  ASSERT_FALSE(config.isEmpty());
  keepSettingsOutOfTheUsersConfiguration();
  WidgetDialogs dialogs(zentrax::systemFileIo());
  whileModal([](QWidget*) {});
  dialogs.askFileName(
      {FileDialogKind::openRom, "open", QDir::tempPath().toStdString(), {}, kRomFilter, {"*.nes"}});
  whileModal([](QWidget*) {});
  dialogs.askFileName({FileDialogKind::savePatch,
                       "save",
                       QDir::tempPath().toStdString(),
                       "x.bps",
                       "patch (*.bps)",
                       {"*.bps"}});
  // The configuration directory passes if it is missing or holds no entries, hidden ones included.
  EXPECT_FALSE(QDir(config).exists() &&
               !QDir(config).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << "written under " << config.toStdString();
}

}  // namespace
}  // namespace zentrax::editor::test
