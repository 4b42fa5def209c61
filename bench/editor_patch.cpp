// One load and one patch of ROM through the editor's own actions, for counting the system calls
// the patch makes on the file: the access() of the marker path tells where the patch starts.
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <utility>

#include "editor/qt/dialogs.h"
#include "editor/qt/editor_window.h"
#include "editor/session/controls.h"

namespace {

class AnswerDialogs final : public zentrax::editor::EditorDialogs {
 public:
  explicit AnswerDialogs(std::string path) : path_(std::move(path)) {}
  zentrax::editor::FileName askFileName(const zentrax::editor::FileDialogSetup&) override {
    return path_;
  }
  void showMessage(const zentrax::editor::Message& message) override {
    std::printf("%s: %s\n", message.title.c_str(), message.text.c_str());
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ROM MARKER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  AnswerDialogs dialogs(argv[1]);
  zentrax::editor::EditorWindow window(dialogs, zentrax::systemFileIo());
  using zentrax::editor::kPatchButton;
  using zentrax::editor::kViewButton;
  static_cast<QPushButton*>(window.control(kViewButton))->click();
  // Every stat edited, so that the patch writes all of them: the most it ever writes.
  for (int i = 0; i < zentrax::kStatCount; ++i) {
    const zentrax::editor::ControlId id = zentrax::editor::kStatSlots[i].id;
    const std::uint32_t value = window.text(id).toUInt();
    window.setText(id, QString::number(value == zentrax::slotMax(i) ? 0 : value + 1));
  }
  ::access(argv[2], F_OK);
  static_cast<QPushButton*>(window.control(kPatchButton))->click();
  return 0;
}
