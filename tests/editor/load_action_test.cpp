/*
 * Tests the editor's load action through EditorFixture. Each test writes ROM images into a
 * temporary folder, drives a load or the view button through scripted dialogs, then checks the
 * recorded messages, the path field, the stat fields and the session's layout, held image and
 * loaded path. The failure table first loads a good image and edits a field, so that a failed load
 * can be seen either keeping the edit or refilling from the held image. The last two tests call
 * dialogStart and configureFileDialog directly, without the fixture.
 */
#include <QDir>
#include <QFileDialog>
#include <cerrno>
#include <optional>

#include "editor/qt/dialogs.h"
#include "editor_fixture.h"

namespace zentrax::editor::test {
namespace {

using zentrax::test::ForeignLock;
using zentrax::test::makeRom;
using zentrax::test::makeUnknownRom;
using zentrax::test::writeFile;

using LoadAction = EditorFixture;

// Title and text pairs, compared whole against every message the scripted dialogs recorded.
const Message kCantRead{"Error!", "Cant read file"};
const Message kEmpty{"Error!", "Rom file is empty (0 bytes)"};
const Message kUnknown{"Error!", "Unknown ROM"};
const Message kNoMemory{"Error!", "Programm cant allocate free memory"};

TEST_F(LoadAction, GoodImageFillsEveryFieldWithoutAMessage) {
  const RomImage rom = makeRom();
  writeFile(dir.file("zentrax.nes"), rom);
  load(dir.file("zentrax.nes"));
  // A clean load records no message and shows the chosen path, the image's stat texts and the
  // recognised layout.
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(window.text(kPathField), qpath(dir.file("zentrax.nes")));
  EXPECT_EQ(fieldTexts(), textsOf(rom));
  EXPECT_EQ(window.session().layout(), kRecognisedLayout);
}

TEST_F(LoadAction, DialogStartsInTheProgramFolderThenAtTheLastChosenPath) {
  // Only the first click gets a scripted answer; the second click is there so that its open call,
  // and the start it was given, are recorded.
  dialogs.answers.push_back(qpath(dir.file("missing.nes")));
  clickView();
  clickView();
  ASSERT_EQ(dialogs.opens.size(), 2u);
  const OpenCall& first = dialogs.opens[0];
  EXPECT_EQ(first.title, "set path to Zentrax Nes rom file");
  EXPECT_EQ(first.filter, "rom file (*.nes)");
  // Comparing as QDir rather than as strings lets two spellings of the same folder count as equal.
  EXPECT_EQ(QDir(first.startDir), QDir(QCoreApplication::applicationDirPath()));
  EXPECT_EQ(first.proposedName, "");
  // The second starts at the file chosen before, although its load failed.
  EXPECT_EQ(dialogs.opens[1].startDir, qpath(dir.path()));
  EXPECT_EQ(dialogs.opens[1].proposedName, "missing.nes");
}

TEST_F(LoadAction, CancelChangesNothing) {
  const RomImage rom = makeRom();
  writeFile(dir.file("zentrax.nes"), rom);
  load(dir.file("zentrax.nes"));
  // A field edited after the load must come through the cancelled dialog untouched.
  window.setText(57, "7");
  // Nothing is queued for this click, so the dialog hands back no file: the cancel case.
  clickView();
  EXPECT_EQ(window.text(kPathField), qpath(dir.file("zentrax.nes")));
  EXPECT_EQ(window.text(57), "7");
  EXPECT_TRUE(dialogs.messages.empty());
}

// One row of the failure table: the file picked, the single message expected, and an optional
// fault for the file I/O of that failing load only.
struct FailedLoadCase {
  const char* name;
  const char* file;
  Message message;
  // What the fields show afterwards: the edited ones, or the held image's values again.
  bool fieldsRefilled;
  std::optional<zentrax::test::Fault> fault = std::nullopt;
};

// A good image is loaded and a field edited, then the user picks the failing file.
TEST_F(LoadAction, FailuresShowTheirMessageAndKeepWhatTheyShould) {
  const RomImage rom = makeRom();
  writeFile(dir.file("zentrax.nes"), rom);
  // locked.nes holds a good image, so its load can fail only because of the lock.
  writeFile(dir.file("locked.nes"), makeRom());
  writeFile(dir.file("empty.nes"), {});
  // The directory row passes an empty name, so dir.file gives the temporary folder itself; the
  // last row loads the good image with its first readAt call failing.
  const FailedLoadCase cases[] = {
      {"missing file", "missing.nes", kCantRead, false},
      {"file held by another program", "locked.nes", kCantRead, false},
      {"directory", "", kCantRead, false},
      {"empty file refills from the image held before", "empty.nes", kEmpty, true},
      {"read fails part way", "zentrax.nes", kCantRead, false,
       zentrax::test::Fault{zentrax::test::FileOp::readAt, 1, IoError::io}},
  };
  // The lock lives for the whole loop, so every load of locked.nes meets another holder.
  ForeignLock lock(dir.file("locked.nes"));
  for (const FailedLoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.messages.clear();
    // Each case reloads the good image and edits the same field, so every case starts from one
    // held image; the empty-file row refills from it.
    load(dir.file("zentrax.nes"));
    window.setText(57, "abc");
    // The fault is installed for the failing load alone and reset straight after, so the next
    // case's reload runs on working I/O.
    if (c.fault) io = zentrax::test::FaultyFileIo(*c.fault);
    load(dir.file(c.file));
    io = zentrax::test::FaultyFileIo();
    // The path field shows the file that failed, even though no path counts as loaded.
    EXPECT_EQ(window.text(kPathField), qpath(dir.file(c.file)));
    EXPECT_EQ(dialogs.messages, std::vector<Message>{c.message});
    EXPECT_EQ(window.session().layout(), kRecognisedLayout);
    ASSERT_TRUE(window.session().heldImage().has_value());
    EXPECT_TRUE(zentrax::test::sameBytes(rom, *window.session().heldImage()));
    // A refilled field shows entry 1 of textsOf(rom), the entry the test pairs with this field;
    // otherwise the user's "abc" stays.
    EXPECT_EQ(window.text(57), c.fieldsRefilled ? textsOf(rom)[1] : "abc");
    // After any failure nothing counts as loaded; the patch tests expect the not-loaded note in
    // that state.
    EXPECT_TRUE(window.session().loadedPath().empty());
  }
}

// A file too large for a block drops the image held before: a later empty file then has none to
// show again, and the fields keep their texts.
TEST_F(LoadAction, FileTooLargeForMemoryDropsTheHeldImage) {
  writeFile(dir.file("zentrax.nes"), makeRom());
  writeFile(dir.file("empty.nes"), {});
  // Sparse: takes no room on the disk, yet its length reads negative in 32 bits.
  writeFile(dir.file("huge.nes"), {});
  // 2^31 + 16 = 2147483664 bytes; read as a signed 32-bit number that length wraps to -2147483632.
  std::filesystem::resize_file(dir.file("huge.nes"), (std::uintmax_t{1} << 31) + 16);
  load(dir.file("zentrax.nes"));
  window.setText(57, "abc");

  load(dir.file("huge.nes"));
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kNoMemory});
  // The failed allocation leaves no held image, although the recognised layout stays.
  EXPECT_FALSE(window.session().heldImage().has_value());
  EXPECT_EQ(window.session().layout(), kRecognisedLayout);
  EXPECT_EQ(window.text(57), "abc");

  dialogs.messages.clear();
  // With no held image, the empty file has nothing to refill from, so the edited field keeps
  // "abc".
  load(dir.file("empty.nes"));
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kEmpty});
  EXPECT_FALSE(window.session().heldImage().has_value());
  EXPECT_EQ(window.text(kPathField), qpath(dir.file("empty.nes")));
  EXPECT_EQ(window.text(57), "abc");
}

TEST_F(LoadAction, UnknownImageKeepsTheLayout) {
  writeFile(dir.file("zentrax.nes"), makeRom());
  writeFile(dir.file("other.nes"), makeUnknownRom());
  load(dir.file("other.nes"));
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kUnknown});
  // An unknown image loaded first leaves the default, empty StatLayout.
  EXPECT_EQ(window.session().layout(), StatLayout{});

  dialogs.messages.clear();
  load(dir.file("zentrax.nes"));
  load(dir.file("other.nes"));
  EXPECT_EQ(dialogs.messages, std::vector<Message>{kUnknown});
  // An unknown image loaded after a good one keeps the layout that the good one set.
  EXPECT_EQ(window.session().layout(), kRecognisedLayout);
  // Numbers read from an unknown file would pass for its stats: the fields stay empty.
  EXPECT_EQ(fieldTexts(), std::vector<QString>(kStatCount));
  EXPECT_FALSE(window.session().loadedValues().has_value());
  EXPECT_TRUE(window.session().loadedPath().empty());
}

TEST_F(LoadAction, LoadingAgainRestoresTheNumbersFromTheFile) {
  const RomImage rom = makeRom();
  writeFile(dir.file("zentrax.nes"), rom);
  load(dir.file("zentrax.nes"));
  // Every stat field is overwritten, so the second load must rewrite each one from the file.
  for (const StatSlot& slot : kStatSlots) window.setText(slot.id, "1");
  load(dir.file("zentrax.nes"));
  EXPECT_EQ(fieldTexts(), textsOf(rom));
}

// A path and the folder and name that dialogStart is expected to split it into.
struct StartCase {
  const char* name;
  const char* path;
  const char* dir;
  const char* file;
};

TEST(DialogStart, SplitsThePathAtItsLastSlash) {
  // "/home/u/roms/zentrax.nes" splits at its last slash into "/home/u/roms" and "zentrax.nes"; a
  // path in the root keeps "/" as its folder; a trailing slash, ".." or a tab leaves the name
  // empty.
  const StartCase cases[] = {
      {"file in a folder", "/home/u/roms/zentrax.nes", "/home/u/roms", "zentrax.nes"},
      {"folder with trailing slash", "/opt/zentrax/", "/opt/zentrax", ""},
      {"file in the root", "/zentrax.nes", "/", "zentrax.nes"},
      {"bare name", "zentrax.nes", "", "zentrax.nes"},
      {"parent reference is no file name", "/home/..", "/home", ""},
      {"control character", "/home/a\tb.nes", "/home", ""},
      {"spaces and backslashes are fine on Linux", "/r/my rom\\1.NES", "/r", "my rom\\1.NES"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DialogStart start = dialogStart(c.path);
    EXPECT_EQ(start.folder, c.dir);
    EXPECT_EQ(start.name, c.file);
  }
}

TEST(OpenDialog, MatchesUpperCaseExtensionsAndTakesNewNames) {
  TempDir dir;
  QFileDialog dialog;
  // Fields in order: dialog kind, title, start folder, proposed name, filter text and its
  // patterns.
  configureFileDialog(dialog, {FileDialogKind::openRom,
                               "set path to Zentrax Nes rom file",
                               dir.path().string(),
                               "new.nes",
                               "rom file (*.nes)",
                               {"*.nes"}});
  EXPECT_EQ(dialog.windowTitle(), "set path to Zentrax Nes rom file");
  EXPECT_EQ(dialog.nameFilters(), QStringList{"rom file (*.nes)"});
  // Without CaseSensitive, the pattern *.nes also matches a name such as ZENTRAX.NES.
  EXPECT_FALSE(dialog.filter() & QDir::CaseSensitive);
  // AnyFile mode accepts a name that does not exist yet, the new names of the test's title.
  EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(QDir(dialog.directory()), QDir(qpath(dir.path())));
}

}  // namespace
}  // namespace zentrax::editor::test
