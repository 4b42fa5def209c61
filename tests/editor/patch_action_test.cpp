/*
 * Tests the editor's patch action. The fixture writes a known image to zentrax.nes before each
 * test; each test loads it, edits fields, clicks the patch button, then compares the recorded
 * messages and the bytes on disk. Cases cover a patch without edits, the exact bytes each edit
 * changes, long paths, typed input, refusals that write nothing, another program's lock, a file
 * replaced since the load, and one injected I/O fault per step of the write. Each failure gets its
 * own message, and the file is put back in every case but a failed close. Several tests check
 * whether the button is disabled while its message shows, then enabled with the focus back on it.
 */
#include <QApplication>
#include <optional>

#include "editor/session/session_messages.h"
#include "editor_fixture.h"
#include "faulty_file_io.h"

namespace zentrax::editor::test {
namespace {

using zentrax::test::Fault;
using zentrax::test::FaultyFileIo;
using zentrax::test::FileOp;
using zentrax::test::ForeignLock;
using zentrax::test::makeRom;
using zentrax::test::makeUnknownRom;
using zentrax::test::readFile;
using zentrax::test::sameBytes;
using zentrax::test::writeFile;

const Message kPatched{"attention", "rom patched"};
const Message kNoPath{"error", "you didnt set path to rom file, or file size of rom is 0bytes"};
// The system's reason follows the fixed text on its own line: here, the lock another holds.
const Message kCantOpen{"error",
                        "cant open rom file. file is bussy or not exists\n"
                        "Resource temporarily unavailable"};
// Built from noteMessage, so the expectation follows the session's own text for the not-loaded
// note.
const Message kNotLoaded{QString::fromStdString(noteMessage(Note::notLoaded).title),
                         QString::fromStdString(noteMessage(Note::notLoaded).text)};
const Message kNotTheRom{
    "error", "the file on disk is no longer the Zentrax rom that was loaded; nothing was written"};

class PatchAction : public EditorFixture {
 public:
  // The body runs after the base fixture and original are built, so dir and the image already
  // exist when the file is written.
  PatchAction() { writeFile(rom(), original); }
  std::filesystem::path rom() const { return dir.file("zentrax.nes"); }
  RomImage onDisk() const { return readFile(rom()); }

  const RomImage original = makeRom();
};

TEST_F(PatchAction, BeforeAnyLoadAsksForThePath) {
  // With nothing loaded, the click only asks for a path and leaves the button enabled.
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kNoPath});
  EXPECT_TRUE(patchEnabled());
}

TEST_F(PatchAction, WithoutEditsLeavesTheFileUnchanged) {
  load(rom());
  bool disabledWhileShown = false;
  // whileShown runs while the message is on screen, so it records the button state during the
  // message, not after it.
  dialogs.whileShown = [&](const Message&) { disabledWhileShown = !patchEnabled(); };
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
  EXPECT_TRUE(disabledWhileShown);
  EXPECT_TRUE(patchEnabled());
  // A patch with no edits still reports success, yet the bytes on disk stay the same.
  EXPECT_TRUE(sameBytes(original, onDisk()));
}

struct EditCase {
  const char* name;
  ControlId field;
  const char* text;
  // The bytes that change, with their new values.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;
};

TEST_F(PatchAction, EditsChangeExactlyTheirBytes) {
  const StatLayout& l = kRecognisedLayout;
  // Worked values: 4660 is 0x1234, stored low byte 0x34 then high byte 0x12 in its two tables;
  // $BEEF is stored EF then BE; %100000001 is 257, 0x0101; 258 is 0x0102; 300 mod 256 is 44; "abc"
  // has no digits and writes 0.
  const EditCase cases[] = {
      {"top speed car 2 gold", 89 + 4, "200", {{l.topSpeed + 1 + 3 * 11, 200}}},
      {"base top speed", 56, "7", {{l.baseTopSpeed, 7}}},
      {"motor split over its two tables",
       59,
       "4660",
       {{l.motorAccel + 2, 0x34}, {l.motorAccel + 9, 0x12}}},
      {"AI acceleration word", 123, "$BEEF", {{l.aiAccel + 40, 0xEF}, {l.aiAccel + 41, 0xBE}}},
      {"tire normal row", 66, "%100000001", {{l.tires + 4, 0x01}, {l.tires + 5, 0x01}}},
      {"yellow AI rare row is written", 74, "258", {{l.tires + 18, 0x02}, {l.tires + 19, 0x01}}},
      {"text without digits writes 0", 82, "abc", {{l.topSpeed + 1, 0}}},
      {"hexadecimal", 83, "$1F", {{l.topSpeed + 4, 31}}},
      {"300 in a byte slot writes 44", 84, "300", {{l.topSpeed + 7, 44}}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rewritten for each case, so an earlier case's patch cannot show in a later one.
    writeFile(rom(), original);
    load(rom());
    dialogs.messages.clear();
    window.setText(c.field, QString::fromUtf8(c.text));
    clickPatch();
    EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
    RomImage expected = original;
    // Expected bytes are the original with only this case's offsets overlaid.
    for (const auto& [offset, value] : c.bytes) expected[offset] = value;
    EXPECT_TRUE(sameBytes(expected, onDisk()));
  }
}

TEST_F(PatchAction, PathsLongerThan260CharactersWork) {
  std::filesystem::path deep = dir.path();
  // Six 60-character folders plus separators put the path past 360 characters.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::filesystem::path longRom = deep / "zentrax.nes";
  ASSERT_GT(longRom.string().size(), 360u);
  writeFile(longRom, original);
  load(longRom);
  window.setText(56, "9");
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kPatched});
  RomImage expected = original;
  expected[kRecognisedLayout.baseTopSpeed] = 9;
  EXPECT_TRUE(sameBytes(expected, readFile(longRom)));
}

TEST_F(PatchAction, ValueTypedByTheUserReachesTheFile) {
  load(rom());
  QWidget* field = window.control(96);
  field->setFocus();
  // Ctrl+A selects the text, "9" replaces it, and Key_Up steps the value to 10, the byte the test
  // then expects.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, "9");
  QTest::keyClick(field, Qt::Key_Up);
  clickPatch();
  RomImage expected = original;
  expected[kRecognisedLayout.topSpeed + 1 + 3 * 14] = 10;
  EXPECT_TRUE(sameBytes(expected, onDisk()));
}

struct RefusedCase {
  const char* name;
  // Runs after the good image was loaded and a field edited.
  std::function<void(PatchAction&)> setUp;
  Message message;
  bool buttonDisabledWhileShown;
};

TEST_F(PatchAction, RefusesAndWritesNothing) {
  const RomImage unknown = makeUnknownRom();
  const RefusedCase cases[] = {
      {"after an unknown image was loaded",
       [&](PatchAction& t) {
         writeFile(t.dir.file("other.nes"), unknown);
         t.load(t.dir.file("other.nes"));
       },
       kNotLoaded, false},
      {"after the load of the file failed",
       [](PatchAction& t) {
         // The lock ends with the lambda, so only the load meets it; the patch afterwards finds
         // the file free and refuses because nothing is loaded.
         ForeignLock lock(t.rom());
         t.load(t.rom());
       },
       kNotLoaded, false},
      {"file removed since the load", [](PatchAction& t) { std::filesystem::remove(t.rom()); },
       kNoPath, false},
      {"file emptied since the load", [](PatchAction& t) { writeFile(t.rom(), {}); }, kNoPath,
       false},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(rom(), original);
    load(rom());
    window.setText(82, "1");
    c.setUp(*this);
    // Snapshot to compare against afterwards; empty when the case removed the file.
    const RomImage before = std::filesystem::exists(rom()) ? onDisk() : RomImage{};
    dialogs.messages.clear();
    bool disabledWhileShown = false;
    dialogs.whileShown = [&](const Message&) { disabledWhileShown = !patchEnabled(); };
    clickPatch();
    // Clears the hook, whose capture of disabledWhileShown goes out of scope at the end of this
    // pass.
    dialogs.whileShown = nullptr;
    EXPECT_EQ(dialogs.messages, std::vector<Message>{c.message});
    // Refusals come before any write starts, so the table expects the button still enabled while
    // their message shows.
    EXPECT_EQ(disabledWhileShown, c.buttonDisabledWhileShown);
    EXPECT_TRUE(patchEnabled());
    if (std::filesystem::exists(rom())) {
      EXPECT_TRUE(sameBytes(before, onDisk()));
    }
    // other.nes exists from the first case on, and each later pass checks again that the unknown
    // image was never written.
    if (std::filesystem::exists(dir.file("other.nes"))) {
      EXPECT_TRUE(sameBytes(unknown, readFile(dir.file("other.nes"))));
    }
  }
}

TEST_F(PatchAction, FileHeldByAnotherProgramCannotBeOpened) {
  load(rom());
  window.setText(82, "1");
  // Held through the click, so opening the ROM for the patch meets the lock.
  ForeignLock lock(rom());
  bool disabledWhileShown = false;
  dialogs.whileShown = [&](const Message&) { disabledWhileShown = !patchEnabled(); };
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kCantOpen});
  EXPECT_TRUE(disabledWhileShown);
  EXPECT_TRUE(patchEnabled());
  EXPECT_TRUE(sameBytes(original, onDisk()));
}

TEST_F(PatchAction, FileReplacedByAnotherSinceTheLoadIsNotWritten) {
  load(rom());
  window.setText(82, "1");
  writeFile(rom(), makeUnknownRom());
  clickPatch();
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kNotTheRom});
  // The replaced file keeps the unknown image: nothing is written over it.
  EXPECT_TRUE(sameBytes(makeUnknownRom(), onDisk()));
}

// The stats the failure table's patch edits, as the file holds them once they are written.
const char* const kAllWritten =
    "  base_top_speed: 1\n  motor_accel.standart: 1\n  tires.normal.standart: 1\n"
    "  top_speed.car1.standart: 1\n  ai_accel.car1.standart: 1\n";

TEST_F(PatchAction, EachFailureIsReportedWithItsOwnMessage) {
  // Each case starts with no history, so that the calls of recording the restore point come in
  // the same order: open the ROM, start the journal, append and flush the begin record, close
  // the journal and flush its folder; then write and flush the ROM, append the end record (its
  // journal closed second) and close the ROM.
  const struct {
    const char* name;
    Fault fault;
    Message message;
  } cases[] = {
      {"open",
       {FileOp::openFile, 1, IoError::accessDenied},
       {"error", "cant open rom file. file is bussy or not exists\nPermission denied"}},
      {"signature read",
       {FileOp::readAt, 1, IoError::io},
       {"error", "reading the rom file failed; nothing was written (Input/output error)"}},
      {"restore point",
       {FileOp::flush, 1, IoError::io},
       {"error",
        "the restore point could not be recorded; nothing was written (Input/output "
        "error)\nrestore points go to STATE/zentrax"}},
      {"first write",
       {FileOp::writeAt, 1, IoError::noSpace},
       {"error",
        "writing the rom file failed (No space left on device); the file was put back as it was"}},
      {"last write",
       {FileOp::writeAt, 5, IoError::noSpace},
       {"error",
        "writing the rom file failed (No space left on device); the file was put back as it was"}},
      {"flush",
       {FileOp::flush, 2, IoError::io},
       {"error",
        "the patched bytes could not be saved to disk (Input/output error); the file was put back "
        "as it was"}},
      // Too late to put back: the message names what the file holds and the way back.
      {"close",
       {FileOp::close, 5, IoError::io},
       {"error", QStringLiteral("closing the rom file failed (Input/output error); the file now "
                                "holds:\n%1\"undo last patch\" (or zentrax-stats undo) puts back "
                                "the values from before (restore point 1)")
                     .arg(kAllWritten)}},
  };
  // Counts the passes, so each case gets a state folder of its own and starts with no history.
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path state = dir.file("state" + std::to_string(++run));
    const StateHome home(state);
    writeFile(rom(), original);
    // Working I/O for the load, so that only the patch's calls are counted against the fault.
    io = FaultyFileIo();
    load(rom());
    // One edit in each of the five tables, so that the patch makes five writes.
    for (ControlId id : {56, 57, 64, 82, 103}) window.setText(id, "1");
    dialogs.messages.clear();
    // The count picks which call of that operation fails, in the order described above: writeAt 1
    // and 5 are the first and last of the five writes.
    io = FaultyFileIo(c.fault);
    clickPatch();
    EXPECT_TRUE(io.faultHit());
    Message expected = c.message;
    // "STATE" in the expected text stands for this case's state folder, swapped in before
    // comparing.
    expected.text.replace(QStringLiteral("STATE"), qpath(state));
    EXPECT_EQ(dialogs.messages, std::vector<Message>{expected});
    EXPECT_TRUE(patchEnabled());
    // After a failed close the new bytes stay on disk, so only the other cases compare against the
    // original.
    if (c.fault.op != FileOp::close) {
      EXPECT_TRUE(sameBytes(original, onDisk()));
    }
  }
}

// Disabling the button while the patch runs moves the focus off it; the user finds it back on
// the button afterwards, whatever the outcome.
TEST_F(PatchAction, TheFocusReturnsToTheButtonAfterTheMessage) {
  window.show();
  window.activateWindow();
  // Focus can only be checked in a shown, active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const struct {
    const char* name;
    bool lockedByAnother;
    Message message;
  } cases[] = {{"patched", false, kPatched}, {"file held by another program", true, kCantOpen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(rom());
    dialogs.messages.clear();
    QWidget* button = window.control(kPatchButton);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    bool focusLeftWhileShown = false;
    dialogs.whileShown = [&](const Message&) { focusLeftWhileShown = !button->hasFocus(); };
    std::optional<ForeignLock> lock;
    // The optional holds the lock only for the locked case, and keeps it through the click.
    if (c.lockedByAnother) lock.emplace(rom());
    clickPatch();
    dialogs.whileShown = nullptr;
    EXPECT_EQ(dialogs.messages, std::vector<Message>{c.message});
    EXPECT_TRUE(focusLeftWhileShown);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), button);
  }
}

}  // namespace
}  // namespace zentrax::editor::test
