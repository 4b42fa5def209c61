// The editor's behaviour through its session alone, with no toolkit and no window: each action
// from each state, what it writes and what the session shows afterwards.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "document/stats_document.h"
#include "editor/session/editor_session.h"
#include "editor/session/session_messages.h"
#include "io/restore_points.h"
#include "patch/ups.h"
#include "rom_fixture.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

using zentrax::test::makeRom;
using zentrax::test::makeUnknownRom;
using zentrax::test::readFile;
using zentrax::test::sameBytes;
using zentrax::test::TempDir;
using zentrax::test::writeFile;

// File dialogs answered from a script; message boxes recorded with what the window would show
// while each is open.
class RecordingDialogs final : public EditorDialogs, public SessionObserver {
 public:
  // File names the dialog returns, one per call and in order. Once the queue is empty, each
  // further call gets an empty name.
  std::deque<FileName> answers;
  // Every dialog setup asked for, in order, so a test can check a dialog's title, filter and
  // patterns.
  std::vector<FileDialogSetup> asked;
  std::vector<Message> messages;
  // The panel as a window would show it while each message is open.
  std::vector<std::vector<std::string>> panelWhileShown;
  // Set by World after the session is built. changed() reads the pending lines through it, and
  // while it is null nothing is copied.
  const EditorSession* session = nullptr;
  // The last pending lines the observer was told about, standing in for the window's panel.
  std::vector<std::string> panelShown;
  // Goes up on patchRunning(true) and down on false. A finished action must leave it at 0, so
  // every start has to be matched by an end.
  int running = 0;

  FileName askFileName(const FileDialogSetup& setup) override {
    asked.push_back(setup);
    if (answers.empty()) return {};
    FileName answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Stores a snapshot of the panel as changed() last refreshed it, so a test can check what stood
  // behind the message when it appeared.
  void showMessage(const Message& message) override {
    messages.push_back(message);
    panelWhileShown.push_back(panelShown);
  }
  // Only a change that includes pendingPart re-reads the panel; changes to other parts leave
  // panelShown as it was.
  void changed(unsigned parts) override {
    if ((parts & pendingPart) != 0 && session != nullptr) panelShown = session->pendingLines();
  }
  void patchRunning(bool on) override { running += on ? 1 : -1; }
};

// A byte stat and a word stat, and another stat changed behind the session's back.
const int kByteStat = statIndex(StatGroup::topSpeed, 0);
// The import row and the 42abc case write into this stat, including a value such as 1234 that a
// byte could not hold.
const int kWordStat = statIndex(StatGroup::aiAccel, 0);
// Changed by other programs in the scenes below and never by this session. Its value on disk
// therefore tells whether a write kept a change made elsewhere.
const int kOtherStat = statIndex(StatGroup::tiresNormal, 1);

// Decodes every stat from an image with the recognised layout, the only layout the images here
// use.
StatValues valuesOf(const RomImage& image) {
  return decode(image, kRecognisedLayout);
}

// Takes the image by value and returns a copy with one stat set. The selection holds only that
// stat, so encodeInto rewrites only that stat's bytes. For example, withValue(original,
// kOtherStat, 4321) differs from original only where kOtherStat is stored.
RomImage withValue(RomImage image, int stat, std::int64_t value) {
  StatValues values = valuesOf(image);
  values[stat] = value;
  StatSelection one;
  one.set(static_cast<std::size_t>(stat));
  encodeInto(image, values, kRecognisedLayout, one);
  return image;
}

// A recognised image on disk and a session with its own restore points, no window.
struct World {
  // Runs after every member is built (dir, dialogs and session in declaration order, then
  // original). By the time it runs, the ROM bytes exist to be written before any load, and the
  // observer is wired before any action.
  World() {
    writeFile(rom(), original);
    // The observer needs the session to read pending lines, and the session needs the observer to
    // report changes, so both links are set here.
    dialogs.session = &session;
    session.setObserver(&dialogs);
  }
  std::string rom() const { return dir.file("zentrax.nes").string(); }
  std::string file(const std::string& name) const { return dir.file(name).string(); }
  RomImage onDisk() const { return readFile(rom()); }
  // Reads the list through a fresh store over the same state folder. It therefore sees what was
  // written to disk, not what the session holds in memory.
  std::vector<RestorePoint> points() const {
    std::vector<RestorePoint> listed;
    RestorePointStore(dir.file("state").string())
        .list(romKey(rom(), systemFileIo()), listed, systemFileIo());
    return listed;
  }

  // Declared first so that it exists before session, whose settings name folders inside it.
  TempDir dir;
  RecordingDialogs dialogs;
  // The settings are the program folder and a restore-point store under state. patchElsewhere and
  // points() open that same state folder.
  EditorSession session{
      dialogs, {file("program/"), RestorePointStore(dir.file("state").string())}, systemFileIo()};
  // Declared after session, so it is built after it, but still before the constructor body writes
  // it to disk.
  const RomImage original = makeRom();
};

// Gives TEST_F tests direct access to World's members: session, dialogs, rom() and the rest.
class Session : public ::testing::Test, public World {};

// The states a row starts from; Scene::reach brings a fresh Scene to each one.
enum class Start {
  nothingLoaded,
  failedLoad,
  unknown,
  loaded,
  edited,
  changedOnDisk,
  conflicting,
  replaced
};

// Indexed by the enumerator's value, so the names must stay in the order of Start.
const char* nameOf(Start start) {
  constexpr const char* kNames[] = {"nothing loaded", "failed load",       "unknown",
                                    "loaded",         "loaded and edited", "file changed on disk",
                                    "conflicting",    "file replaced"};
  return kNames[static_cast<int>(start)];
}

// The actions a row can run; Scene::run maps each one to a single session call.
enum class Act { patch, savePatch, exportStats, importDocument, undo, load };

// The same rule as for Start applies: the array follows the order of the enumerators.
const char* nameOf(Act act) {
  constexpr const char* kNames[] = {"patch rom", "save patch", "export", "import", "undo", "load"};
  return kNames[static_cast<int>(act)];
}

// One expectation row: the action's status, whether the ROM's bytes or the output file change, and
// the state the session reports afterwards.
struct Row {
  Start start;
  Act act;
  ActionStatus status;
  bool romWritten;     // the ROM's bytes change
  bool outputWritten;  // the chosen output file exists afterwards
  SessionState after;
};

constexpr ActionStatus kDone = ActionStatus::done;
using enum Start;
using enum Act;
using State = SessionState;

// clang-format off
constexpr Row kRows[] = {
    {nothingLoaded, patch, ActionStatus::noPath, false, false, State::nothingLoaded},
    {nothingLoaded, savePatch, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {nothingLoaded, exportStats, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {nothingLoaded, importDocument, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {nothingLoaded, undo, ActionStatus::noPath, false, false, State::nothingLoaded},
    {nothingLoaded, load, kDone, false, false, State::loaded},
    {failedLoad, patch, ActionStatus::noPath, false, false, State::nothingLoaded},
    {failedLoad, savePatch, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {failedLoad, exportStats, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {failedLoad, importDocument, ActionStatus::nothingLoaded, false, false, State::nothingLoaded},
    {failedLoad, load, kDone, false, false, State::loaded},
    {failedLoad, undo, ActionStatus::noPath, false, false, State::nothingLoaded},
    {unknown, patch, ActionStatus::nothingLoaded, false, false, State::unknown},
    {unknown, savePatch, ActionStatus::nothingLoaded, false, false, State::unknown},
    {unknown, exportStats, ActionStatus::nothingLoaded, false, false, State::unknown},
    {unknown, importDocument, ActionStatus::nothingLoaded, false, false, State::unknown},
    {unknown, load, kDone, false, false, State::loaded},
    {unknown, undo, ActionStatus::nothingLoaded, false, false, State::unknown},
    {loaded, patch, kDone, false, false, State::loaded},
    {loaded, savePatch, ActionStatus::nothingToDo, false, false, State::loaded},
    {loaded, exportStats, kDone, false, true, State::loaded},
    {loaded, importDocument, kDone, false, false, State::loaded},
    {loaded, undo, ActionStatus::nothingToDo, false, false, State::loaded},
    {loaded, load, kDone, false, false, State::loaded},
    {edited, patch, kDone, true, false, State::loaded},
    {edited, savePatch, kDone, false, true, State::loaded},
    {edited, exportStats, kDone, false, true, State::loaded},
    {edited, importDocument, kDone, false, false, State::loaded},
    {edited, undo, ActionStatus::nothingToDo, false, false, State::loaded},
    {edited, load, kDone, false, false, State::loaded},
    {changedOnDisk, patch, kDone, true, false, State::loaded},
    {changedOnDisk, savePatch, kDone, false, true, State::loaded},
    {changedOnDisk, exportStats, kDone, false, true, State::loaded},
    {changedOnDisk, load, kDone, false, false, State::loaded},
    {changedOnDisk, importDocument, kDone, false, false, State::loaded},
    {changedOnDisk, undo, ActionStatus::nothingToDo, false, false, State::loaded},
    {conflicting, patch, ActionStatus::conflict, false, false, State::loaded},
    {conflicting, savePatch, ActionStatus::conflict, false, false, State::loaded},
    {conflicting, exportStats, kDone, false, true, State::loaded},
    {conflicting, importDocument, kDone, false, false, State::loaded},
    {conflicting, undo, ActionStatus::nothingToDo, false, false, State::loaded},
    {conflicting, load, kDone, false, false, State::loaded},
    {replaced, patch, ActionStatus::fileChanged, false, false, State::loaded},
    {replaced, savePatch, ActionStatus::fileChanged, false, false, State::loaded},
    {replaced, exportStats, kDone, false, true, State::loaded},
    {replaced, importDocument, kDone, false, false, State::loaded},
    {replaced, undo, ActionStatus::fileChanged, false, false, State::loaded},
    {replaced, load, kDone, false, false, State::loaded},
};
// clang-format on

struct Scene : World {
  // Reaches a start state using only session calls and direct writes to disk. Every write after
  // the load goes through writeFile, so none of them leaves a restore point.
  void reach(Start start) {
    switch (start) {
      case nothingLoaded:
        return;
      // A good load followed by a load of a missing file. The rows expect this to leave nothing
      // loaded, not the earlier image.
      case failedLoad:
        session.loadFile(rom());
        session.loadFile(file("missing.nes"));
        return;
      // A readable image that the layout does not recognise leaves the session in the unknown
      // state.
      case unknown:
        writeFile(file("other.nes"), makeUnknownRom());
        session.loadFile(file("other.nes"));
        return;
      case loaded:
        session.loadFile(rom());
        return;
      case edited:
        session.loadFile(rom());
        session.setFieldText(kByteStat, "77");
        return;
      // The disk changes a stat the session did not edit, so the edit and the other change can
      // merge without a conflict.
      case changedOnDisk:
        session.loadFile(rom());
        session.setFieldText(kByteStat, "77");
        writeFile(rom(), withValue(original, kOtherStat, 4321));
        return;
      // The disk changes the very stat edited here, to 98 against the field's 77. The rows expect
      // patch and save patch to refuse this as a conflict.
      case conflicting:
        session.loadFile(rom());
        session.setFieldText(kByteStat, "77");
        writeFile(rom(), withValue(original, kByteStat, 98));
        return;
      case replaced: {
        session.loadFile(rom());
        session.setFieldText(kByteStat, "77");
        // Another recognised image moved over the name: same path, another file.
        writeFile(file("new.nes"), withValue(original, kOtherStat, 1));
        // The rename swaps the file at the path instead of rewriting it. Patch, save patch and
        // undo answer fileChanged even though the bytes differ from the loaded image in one stat
        // only.
        std::filesystem::rename(file("new.nes"), rom());
        return;
      }
    }
  }
  // Runs one action and returns its status. Actions that open a dialog get their answer queued
  // first.
  ActionStatus run(Act act) {
    switch (act) {
      case patch:
        return session.patchRom();
      case savePatch:
        dialogs.answers.push_back(output());
        return session.savePatch();
      case exportStats:
        dialogs.answers.push_back(output());
        return session.exportStats();
      // Writes a stats document that selects only the word stat, with the value 1234, and queues
      // it for the import dialog.
      case importDocument: {
        StatValues values{};
        values[kWordStat] = 1234;
        StatSelection one;
        one.set(static_cast<std::size_t>(kWordStat));
        std::ofstream(file("doc.json")) << statsDocument(values, one);
        dialogs.answers.push_back(file("doc.json"));
        return session.importStats();
      }
      case undo:
        return session.undoLastPatch();
      case load:
        return session.loadFile(rom());
    }
    // Not reached for any valid Act; it keeps every path returning a value.
    return ActionStatus::done;
  }
  // The single output path for save patch and export, so a row can check whether anything was
  // written there.
  std::string output() const { return file("out.bin"); }
};

TEST(EachActionFromEachState, WritesOnlyWhatItMayAndShowsTheTruthAfterwards) {
  for (const Row& row : kRows) {
    // Each row gets a fresh Scene with its own temporary folder, ROM file and restore points, so
    // rows never see each other's writes.
    Scene t;
    SCOPED_TRACE(std::string(nameOf(row.start)) + ", then " + nameOf(row.act));
    t.reach(row.start);
    // Taken after reach, so a change made while reaching the start state does not count as the
    // action's write.
    const RomImage before = t.onDisk();
    // Messages from reaching the start state are dropped, so the check below sees only the
    // action's own messages.
    t.dialogs.messages.clear();
    const ActionStatus status = t.run(row.act);
    EXPECT_EQ(status, row.status);
    // The ROM counts as written when any byte differs from the snapshot.
    EXPECT_EQ(!sameBytes(before, t.onDisk()), row.romWritten);
    EXPECT_EQ(std::filesystem::exists(t.output()), row.outputWritten);
    EXPECT_EQ(t.session.state(), row.after);
    // Refusals and failures say why; a done patch says so too.
    if (status != ActionStatus::done) {
      EXPECT_FALSE(t.dialogs.messages.empty());
    }
    // What the window shows is the session: no panel for a file not loaded, and what it showed
    // last is what the session holds now.
    if (t.session.state() != State::loaded) {
      EXPECT_TRUE(t.session.pendingEdits().empty());
      EXPECT_TRUE(t.session.conflicts().empty());
    }
    // The observer's copy must equal the session's lines, which holds only if every change to the
    // pending lines was reported with pendingPart.
    EXPECT_EQ(t.dialogs.panelShown, t.session.pendingLines());
    EXPECT_EQ(t.dialogs.running, 0);
    // Nothing is ever written as zeros: a written ROM holds the edit and the other program's
    // change alike.
    if (row.romWritten) {
      // Take changedOnDisk then patch: before already holds 4321 in kOtherStat. The written file
      // must keep that 4321 next to the edited 77, and the list must hold exactly one restore
      // point.
      const StatValues now = valuesOf(t.onDisk());
      EXPECT_EQ(now[kByteStat], 77);
      EXPECT_EQ(now[kOtherStat], valuesOf(before)[kOtherStat]);
      EXPECT_EQ(t.points().size(), 1u);
    }
  }
}

// ---- What every field, tint and list shows after an action that read the file ----

// Another program changes the ROM while this session has it loaded: a second editor on the same
// restore points, so that its change leaves a point behind.
void patchElsewhere(World& t, std::initializer_list<std::pair<int, std::int64_t>> values) {
  // A second session with its own dialogs but the same program and state folders, so its patch
  // leaves a restore point this session can list.
  RecordingDialogs dialogs;
  EditorSession other{dialogs,
                      {t.file("program/"), RestorePointStore(t.dir.file("state").string())},
                      systemFileIo()};
  other.loadFile(t.rom());
  for (const auto& [stat, value] : values) other.setFieldText(stat, std::to_string(value));
  // ASSERT in a void helper returns only from the helper; the calling case carries on.
  ASSERT_EQ(other.patchRom(), ActionStatus::done);
}

// A field that a case names: the text it must show and its mark.
struct Shown {
  int stat;
  std::string text;
  FieldMark mark;
};

// One case: the setup run before the action, the action and its expected status, the named fields,
// whether the panel is empty, and how the first history line starts.
struct TruthCase {
  const char* name;
  std::function<void(World&)> before;
  Act act;
  ActionStatus status;
  std::vector<Shown> fields;  // the fields named; every other one shows what the file holds
  bool panelEmpty;
  const char* historyStart;  // the first line of the restore-point list
};

// A third stat, edited here in one case and changed by no one else.
const int kThirdStat = statIndex(StatGroup::motorAccel, 2);
constexpr FieldMark kPlain = FieldMark::none;

const TruthCase kTruthCases[] = {
    {"a conflict refused: the stat not edited here and the other program's point show",
     [](World& t) {
       t.session.loadFile(t.rom());
       t.session.setFieldText(kByteStat, "77");
       // The other program sets the edited stat to 98 and another stat to 4321, leaving point 1.
       // The edit of 77 then conflicts, while 4321 shows plain.
       patchElsewhere(t, {{kByteStat, 98}, {kOtherStat, 4321}});
     },
     patch,
     ActionStatus::conflict,
     {{kByteStat, "77", FieldMark::conflict}, {kOtherStat, "4321", kPlain}},
     false,
     "point 1  "},
    {"a save patch refused by a conflict",
     [](World& t) {
       t.session.loadFile(t.rom());
       t.session.setFieldText(kByteStat, "77");
       patchElsewhere(t, {{kByteStat, 98}, {kOtherStat, 4321}});
     },
     savePatch,
     ActionStatus::conflict,
     {{kByteStat, "77", FieldMark::conflict}, {kOtherStat, "4321", kPlain}},
     false,
     "point 1  "},
    {"a patch that goes through: every field shows the value written",
     [](World& t) {
       t.session.loadFile(t.rom());
       // 300 is outside a byte's range and 42abc has trailing letters. After the patch the fields
       // show 44 (300 minus 256) and 42, the values written.
       t.session.setFieldText(kByteStat, "300");
       t.session.setFieldText(kWordStat, "42abc");
       // The other program's patch makes point 1, so this session's patch becomes point 2 and
       // heads the list.
       patchElsewhere(t, {{kOtherStat, 4321}});
     },
     patch,
     kDone,
     {{kByteStat, "44", kPlain}, {kWordStat, "42", kPlain}, {kOtherStat, "4321", kPlain}},
     true,
     "point 2  "},
    {"an edit the other program made too is no conflict and no edit",
     [](World& t) {
       t.session.loadFile(t.rom());
       // The edit of 98 equals what the other program writes, so that stat ends plain. kThirdStat
       // stays an edit and keeps the panel from being empty.
       t.session.setFieldText(kByteStat, "98");
       t.session.setFieldText(kThirdStat, "7");
       patchElsewhere(t, {{kByteStat, 98}});
     },
     savePatch,
     kDone,
     {{kByteStat, "98", kPlain}, {kThirdStat, "7", FieldMark::edited}},
     false,
     "point 1  "},
    {"an undo refused by a change since the point: the field shows what the file holds",
     [](World& t) {
       t.session.loadFile(t.rom());
       t.session.setFieldText(kByteStat, "50");
       // The patch leaves point 1. The later write of 99 bypasses the store, so undo finds the
       // stat changed since the point and refuses.
       ASSERT_EQ(t.session.patchRom(), ActionStatus::done);
       writeFile(t.rom(), withValue(t.onDisk(), kByteStat, 99));
     },
     undo,
     ActionStatus::conflict,
     {{kByteStat, "99", kPlain}},
     true,
     "point 1  "},
    {"nothing to undo: the fields still follow the file",
     [](World& t) {
       t.session.loadFile(t.rom());
       // No patch was made, so there is nothing to undo and the list starts with none yet. The
       // fields still show the 4321 written since the load.
       writeFile(t.rom(), withValue(t.original, kOtherStat, 4321));
     },
     undo,
     ActionStatus::nothingToDo,
     {{kOtherStat, "4321", kPlain}},
     true,
     "none yet: "},
    {"an undo of another editor's point",
     [](World& t) {
       t.session.loadFile(t.rom());
       t.session.setFieldText(kByteStat, "77");
       // The other session's patch is the newest point, and undo reverts kOtherStat to the value
       // makeRom gives. The edit of 77 is not kept afterwards: that field shows the file's value
       // and the panel is empty.
       patchElsewhere(t, {{kOtherStat, 4321}});
     },
     undo,
     kDone,
     {{kOtherStat, std::to_string(valuesOf(makeRom())[kOtherStat]), kPlain}},
     true,
     "point 2  "},
    {"a failed load clears every tint, a warning too",
     [](World& t) {
       t.session.loadFile(t.rom());
       // 300x cannot be read as a stat. The load that follows fails because the file has been
       // moved away, and both fields keep their text but lose every mark.
       t.session.setFieldText(kByteStat, "300x");
       t.session.setFieldText(kWordStat, "12");
     },
     load,
     ActionStatus::readFailed,
     {{kByteStat, "300x", kPlain}, {kWordStat, "12", kPlain}},
     true,
     "none yet: "},
};

TEST(EveryFieldAfterAnAction, ShowsTheFileUnlessEditedAndTheListIsReadAgain) {
  for (const TruthCase& c : kTruthCases) {
    SCOPED_TRACE(c.name);
    Scene t;
    c.before(t);
    // The file is moved away only for the load case, so that the load cannot read it. It is moved
    // back afterwards so the disk can be compared.
    if (c.act == load) std::filesystem::rename(t.rom(), t.file("away.nes"));
    // Queued for every case. Actions that open no dialog leave it unused, and the next case starts
    // from a fresh Scene.
    t.dialogs.answers.push_back(t.output());
    EXPECT_EQ(t.run(c.act), c.status);
    if (c.act == load) std::filesystem::rename(t.file("away.nes"), t.rom());
    const StatValues disk = valuesOf(t.onDisk());
    // Each field not named must show the disk's value as FieldText formats it, with no mark.
    for (int i = 0; i < kStatCount; ++i) {
      const FieldView view = t.session.field(i);
      const auto named = std::find_if(c.fields.begin(), c.fields.end(),
                                      [&](const Shown& s) { return s.stat == i; });
      SCOPED_TRACE(statName(i));
      if (named != c.fields.end()) {
        EXPECT_EQ(view.text, named->text);
        EXPECT_EQ(view.mark, named->mark);
      } else {
        EXPECT_EQ(view.text, FieldText::format(disk[i]));
        EXPECT_EQ(view.mark, kPlain);
      }
    }
    EXPECT_EQ(t.session.pendingLines().empty(), c.panelEmpty);
    EXPECT_EQ(t.dialogs.panelShown, t.session.pendingLines());
    const std::vector<std::string> history = t.session.historyLines();
    ASSERT_FALSE(history.empty());
    // rfind with a start position of 0 can match only at the beginning, which makes this a prefix
    // test.
    EXPECT_EQ(history[0].rfind(c.historyStart, 0), 0u) << history[0];
  }
}

TEST_F(Session, AConflictingFieldSaysSoInItsToolTip) {
  session.loadFile(rom());
  session.setFieldText(kByteStat, "77");
  patchElsewhere(*this, {{kByteStat, 98}});
  ASSERT_EQ(session.patchRom(), ActionStatus::conflict);
  const std::string tip = session.field(kByteStat).toolTip;
  // The tool tip must contain the session's own description of the first conflict.
  EXPECT_NE(tip.find(describeConflict(session.conflicts().at(0))), std::string::npos) << tip;
  // The value from before the other program's change is an edit of what the file holds now.
  const std::string before = FieldText::format(valuesOf(original)[kByteStat]);
  // The panel line gives the file's value first and the field's second: the stat name, then file
  // 98, then field and the old value.
  session.setFieldText(kByteStat, before);
  EXPECT_EQ(session.field(kByteStat).mark, FieldMark::edited);
  EXPECT_EQ(session.pendingLines(),
            std::vector<std::string>{statName(kByteStat) + ": file 98, field " + before});
  // The value the file holds: no conflict, no edit.
  session.setFieldText(kByteStat, "98");
  EXPECT_EQ(session.field(kByteStat).mark, FieldMark::none);
  EXPECT_TRUE(session.pendingLines().empty());
}

TEST_F(Session, ADamagedJournalIsShownAsDamagedWithTheLineItNames) {
  session.loadFile(rom());
  session.setFieldText(kByteStat, "12");
  ASSERT_EQ(session.patchRom(), ActionStatus::done);
  // The journal lies under the state folder and is named by the ROM's key.
  const std::filesystem::path journal =
      RestorePointStore(dir.file("state").string()).historyFile(romKey(rom(), systemFileIo()));
  RomImage bytes = readFile(journal);
  const auto line = std::count(bytes.begin(), bytes.end(), '\n') + 1;
  for (const char c : std::string("not a record\n")) bytes.push_back(static_cast<std::uint8_t>(c));
  writeFile(journal, bytes);

  // Undo reads the journal, meets the bad line and returns readFailed without acting.
  EXPECT_EQ(session.undoLastPatch(), ActionStatus::readFailed);
  const std::vector<std::string> history = session.historyLines();
  ASSERT_FALSE(history.empty());
  // The first history line must name the journal and the line number and say the line is not acted
  // on. Point 1 follows, still without the interrupted mark.
  const std::string named = "damaged: " + journal.string() + ":" + std::to_string(line) + ": ";
  EXPECT_EQ(history[0].rfind(named, 0), 0u) << history[0];
  EXPECT_NE(history[0].find("; it is not acted on"), std::string::npos) << history[0];
  EXPECT_EQ(history[1].rfind("point 1  ", 0), 0u) << history[1];
  EXPECT_EQ(history[1].find("interrupted"), std::string::npos) << history[1];
}

TEST_F(Session, AfterAConflictThePanelFollowsTheFieldAndThePatchThenGoesThrough) {
  session.loadFile(rom());
  session.setFieldText(kByteStat, "77");
  writeFile(rom(), withValue(original, kByteStat, 98));
  // The disk changed the edited stat to 98 with no restore point, so the patch is refused and
  // exactly one conflict is held.
  EXPECT_EQ(session.patchRom(), ActionStatus::conflict);
  ASSERT_EQ(session.conflicts().size(), 1u);
  // The message stands over a panel that already names the conflict.
  ASSERT_EQ(dialogs.panelWhileShown.size(), 1u);
  // The first panel line is the conflicts header, already in place when the message was recorded.
  EXPECT_EQ(dialogs.panelWhileShown[0].front(),
            "conflicts: changed on disk since the load and edited here:");
  // Typing the disk's value ends the conflict. The patch then goes through, leaving 98 on disk and
  // the panel empty.
  session.setFieldText(kByteStat, "98");
  EXPECT_TRUE(session.conflicts().empty());
  EXPECT_EQ(session.patchRom(), ActionStatus::done);
  EXPECT_EQ(valuesOf(onDisk())[kByteStat], 98);
  EXPECT_TRUE(session.pendingLines().empty());
}

TEST_F(Session, SavePatchAppliesTheMergeOfPatchRom) {
  session.loadFile(rom());
  session.setFieldText(kByteStat, "77");
  // kOtherStat changed on disk since the load. The patch is made against the file as it is now, so
  // it holds no record for kOtherStat.
  writeFile(rom(), withValue(original, kOtherStat, 4321));
  dialogs.answers.push_back(file("edit.ips"));
  ASSERT_EQ(session.savePatch(), ActionStatus::done);
  // Applied to the file as it is now, the patch changes only the edited stat.
  const RomImage patch = readFile(file("edit.ips"));
  std::vector<std::uint8_t> expectedPatch;
  const std::uint32_t at = statBytes(kByteStat, kRecognisedLayout)[0].offset;
  for (const char c : std::string("PATCH")) expectedPatch.push_back(static_cast<std::uint8_t>(c));
  expectedPatch.insert(expectedPatch.end(),
                       {static_cast<std::uint8_t>(at >> 16), static_cast<std::uint8_t>(at >> 8),
                        static_cast<std::uint8_t>(at), 0, 1, 77});
  for (const char c : std::string("EOF")) expectedPatch.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(patch, expectedPatch);
}

TEST_F(Session, AMessageNamesAScreenfulOfStatsAndThePanelQuotesAShortPrefix) {
  session.loadFile(rom());
  RomImage changed = original;
  StatValues values = valuesOf(original);
  // Every field is set to 1 while the disk gets 2 for every stat, so every stat conflicts.
  for (int i = 0; i < kStatCount; ++i) {
    session.setFieldText(i, "1");
    values[i] = 2;
  }
  encodeInto(changed, values, kRecognisedLayout);
  writeFile(rom(), changed);
  ASSERT_EQ(session.patchRom(), ActionStatus::conflict);
  const std::string& text = dialogs.messages.back().text;
  // The message must hold kMaxListedStats plus one newlines. The stats beyond the cap are summed
  // up as and N more, where N is kStatCount minus kMaxListedStats.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(kMaxListedStats) + 1)
      << text;
  EXPECT_NE(text.find("  and " + std::to_string(kStatCount - kMaxListedStats) + " more"),
            std::string::npos);

  // The reload clears the conflicts. A field text of 7 followed by 10000 x's must then give a
  // panel line cut to under 200 characters and marked with an ellipsis.
  session.loadFile(rom());
  session.setFieldText(kByteStat, "7" + std::string(10000, 'x'));
  const std::vector<std::string> panel = session.pendingLines();
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_LT(panel[0].size(), 200u) << panel[0];
  EXPECT_NE(panel[0].find("\u2026"), std::string::npos);
}

TEST_F(Session, ALoadWhileAnotherProgramHasTheFileOpenCannotReadIt) {
  session.loadFile(rom());
  // Another program reading it, sharing with other readers as a viewer would.
  const OpenResult other = systemFileIo().openFile(rom(), Access::readShared);
  ASSERT_TRUE(other.ok()) << other.message;
  // While the other handle is open the load returns readFailed and the message begins with the
  // fixed text. After the handle is closed, the same load succeeds.
  EXPECT_EQ(session.loadFile(rom()), ActionStatus::readFailed);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back().title, "Error!");
  EXPECT_EQ(dialogs.messages.back().text.rfind("Cant read file", 0), 0u)
      << dialogs.messages.back().text;
  systemFileIo().close(other.handle);
  EXPECT_EQ(session.loadFile(rom()), ActionStatus::done);
}

// The window's fixed texts, word for word, as every window shows them.
TEST(FixedTexts, EachActionSaysWhatItsWindowHasAlwaysSaid) {
  // Each case acts once in its own World. Its last message must start with the window's fixed
  // title and text.
  const struct {
    const char* name;
    std::function<ActionStatus(World&)> act;
    Message said;
  } cases[] = {
      {"patch before any load",
       [](World& t) { return t.session.patchRom(); },
       {"error", "you didnt set path to rom file, or file size of rom is 0bytes"}},
      {"load of a missing file",
       [](World& t) { return t.session.loadFile(t.file("none.nes")); },
       {"Error!", "Cant read file"}},
      {"load of an empty file",
       [](World& t) {
         writeFile(t.file("empty.nes"), {});
         return t.session.loadFile(t.file("empty.nes"));
       },
       {"Error!", "Rom file is empty (0 bytes)"}},
      {"load of another image",
       [](World& t) {
         writeFile(t.file("other.nes"), makeUnknownRom());
         return t.session.loadFile(t.file("other.nes"));
       },
       {"Error!", "Unknown ROM"}},
#ifndef __EMSCRIPTEN__  // a page's in-memory files have no locks between programs
      {"patch while another program reads the file",
       [](World& t) {
         t.session.loadFile(t.rom());
         t.session.setFieldText(kByteStat, "77");
         // The shared read handle stays open during the patch and is closed afterwards, whatever
         // the status.
         const OpenResult other = systemFileIo().openFile(t.rom(), Access::readShared);
         const ActionStatus status = t.session.patchRom();
         systemFileIo().close(other.handle);
         return status;
       },
       {"error", "cant open rom file. file is bussy or not exists"}},
#endif
      {"patch",
       [](World& t) {
         t.session.loadFile(t.rom());
         t.session.setFieldText(kByteStat, "77");
         return t.session.patchRom();
       },
       {"attention", "rom patched"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh World per case, so one case's messages never reach the next.
    World t;
    c.act(t);
    ASSERT_FALSE(t.dialogs.messages.empty());
    const Message& said = t.dialogs.messages.back();
    EXPECT_EQ(said.title, c.said.title);
    // The system's reason may follow on a line of its own.
    EXPECT_EQ(said.text.substr(0, said.text.find('\n')), c.said.text);
  }
  // With no answer queued, load() asks once and gets an empty name; only the open dialog's setup
  // is checked.
  World t;
  t.session.load();
  ASSERT_EQ(t.dialogs.asked.size(), 1u);
  const FileDialogSetup& open = t.dialogs.asked[0];
  EXPECT_EQ(open.title, "set path to Zentrax Nes rom file");
  EXPECT_EQ(open.filterName, "rom file (*.nes)");
  EXPECT_EQ(open.patterns, std::vector<std::string>{"*.nes"});
}

// POSIX only: a sparse file of 8 GiB, a name that is not UTF-8, and the POSIX shell's quoting of
// a POSIX path.
#ifndef _WIN32
TEST_F(Session, AFileFarLargerThanAnyDumpIsRefusedUnread) {
  // A successful load comes first, so the refusal must also drop the image that was held.
  session.loadFile(rom());
  // Sparse: no room on disk and no time to read, were it read.
  writeFile(file("huge.nes"), {});
  // 2 to the 33rd bytes is 8 GiB. The load is refused with the out-of-memory text and leaves
  // nothing loaded and no image held.
  std::filesystem::resize_file(file("huge.nes"), std::uintmax_t{1} << 33);
  EXPECT_EQ(session.loadFile(file("huge.nes")), ActionStatus::readFailed);
  EXPECT_EQ(dialogs.messages.back(), (Message{"Error!", "Programm cant allocate free memory"}));
  EXPECT_EQ(session.state(), State::nothingLoaded);
  EXPECT_FALSE(session.heldImage().has_value());
}

TEST_F(Session, ANameThatIsNotUtf8LoadsAndIsShownReadably) {
  // The byte 0xFF can never appear in valid UTF-8.
  const std::string name = file("r\xFFm.nes");
  writeFile(name, original);
  EXPECT_EQ(session.loadFile(name), ActionStatus::done);
  // path() keeps the name's bytes as given, while pathText() shows the bad byte as U+FFFD. The
  // patch still reaches the file by its real name.
  EXPECT_EQ(session.path(), name);
  EXPECT_EQ(session.pathText(), file("r\uFFFDm.nes"));
  session.setFieldText(kByteStat, "12");
  EXPECT_EQ(session.patchRom(), ActionStatus::done);
  EXPECT_EQ(valuesOf(readFile(name))[kByteStat], 12);
}

TEST_F(Session, TheCommandToForceAnUndoIsQuotedForAShell) {
  // The name has a space and an apostrophe, and both need quoting for a POSIX shell.
  const std::string name = file("it's a rom.nes");
  writeFile(name, original);
  session.loadFile(name);
  session.setFieldText(kByteStat, "12");
  ASSERT_EQ(session.patchRom(), ActionStatus::done);
  // The write of 13 bypasses the store. After the reload, undoing point 1 conflicts and the
  // message offers the forced command.
  writeFile(name, withValue(readFile(name), kByteStat, 13));
  session.loadFile(name);
  EXPECT_EQ(session.undoLastPatch(), ActionStatus::conflict);
  const std::string& text = dialogs.messages.back().text;
  // Inside single quotes an apostrophe is written as close quote, backslash-escaped quote, open
  // quote again.
  EXPECT_NE(
      text.find("zentrax-stats undo '" + dir.path().string() + "/it'\\''s a rom.nes' --force"),
      std::string::npos)
      << text;
}

#endif  // POSIX only

// For POSIX, a word with no special characters stays bare, the empty word becomes two single
// quotes, and $, backquotes and double quotes stay literal inside single quotes.
TEST(ShellQuoted, QuotesAWordForTheShellOfItsSystem) {
  using enum CommandShell;
  // For cmd, a space, %, &, comma, semicolon or = puts double quotes around the whole word, and
  // the empty word becomes two double quotes.
  const struct {
    CommandShell shell;
    const char* word;
    const char* quoted;
  } cases[] = {
      {posix, "plain/name.nes", "plain/name.nes"},
      {posix, "", "''"},
      {posix, "a b.nes", "'a b.nes'"},
      {posix, "it's.nes", "'it'\\''s.nes'"},
      {posix, "$HOME `x` \"y\"", "'$HOME `x` \"y\"'"},
      {cmd, "C:\\roms\\zentrax.nes", "C:\\roms\\zentrax.nes"},
      {cmd, "", "\"\""},
      {cmd, "C:\\my roms\\zentrax.nes", "\"C:\\my roms\\zentrax.nes\""},
      {cmd, "C:\\100%\\it's.nes", "\"C:\\100%\\it's.nes\""},
      {cmd, "C:\\a&b,c;d=e\\$E0.nes", "\"C:\\a&b,c;d=e\\$E0.nes\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(shellQuoted(c.word, c.shell), c.quoted);
  }
  // The hint of a refused undo uses the session's shell.
  UndoResult undo;
  // A refused undo of point 3 for a path with a space: under the cmd shell the command quotes the
  // path in double quotes.
  undo.undonePoint = 3;
  EXPECT_NE(differentFileMessage(undo, "C:\\my roms\\z.nes", cmd)
                .text.find("zentrax-stats undo \"C:\\my roms\\z.nes\" --force"),
            std::string::npos);
}

// An IPS patch that sets one stat, changes three bytes elsewhere (one in the header) and grows
// the file by two bytes.
RomImage ipsPatch(std::uint32_t statOffset, std::uint8_t value, std::size_t imageSize) {
  // Each IPS record is a three-byte big-endian offset, a two-byte length whose high byte is 0 (so
  // at most 255 bytes per record), then the bytes.
  RomImage patch{'P', 'A', 'T', 'C', 'H'};
  const auto record = [&](std::uint32_t at, std::vector<std::uint8_t> bytes) {
    patch.insert(patch.end(),
                 {static_cast<std::uint8_t>(at >> 16), static_cast<std::uint8_t>(at >> 8),
                  static_cast<std::uint8_t>(at), 0, static_cast<std::uint8_t>(bytes.size())});
    patch.insert(patch.end(), bytes.begin(), bytes.end());
  };
  // The records are the stat's byte, one header byte at 8, two bytes at 0x100, and two bytes at
  // offset imageSize, just past the end, which make the file two bytes longer.
  record(statOffset, {value});
  record(8, {0xAB});
  record(0x100, {0x01, 0x02});
  record(static_cast<std::uint32_t>(imageSize), {0xEE, 0xEE});
  patch.insert(patch.end(), {'E', 'O', 'F'});
  return patch;
}

TEST_F(Session, AnImportedPatchIsPreviewedAsPendingEditsAndWrittenOnlyByPatchRom) {
  session.loadFile(rom());
  const std::uint32_t at = statBytes(kByteStat, kRecognisedLayout)[0].offset;
  RomImage patch = ipsPatch(at, 0x42, original.size());
  // Bytes 0x100 and 0x101 must change for the count to hold.
  ASSERT_NE(original[0x100], 0x01);
  ASSERT_NE(original[0x101], 0x02);
  // The header byte must differ too, or the header count of 1 would not hold.
  ASSERT_NE(original[8], 0xAB);
  writeFile(file("sent.ips"), patch);
  dialogs.answers.push_back(file("sent.ips"));
  ASSERT_EQ(session.importStats(), ActionStatus::done);
  // 0x42 is 66 in decimal; the import fills the field and leaves the disk untouched.
  EXPECT_EQ(session.fieldText(kByteStat), "66");
  EXPECT_TRUE(sameBytes(original, onDisk()));
  const std::vector<std::string> panel = session.pendingLines();
  ASSERT_EQ(panel.size(), 3u);
  EXPECT_EQ(panel[0].rfind(statName(kByteStat) + ": file ", 0), 0u) << panel[0];
  // The other records change 5 bytes: 1 in the header, 2 at 0x100 and 2 added past the end. The
  // added bytes take the length from the image's size to two more.
  EXPECT_EQ(panel[2],
            "sent.ips (IPS) also changes 5 bytes outside the stats, 1 in the header; it changes "
            "the length from " +
                std::to_string(original.size()) + " to " + std::to_string(original.size() + 2) +
                " bytes; \"patch rom\" writes only the stats");

  ASSERT_EQ(session.patchRom(), ActionStatus::done);
  // patchRom writes only the stat: the disk equals original with that stat set to 0x42, at the
  // same length and with the same header.
  EXPECT_TRUE(sameBytes(withValue(original, kByteStat, 0x42), onDisk()));
  EXPECT_EQ(points().size(), 1u);
  EXPECT_TRUE(session.pendingLines().empty());

  // A patch for another image is refused and changes no field.
  writeFile(file("bad.bps"), {'B', 'P', 'S', '1', 0x80});
  dialogs.answers.push_back(file("bad.bps"));
  // BPS1 followed by a single byte is refused as a bad document, and the field keeps 66.
  EXPECT_EQ(session.importStats(), ActionStatus::badDocument);
  EXPECT_EQ(session.fieldText(kByteStat), "66");
}

// A UPS patch is read as the others are, and one made for another image is refused by its
// source CRC.
TEST_F(Session, AnImportedUpsPatchIsPreviewedAndOneForAnotherImageRefused) {
  session.loadFile(rom());
  writeFile(file("sent.ups"), makeUpsPatch(original, withValue(original, kByteStat, 0x42)).bytes);
  dialogs.answers.push_back(file("sent.ups"));
  ASSERT_EQ(session.importStats(), ActionStatus::done);
  EXPECT_EQ(session.fieldText(kByteStat), "66");
  EXPECT_TRUE(sameBytes(original, onDisk()));

  // other differs from original in kOtherStat, so a patch made from it carries a different source
  // CRC.
  const RomImage other = withValue(original, kOtherStat, 1);
  writeFile(file("other.ups"), makeUpsPatch(other, withValue(other, kByteStat, 7)).bytes);
  dialogs.answers.push_back(file("other.ups"));
  EXPECT_EQ(session.importStats(), ActionStatus::badDocument);
  EXPECT_EQ(session.fieldText(kByteStat), "66");
}

// POSIX only: files made with POSIX's owners and modes.
#ifndef _WIN32
// The save dialogs' targets: what may be written, and what never.
TEST_F(Session, OutputTargetsOfTheSaveDialogs) {
  session.loadFile(rom());
  session.setFieldText(kByteStat, "77");
  struct Target {
    const char* name;
    std::function<std::string(World&)> make;
    bool written;
  };
  // Only a new name may be written, plus another user's file when the test does not run as root.
  // The ROM under any name, a read-only file and a folder must not be written.
  const Target targets[] = {
      {"a new name", [](World& t) { return t.file("new.out"); }, true},
      {"the rom by its own name", [](World& t) { return t.rom(); }, false},
      {"a symlink to the rom",
       [](World& t) {
         std::filesystem::create_symlink(t.rom(), t.file("link.out"));
         return t.file("link.out");
       },
       false},
      {"a hard link to the rom",
       [](World& t) {
         std::filesystem::create_hard_link(t.rom(), t.file("hard.out"));
         return t.file("hard.out");
       },
       false},
      {"a write-protected file",
       [](World& t) {
         // Mode 0444 makes the file readable by everyone and writable by no one.
         writeFile(t.file("ro.out"), {1});
         ::chmod(t.file("ro.out").c_str(), 0444);
         return t.file("ro.out");
       },
       false},
      {"another user's file",
       [](World& t) {
         writeFile(t.file("theirs.out"), {1});
         ::chmod(t.file("theirs.out").c_str(), 0666);
         // Only root may give a file away; as anyone else the file is one's own.
         if (::geteuid() == 0 && ::chown(t.file("theirs.out").c_str(), 65534, 65534) != 0) {
           ADD_FAILURE() << "chown";
         }
         return t.file("theirs.out");
       },
       ::geteuid() != 0},
      {"a folder",
       [](World& t) {
         std::filesystem::create_directory(t.file("folder.out"));
         return t.file("folder.out");
       },
       false},
  };
  for (const Act act : {savePatch, exportStats}) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(nameOf(act)) + " to " + target.name);
      const std::string path = target.make(*this);
      const RomImage romBefore = onDisk();
      std::optional<RomImage> before;
      // Bytes are taken only from a regular file; a folder has none to compare.
      if (std::filesystem::is_regular_file(path)) before = readFile(path);
      struct ::stat infoBefore {};
      ::stat(path.c_str(), &infoBefore);
      dialogs.answers.push_back(path);
      const ActionStatus status = act == savePatch ? session.savePatch() : session.exportStats();
      // Every refused target must leave the ROM unchanged, and an existing file with its bytes,
      // owner and mode intact.
      EXPECT_EQ(status == ActionStatus::done, target.written);
      EXPECT_TRUE(sameBytes(romBefore, onDisk()));
      struct ::stat infoAfter {};
      ::stat(path.c_str(), &infoAfter);
      if (!target.written && before) {
        EXPECT_TRUE(sameBytes(*before, readFile(path)));
      }
      if (before) {
        // An existing output keeps its owner and mode.
        EXPECT_EQ(infoAfter.st_uid, infoBefore.st_uid);
        EXPECT_EQ(infoAfter.st_mode, infoBefore.st_mode);
      }
      std::error_code ignored;
      // Each target is removed after use so the next one starts from the same folder, and the ROM
      // path itself is kept. Removing a link removes only the link, not the ROM it names.
      if (path != rom()) std::filesystem::remove(path, ignored);
    }
  }
  // The rom moved away: its new name is guarded by what the file is, not by what it is called.
  std::filesystem::rename(rom(), file("moved.nes"));
  dialogs.answers.push_back(file("moved.nes"));
  // Exporting onto the ROM's new name fails with outputFailed and leaves its bytes as they were.
  EXPECT_EQ(session.exportStats(), ActionStatus::outputFailed);
  EXPECT_TRUE(sameBytes(original, readFile(file("moved.nes"))));
}

#endif  // POSIX only

TEST_F(Session, StepsStayWithinTheStatsRange) {
  // abc, not a number, steps up to 1. 300 steps down to 254, one below the byte maximum of 255,
  // not to 299. 65535 plus 10 stays at 65535. $10 reads as hex 16, so plus 1 gives 17.
  EXPECT_EQ(stepFieldText("abc", kByteStat, 1), "1");
  EXPECT_EQ(stepFieldText("300", kByteStat, -1), "254");
  EXPECT_EQ(stepFieldText("65535", kWordStat, 10), "65535");
  EXPECT_EQ(stepFieldText("$10", kWordStat, 1), "17");
}

// Another seam than the system's (a port's, a test's): its state folder is where the points go,
// and the list shows what undo then finds.
class SeamOfItsOwn final : public ForwardingFileIo {
 public:
  explicit SeamOfItsOwn(std::string state)
      : ForwardingFileIo(systemFileIo()), state_(std::move(state)) {}
  std::string stateFolder() override { return state_; }

 private:
  std::string state_;
};

TEST(SessionSeam, TheRestorePointListComesThroughTheSeamTheSessionWasGiven) {
  TempDir dir;
  const std::string rom = dir.file("zentrax.nes").string();
  writeFile(rom, makeRom());
  SeamOfItsOwn io(dir.file("seam state").string());
  RecordingDialogs dialogs;
  // No restore-point store is given, so the points go to the seam's state folder.
  EditorSession session{dialogs, {dir.file("program/").string(), std::nullopt}, io};
  session.loadFile(rom);
  // Before any patch, the list holds one line saying that each patch records a point before it
  // writes.
  EXPECT_EQ(session.historyLines(),
            std::vector<std::string>{"none yet: each patch records one before it writes"});
  session.setFieldText(kByteStat, "77");
  ASSERT_EQ(session.patchRom(), ActionStatus::done);
  ASSERT_FALSE(session.historyLines().empty());
  EXPECT_EQ(session.historyLines()[0].rfind("point 1  ", 0), 0u) << session.historyLines()[0];
  ASSERT_EQ(session.undoLastPatch(), ActionStatus::done);
  EXPECT_TRUE(sameBytes(makeRom(), readFile(rom)));
  // The folder the seam names must exist after the patch and the undo.
  EXPECT_TRUE(std::filesystem::exists(dir.file("seam state")));
}

}  // namespace
}  // namespace zentrax::editor
