#include "editor/load_action.h"

#include <QCoreApplication>
#include <QFile>

#include "editor/controls.h"
#include "editor/rom_messages.h"
#include "io/locked_file.h"
#include "stats/field_text.h"

namespace zentrax::editor {

QString programFolder() {
  return QCoreApplication::applicationDirPath() + u'/';
}

void fillValueFields(const EditorState& state, EditorView& view) {
  if (!state.image) return;
  const StatValues values = decode(*state.image, state.layout);
  for (int i = 0; i < kStatCount; ++i) {
    view.setText(kStatSlots[i].id, QString::fromStdString(FieldText::format(values[i])));
  }
}

void runLoadAction(const EditorContext& context) {
  EditorView& view = context.view;
  EditorState& state = context.state;
  QString current = view.text(kPathField);
  if (current.isEmpty()) current = programFolder();
  const DialogStart start = dialogStart(current);
  const QString chosen = context.dialogs.openRomPath(QString::fromUtf8(kOpenDialogTitle), start.dir,
                                                     start.name, QString::fromUtf8(kRomFilter));
  if (chosen.isEmpty()) return;

  // The field names the chosen file whatever happens next.
  view.setText(kPathField, chosen);
  state.recognisedPath.clear();

  RomImage image;
  const FileResult read = readWholeFile(QFile::encodeName(chosen).toStdString(), image, context.io);
  switch (read.status) {
    case FileStatus::ok:
      state.image = std::move(image);
      break;
    case FileStatus::empty:
      // The image held before stays and is shown again.
      context.dialogs.message(loadMessage(read).title, loadMessage(read).text);
      break;
    case FileStatus::tooLarge:
    case FileStatus::outOfMemory:
      state.image.reset();
      context.dialogs.message(loadMessage(read).title, loadMessage(read).text);
      return;
    default:
      context.dialogs.message(loadMessage(read).title, loadMessage(read).text);
      return;
  }
  if (!state.image) return;

  if (const std::optional<StatLayout> layout = identify(*state.image)) {
    state.layout = *layout;
    if (read.ok()) state.recognisedPath = chosen;
  } else {
    const EditorMessage unknown = loadMessage({FileStatus::notRecognised, 0});
    context.dialogs.message(unknown.title, unknown.text);
  }
  fillValueFields(state, view);
}

}  // namespace zentrax::editor
