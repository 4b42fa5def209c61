#include <QPushButton>
#include <QTest>
#include <memory>

#include "editor/qt/editor_window.h"
#include "editor/session/controls.h"
#include "patch_subject.h"
#include "rom_fixture.h"
#include "scripted_dialogs.h"
#include "stats/field_text.h"

namespace zentrax::test {
namespace {

using editor::ControlId;
using editor::kStatSlots;
using editor::StatSlot;

struct Edit {
  ControlId id;
  const char* text;
};

// Typed texts of every kind, in every written table, the yellow AI rare row included.
constexpr Edit kEdits[] = {
    {56, "1"}, {59, "$1234"}, {65, "513"}, {71, "%1010"}, {93, "300"}, {100, "abc"}, {123, "-1"},
};

struct EditorUnderTest {
  // Sends the calls of the load to the system and only those of the patch to the io under test,
  // so that the sweep fails the patch's calls and not the load's.
  ForwardingFileIo io{systemFileIo()};
  editor::test::ScriptedDialogs dialogs;
  std::unique_ptr<editor::EditorWindow> window;
  std::vector<QString> textsBeforePatch;
  // What the fields show after the last patch: the texts typed when it failed, the values
  // written when it went through.
  std::vector<QString> textsAfterPatch;

  editor::EditorWindow& ensureWindow() {
    if (!window) window = std::make_unique<editor::EditorWindow>(dialogs, io);
    return *window;
  }
  std::vector<QString> fieldTexts() const {
    std::vector<QString> texts;
    for (const StatSlot& slot : kStatSlots) texts.push_back(window->text(slot.id));
    return texts;
  }
};

StatValues editedValues(const RomImage& original) {
  StatValues values = decode(original, kRecognisedLayout);
  for (const Edit& edit : kEdits) {
    values[editor::statSlotIndex(edit.id)] = FieldText::parse(std::string_view(edit.text));
  }
  return values;
}

}  // namespace

PatchSubject editorPatchSubject() {
  auto editor = std::make_shared<EditorUnderTest>();
  return {
      .name = "editor_patch_rom",
      .expected =
          [editor](const RomImage& original) {
            // Built before the sweep counts open descriptors: the first window of the process
            // opens the fonts, and they stay open.
            editor->ensureWindow();
            RomImage image = original;
            encodeInto(image, editedValues(original), kRecognisedLayout);
            return image;
          },
      .patch =
          [editor](const std::string& path, FileIo& io) {
            editor::EditorWindow& window = editor->ensureWindow();
            editor->io.forwardTo(systemFileIo());
            editor->dialogs.answers.push_back(QString::fromStdString(path));
            QTest::mouseClick(window.control(editor::kViewButton), Qt::LeftButton);
            for (const Edit& edit : kEdits) window.setText(edit.id, QString::fromUtf8(edit.text));
            editor->textsBeforePatch = editor->fieldTexts();

            const StatValues was = decode(readFile(path), kRecognisedLayout);
            editor->dialogs.messages.clear();
            editor->io.forwardTo(io);
            QTest::mouseClick(window.control(editor::kPatchButton), Qt::LeftButton);
            editor->io.forwardTo(systemFileIo());
            const std::vector<editor::test::Message>& messages = editor->dialogs.messages;
            const editor::test::Message patched{"attention", "rom patched"};
            // Every patch ends in one message; the stats written but the restore point left
            // interrupted adds a second, which tells the user that not all went well.
            EXPECT_TRUE(messages.size() == 1u || (messages.size() == 2u && messages[0] == patched))
                << ::testing::PrintToString(messages);
            const bool done = !messages.empty() && messages[0] == patched;
            editor->textsAfterPatch = editor->textsBeforePatch;
            if (done) {
              const StatValues written = decode(readFile(path), kRecognisedLayout);
              for (int i = 0; i < kStatCount; ++i) {
                editor->textsAfterPatch[static_cast<std::size_t>(i)] =
                    QString::fromStdString(FieldText::format(written[i]));
              }
            }
            // The list of restore points is read through the same io after the patch: a failure
            // there is shown in the list itself.
            const bool listShown = !window.historyShown().join(u'\n').contains("cannot be read");
            if (messages.empty() || done) return messages.size() == 1u && listShown;
            // Back as it was, or every stat that differs now is named with what it holds.
            const QString& told = messages[0].text;
            const StatValues now = decode(readFile(path), kRecognisedLayout);
            for (int i = 0; i < kStatCount; ++i) {
              if (was[i] == now[i]) continue;
              const QString named = QStringLiteral("\n  %1: %2\n")
                                        .arg(QString::fromStdString(statName(i)))
                                        .arg(now[i]);
              EXPECT_TRUE((told + u'\n').contains(named))
                  << statName(i) << " changed to " << now[i]
                  << " and is not named: " << told.toStdString();
            }
            return false;
          },
      .stateKept = [editor]() -> ::testing::AssertionResult {
        if (editor->fieldTexts() != editor->textsAfterPatch) {
          return ::testing::AssertionFailure()
                 << "the value fields show neither their texts nor the values written";
        }
        if (!editor->window->control(editor::kPatchButton)->isEnabled()) {
          return ::testing::AssertionFailure() << "the patch button stayed disabled";
        }
        return ::testing::AssertionSuccess();
      },
  };
}

}  // namespace zentrax::test
