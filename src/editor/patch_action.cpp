#include "editor/patch_action.h"

#include <QFile>

#include "editor/controls.h"
#include "editor/rom_messages.h"
#include "io/rom_stats.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

// A path that names a regular file holding at least one byte.
bool namesNonEmptyFile(const QString& path, FileIo& io) {
  if (path.isEmpty()) return false;
  struct ::stat info {};
  const QByteArray name = QFile::encodeName(path);
  if (retryInterrupted([&] { return io.stat(name.constData(), &info); }) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_size > 0;
}

void show(EditorDialogs& dialogs, const EditorMessage& message) {
  dialogs.message(message.title, message.text);
}

}  // namespace

StatValues fieldValues(const EditorView& view) {
  StatValues values{};
  for (int i = 0; i < kStatCount; ++i) {
    values[i] = FieldText::parse(view.text(kStatSlots[i].id).toStdU16String());
  }
  return values;
}

void runPatchAction(const EditorContext& context) {
  EditorView& view = context.view;
  const QString path = view.text(kPathField);
  if (!namesNonEmptyFile(path, context.io)) {
    show(context.dialogs, noPathMessage());
    return;
  }
  // With any other file the layout would point at bytes that are not its tables.
  if (path != context.state.recognisedPath) {
    show(context.dialogs, notLoadedMessage());
    return;
  }

  // Disabling the focused button would pass the focus on; it comes back afterwards.
  const bool buttonHadFocus = view.controlHasFocus(kPatchButton);
  view.setButtonEnabled(kPatchButton, false);
  const FileResult patched =
      patchRom(QFile::encodeName(path).toStdString(), fieldValues(view), kAllStats, context.io);
  show(context.dialogs, patchMessage(patched));
  view.setButtonEnabled(kPatchButton, true);
  if (buttonHadFocus) view.focusControl(kPatchButton);
}

}  // namespace zentrax::editor
