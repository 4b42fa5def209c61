// The editor's "patch rom" through its session alone, with no toolkit: the same subject on Linux
// and under Wine.
#include <memory>

#include "editor/session/editor_session.h"
#include "editor/session/session_messages.h"
#include "patch_subject.h"
#include "rom_fixture.h"
#include "stats/field_text.h"

namespace zentrax::test {
namespace {

struct Typed {
  int stat;
  const char* text;
};

// Typed texts of every kind, in every written table.
const Typed kTyped[] = {
    {statIndex(StatGroup::baseTopSpeed, 0), "1"},  {statIndex(StatGroup::motorAccel, 2), "$1234"},
    {statIndex(StatGroup::tiresNormal, 1), "513"}, {statIndex(StatGroup::topSpeed, 11), "300"},
    {statIndex(StatGroup::topSpeed, 18), "abc"},   {statIndex(StatGroup::aiAccel, 20), "-1"},
};

class Dialogs final : public editor::EditorDialogs {
 public:
  editor::FileName answer;
  std::vector<editor::Message> messages;
  editor::FileName askFileName(const editor::FileDialogSetup&) override { return answer; }
  void showMessage(const editor::Message& message) override { messages.push_back(message); }
};

struct SessionUnderTest {
  // The load's calls go to the system, the patch's to the io under test.
  ForwardingFileIo io{systemFileIo()};
  Dialogs dialogs;
  std::unique_ptr<editor::EditorSession> session;
  std::vector<std::string> textsAfterPatch;

  std::vector<std::string> fieldTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < kStatCount; ++i) texts.push_back(session->fieldText(i));
    return texts;
  }
};

}  // namespace

PatchSubject sessionPatchSubject() {
  auto under = std::make_shared<SessionUnderTest>();
  return {
      .name = "session_patch_rom",
      .expected =
          [](const RomImage& original) {
            StatValues values = decode(original, kRecognisedLayout);
            for (const Typed& typed : kTyped) {
              values[typed.stat] = FieldText::parse(std::string_view(typed.text));
            }
            RomImage image = original;
            encodeInto(image, values, kRecognisedLayout);
            return image;
          },
      .patch =
          [under](const std::string& path, FileIo& io) {
            // The restore points go where the sweep's environment says, as in the editor.
            under->session = std::make_unique<editor::EditorSession>(
                under->dialogs, editor::SessionOptions{}, under->io);
            under->io.forwardTo(systemFileIo());
            under->session->loadFile(path);
            for (const Typed& typed : kTyped) under->session->setFieldText(typed.stat, typed.text);
            const std::vector<std::string> typed = under->fieldTexts();
            under->dialogs.messages.clear();
            under->io.forwardTo(io);
            const editor::ActionStatus status = under->session->patchRom();
            under->io.forwardTo(systemFileIo());
            const std::vector<editor::Message>& messages = under->dialogs.messages;
            const editor::Message patched{"attention", "rom patched"};
            const bool done = status == editor::ActionStatus::done;
            EXPECT_EQ(done, !messages.empty() && messages[0] == patched);
            // The fields show the values written, or the texts typed when nothing went through.
            under->textsAfterPatch = typed;
            if (done) {
              const StatValues written = decode(readFile(path), kRecognisedLayout);
              for (int i = 0; i < kStatCount; ++i) {
                under->textsAfterPatch[static_cast<std::size_t>(i)] = FieldText::format(written[i]);
              }
            }
            // The list of restore points is read through the same io after the patch: a failure
            // there is shown in the list itself.
            bool listShown = true;
            for (const std::string& line : under->session->historyLines()) {
              if (line.find("cannot be read") != std::string::npos) listShown = false;
            }
            return done && messages.size() == 1u && listShown;
          },
      .stateKept = [under]() -> ::testing::AssertionResult {
        if (under->fieldTexts() != under->textsAfterPatch) {
          return ::testing::AssertionFailure()
                 << "the value fields show neither their texts nor the values written";
        }
        return ::testing::AssertionSuccess();
      },
  };
}

}  // namespace zentrax::test
