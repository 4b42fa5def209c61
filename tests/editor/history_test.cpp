// The file's restore points in the window, "undo last patch", and outputs that must never
// replace the ROM.
#include <sys/stat.h>

#include <QPlainTextEdit>
#include <fstream>

#include "editor_fixture.h"
#include "io/restore_points.h"
#include "io/rom_stats.h"

namespace zentrax::editor::test {
namespace {

using zentrax::test::readFile;
using zentrax::test::sameBytes;
using zentrax::test::writeFile;

// The StateHome member points each test's restore points at its own state folder, so every test
// begins with an empty history.
class History : public RomOnDiskFixture {
 public:
  void clickUndo() { QTest::mouseClick(window.control(kUndoButton), Qt::LeftButton); }
  // The list comes from a store opened from the environment and keyed by romKey of the ROM's path,
  // the same folder the window writes to.
  std::vector<RestorePoint> points() const {
    std::vector<RestorePoint> listed;
    EXPECT_TRUE(RestorePointStore::fromEnvironment(systemFileIo())
                    .list(romKey(rom().string(), systemFileIo()), listed, systemFileIo())
                    .ok());
    return listed;
  }
  // Patches the file from the window: the field edited, then "patch rom".
  void patchFromWindow(ControlId id, const char* text) {
    // The messages are cleared before the click, so a single "rom patched" notice proves the patch
    // went through; the ASSERT ends the test otherwise.
    window.setText(id, QString::fromUtf8(text));
    dialogs.messages.clear();
    clickPatch();
    ASSERT_EQ(dialogs.messages, (std::vector<Message>{{"attention", "rom patched"}}));
  }

  // Sets one stat as zentrax-stats set would, with or without a restore point.
  void setAsTheToolWould(ControlId id, std::int64_t value, bool restorePoint) {
    // The stat is written through patchRom as the command-line set does, as program zentrax-stats
    // with kind set. Its points, made only when restorePoint is true, are told apart in the
    // history from the editor's patch points.
    StatValues values{};
    StatSelection selection;
    values[stat(id)] = value;
    selection.set(static_cast<std::size_t>(stat(id)));
    WriteOptions options;
    options.program = "zentrax-stats";
    options.kind = PointKind::set;
    options.restorePoint = restorePoint;
    ASSERT_TRUE(patchRom(rom().string(), values, selection, options, systemFileIo()).ok());
  }

  // Each test starts with no history.
  const StateHome home{dir.file("state")};
};

// After one patch there is one complete point by zentrax-editor of kind patch, holding the stat's
// slot index, its old value and 77. The window shows a header ending in a UTC time ("Z"), the
// program and the kind. Each change follows on its own line, indented four spaces, as name: before
// -> after.
TEST_F(History, APatchLeavesARestorePointListedInTheWindowAndOnDisk) {
  load(rom());
  EXPECT_EQ(window.historyShown(),
            QStringList{"none yet: each patch records one before it writes"});
  patchFromWindow(kByteField, "77");

  const std::vector<RestorePoint> listed = points();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].program, "zentrax-editor");
  EXPECT_EQ(listed[0].kind, PointKind::patch);
  EXPECT_EQ(listed[0].state, PointState::complete);
  const auto before = static_cast<std::uint32_t>(loadedValue(kByteField));
  EXPECT_EQ(listed[0].changes, (std::vector<StatChange>{{statSlotIndex(kByteField), before, 77}}));

  const QStringList shown = window.historyShown();
  ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
  EXPECT_TRUE(shown[0].startsWith("point 1  ")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].endsWith("Z  zentrax-editor  patch")) << shown[0].toStdString();
  EXPECT_EQ(shown[1], QStringLiteral("    %1: %2 -> 77")
                          .arg(QString::fromStdString(nameOf(kByteField)))
                          .arg(before));
}

TEST_F(History, APointOfManyStatsShowsItsFirstFewAndHowManyMore) {
  StatValues values = decode(original, kRecognisedLayout);
  // Each stat moves by one: 0 goes to 1 and any other value goes down by 1, so every stat changes
  // and lands in the one point. The window then shows the header, six changes and one "and N more
  // stats" line: 1 + 6 + 1 = 8 lines, with N = kStatCount − 6.
  for (std::int64_t& value : values) value = value == 0 ? 1 : value - 1;
  WriteOptions options;
  options.program = "zentrax-stats";
  ASSERT_TRUE(patchRom(rom().string(), values, kAllStats, options, systemFileIo()).ok());
  load(rom());
  const QStringList shown = window.historyShown();
  ASSERT_EQ(shown.size(), 8) << shown.join(u'\n').toStdString();
  EXPECT_EQ(shown[7], QStringLiteral("    and %1 more stats").arg(kStatCount - 6));
}

TEST_F(History, APatchIntoAFileWhoseLayoutMovedSinceItWasLoadedIsRefused) {
  load(rom());
  // The same image without its 16-byte header: its tables lie 16 bytes earlier.
  const RomImage headerless(original.begin() + 16, original.end());
  writeFile(rom(), headerless);
  window.setText(kByteField, "77");
  dialogs.messages.clear();
  clickPatch();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "error");
  EXPECT_TRUE(sameBytes(headerless, onDisk()));
  EXPECT_TRUE(points().empty());
}

// The link first names rom(), which gets the first patch. Once it is re-pointed at second, the
// patch is refused until a reload. After the reload the patch and its restore point go to second,
// and the first file keeps its own single point. Undo then puts second's word stat back to its
// value in original.
TEST_F(History, ASymlinkRepointedBetweenPatchesFilesEachPointWithTheFileWritten) {
  const std::filesystem::path second = dir.file("second.nes");
  const std::filesystem::path link = dir.file("link.nes");
  writeFile(second, original);
  std::filesystem::create_symlink(rom(), link);
  load(link);
  patchFromWindow(kByteField, "77");
  // Re-pointed behind the editor's back: the link names another file than the one loaded, and
  // the patch is refused until it is loaded again. Then the patch goes to the new target, and so
  // does its restore point, where "undo last patch" finds it.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(second, link);
  window.setText(kWordField, "1234");
  dialogs.messages.clear();
  clickPatch();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].text.contains("no longer the one loaded"))
      << dialogs.messages[0].text.toStdString();
  EXPECT_TRUE(sameBytes(original, readFile(second)));
  // Reloading makes the link's new target the file the window shows, so the patch is accepted.
  load(link);
  patchFromWindow(kWordField, "1234");
  std::vector<RestorePoint> ofSecond;
  ASSERT_TRUE(RestorePointStore::fromEnvironment(systemFileIo())
                  .list(romKey(second.string(), systemFileIo()), ofSecond, systemFileIo())
                  .ok());
  ASSERT_EQ(ofSecond.size(), 1u);
  EXPECT_EQ(ofSecond[0].changes[0].stat, stat(kWordField));
  EXPECT_EQ(points().size(), 1u) << "the first file keeps its own point";

  dialogs.messages.clear();
  // Undo reverts the newest point of the file now loaded, second's.
  clickUndo();
  const RomImage secondNow = readFile(second);
  EXPECT_EQ(decode(secondNow, kRecognisedLayout)[stat(kWordField)],
            decode(original, kRecognisedLayout)[stat(kWordField)]);
}

// Two patches record points 1 and 2; $BEEF is 48879, so undoing point 2 reports 48879 -> the
// loaded value. The fields then show the file as it was after the first patch, and the unpatched
// edit of field 56 is dropped with the pending list. The undo is itself recorded as a new point,
// "undo of point 2".
TEST_F(History, UndoLastPatchGivesTheFileBackAndTheFieldsShowIt) {
  load(rom());
  patchFromWindow(kByteField, "77");
  patchFromWindow(kWordField, "$BEEF");
  // An edit not yet patched goes as after a load.
  window.setText(56, "9");

  dialogs.messages.clear();
  clickUndo();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "attention");
  EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("undid restore point 2\n  %1: 48879 -> %2")
                                          .arg(QString::fromStdString(nameOf(kWordField)))
                                          .arg(loadedValue(kWordField)));
  const std::vector<QString> firstPatch = textsOf(onDisk());
  EXPECT_EQ(fieldTexts(), firstPatch);
  EXPECT_TRUE(window.pendingLines().isEmpty());
  EXPECT_TRUE(window.historyShown()[0].contains("zentrax-editor  undo of point 2"))
      << window.historyShown().join(u'\n').toStdString();

  dialogs.messages.clear();
  // The second undo brings back the original bytes, so it reverts point 1 rather than the undo
  // point just recorded.
  clickUndo();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(sameBytes(original, onDisk()));
  EXPECT_EQ(fieldTexts(), textsOf(original));
  // The loaded values are the file's: a patch now writes nothing.
  dialogs.messages.clear();
  // With the fields equal to the file, a patch writes nothing and the bytes stay the original.
  clickPatch();
  EXPECT_TRUE(sameBytes(original, onDisk()));

  dialogs.messages.clear();
  // Once both patches are undone, another undo reports "nothing to undo" and leaves the file
  // alone.
  clickUndo();
  EXPECT_EQ(dialogs.messages, (std::vector<Message>{{"attention", "nothing to undo"}}));
  EXPECT_TRUE(sameBytes(original, onDisk()));
}

// Undo first checks that each stat still holds the value its point wrote. Here the tool set 88
// over 77 without a restore point, so undo refuses and names the stat with both values. The
// changed file stays, and the store still holds the one point.
TEST_F(History, UndoOverALaterChangeRefusesAndNamesTheStat) {
  load(rom());
  patchFromWindow(kByteField, "77");
  // Another program changes the stat since.
  setAsTheToolWould(kByteField, 88, false);
  const RomImage changed = onDisk();

  dialogs.messages.clear();
  clickUndo();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "error");
  const QString named =
      QStringLiteral("  %1: expected 77, found 88").arg(QString::fromStdString(nameOf(kByteField)));
  EXPECT_TRUE(dialogs.messages[0].text.contains(named)) << dialogs.messages[0].text.toStdString();
  EXPECT_TRUE(sameBytes(changed, onDisk()));
  EXPECT_EQ(points().size(), 1u);
}

// The rename puts a different file at the path, though its bytes equal the patched ones. The
// points belong to the old file, so undo refuses, and its message points to the journal and to
// --force.
TEST_F(History, UndoOnAFileThatReplacedThePatchedOneRefusesAndSaysWhy) {
  load(rom());
  patchFromWindow(kByteField, "77");
  // Another copy put in its place: a new file at the path, with no history of its own.
  const RomImage replacement = onDisk();
  const std::filesystem::path copy = dir.file("copy.nes");
  writeFile(copy, replacement);
  std::filesystem::rename(copy, rom());
  // The window undoes only the file it shows: the new file is loaded first.
  load(rom());

  dialogs.messages.clear();
  clickUndo();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "error");
  const QString& text = dialogs.messages[0].text;
  EXPECT_TRUE(text.contains("were made on another file") && text.contains(".journal") &&
              text.contains("--force"))
      << text.toStdString();
  EXPECT_TRUE(sameBytes(replacement, onDisk()));
}

TEST_F(History, APatchCarryingOverThePreviousHistorySaysWhatItCouldNotRead) {
  load(rom());
  // A history in the previous format is carried over on the next patch. Its unknown stat line
  // cannot be read, so the patch still succeeds, and a second notice counts the 1 unread line and
  // names the file. The old file is then found with ".imported" appended.
  const std::filesystem::path old = dir.file("state") / "zentrax" /
                                    previousHistoryName(std::filesystem::canonical(rom()).string());
  std::filesystem::create_directories(old.parent_path());
  std::ofstream(old) << "\npoint 1\nrom: " << rom().string()
                     << "\ntime: 2026-01-02T03:04:05Z\nprogram: zentrax-editor\nkind: patch\n"
                        "state: complete\nno_such_stat: 1 -> 2\n";
  window.setText(kByteField, "77");
  dialogs.messages.clear();
  clickPatch();
  EXPECT_EQ(dialogs.messages,
            (std::vector<Message>{
                {"attention", "rom patched"},
                {"attention", QStringLiteral("1 lines of %1 could not be read; the restore points "
                                             "holding them were not carried over")
                                  .arg(QString::fromStdString(old.string()))}}));
  EXPECT_TRUE(std::filesystem::exists(old.string() + ".imported"));
}

// The editor's patch is point 1 and the tool's set, with a restore point, is point 2. A reload
// lists both newest first, each header followed by its one change line: 4 lines. The history list
// is a read-only QPlainTextEdit.
TEST_F(History, ThePointsOfBothProgramsAreListedNewestFirst) {
  load(rom());
  patchFromWindow(kByteField, "77");
  setAsTheToolWould(kWordField, 4321, true);
  // A load shows the file as it is now, history included.
  load(rom());
  const QStringList shown = window.historyShown();
  ASSERT_EQ(shown.size(), 4) << shown.join(u'\n').toStdString();
  EXPECT_TRUE(shown[0].startsWith("point 2  ") && shown[0].endsWith("zentrax-stats  set"));
  EXPECT_TRUE(shown[2].startsWith("point 1  ") && shown[2].endsWith("zentrax-editor  patch"));
  auto* list = qobject_cast<QPlainTextEdit*>(window.control(kHistoryList));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isReadOnly());

  // The undo goes to the newest point, whichever program recorded it.
  clickUndo();
  // Undo reverted the tool's point 2: the word field returns to its loaded value and the byte
  // field keeps the editor's 77.
  EXPECT_EQ(window.text(kWordField), QString::number(loadedValue(kWordField)));
  EXPECT_EQ(window.text(kByteField), "77");
}

struct OutputCase {
  const char* name;
  // Makes the target; returns its path.
  std::function<std::filesystem::path(History&)> target;
  const char* says;  // a part of the message's text
};

// Save patch and export must each refuse the ROM's own path, a symbolic or hard link to it, and a
// file without write permission. The ROM and the target must both keep their bytes.
TEST_F(History, SavePatchAndExportNeverReplaceTheRom) {
  const OutputCase cases[] = {
      {"the ROM's own path", [](History& t) { return t.rom(); }, "the rom file itself"},
      {"a symlink to the ROM",
       [](History& t) {
         std::filesystem::create_symlink(t.rom(), t.dir.file("link.bps"));
         return t.dir.file("link.bps");
       },
       "the rom file itself"},
      {"a hard link to the ROM",
       [](History& t) {
         std::filesystem::create_hard_link(t.rom(), t.dir.file("hard.ips"));
         return t.dir.file("hard.ips");
       },
       "the rom file itself"},
      {"a write-protected file",
       [](History& t) {
         // Mode 0444 leaves the file readable but not writable, even by its owner.
         writeFile(t.dir.file("locked.bps"), {1, 2, 3});
         ::chmod(t.dir.file("locked.bps").c_str(), 0444);
         return t.dir.file("locked.bps");
       },
       "write-protected"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reloads and edits the same field, so both buttons face the same pending change.
    load(rom());
    window.setText(kByteField, "77");
    const std::filesystem::path target = c.target(*this);
    // The target's bytes are taken before the clicks; for the path, the symlink and the hard link
    // they are the ROM's own.
    const RomImage targetBefore = readFile(target);
    for (ControlId button : {kSavePatchButton, kExportButton}) {
      // saveAnswers scripts the path the save dialog returns, one answer per click.
      dialogs.saveAnswers.push_back(qpath(target));
      dialogs.messages.clear();
      QTest::mouseClick(window.control(button), Qt::LeftButton);
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].title, "error");
      EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.says)))
          << dialogs.messages[0].text.toStdString();
      EXPECT_TRUE(sameBytes(original, onDisk()));
      EXPECT_TRUE(sameBytes(targetBefore, readFile(target)));
    }
  }
}

}  // namespace
}  // namespace zentrax::editor::test
