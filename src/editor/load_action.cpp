#include "editor/load_action.h"

#include <QCoreApplication>
#include <QFile>

#include "editor/controls.h"
#include "editor/rom_messages.h"
#include "io/locked_file.h"
#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

void show(EditorDialogs& dialogs, const EditorMessage& message) {
  dialogs.message(message.title, message.text);
}

// Numbers read from a file that is not the recognised image would pass for its stats.
void clearValueFields(EditorState& state, EditorView& view) {
  for (const StatSlot& slot : kStatSlots) view.setText(slot.id, QString());
  state.loaded.reset();
}

}  // namespace

QString programFolder() {
  return QCoreApplication::applicationDirPath() + u'/';
}

void fillValueFields(EditorState& state, EditorView& view) {
  if (!state.image) return;
  const StatValues values = decode(*state.image, state.layout);
  // Noted first, so that the fields compare with these values as they are set.
  state.loaded = values;
  for (int i = 0; i < kStatCount; ++i) {
    view.setText(kStatSlots[i].id, QString::fromStdString(FieldText::format(values[i])));
  }
}

void runLoadAction(const EditorContext& context) {
  QString current = context.view.text(kPathField);
  if (current.isEmpty()) current = programFolder();
  const DialogStart start = dialogStart(current);
  const QString chosen = context.dialogs.openRomPath(QString::fromUtf8(kOpenDialogTitle), start.dir,
                                                     start.name, QString::fromUtf8(kRomFilter));
  if (chosen.isEmpty()) return;
  loadRomFile(context, chosen);
}

namespace {

void loadInto(const EditorContext& context, const QString& path) {
  EditorView& view = context.view;
  EditorState& state = context.state;
  // The field names the chosen file whatever happens next.
  view.setText(kPathField, path);
  state.recognisedPath.clear();
  state.conflicts.clear();

  RomImage image;
  const FileResult read = readWholeFile(QFile::encodeName(path).toStdString(), image, context.io);
  switch (read.status) {
    case FileStatus::ok:
      state.image = std::move(image);
      break;
    case FileStatus::empty:
      // The image held before stays and is shown again.
      show(context.dialogs, loadMessage(read));
      break;
    case FileStatus::tooLarge:
    case FileStatus::outOfMemory:
      state.image.reset();
      show(context.dialogs, loadMessage(read));
      view.pendingChanged();
      return;
    default:
      show(context.dialogs, loadMessage(read));
      view.pendingChanged();
      return;
  }
  if (!state.image) {
    view.pendingChanged();
    return;
  }

  if (const std::optional<StatLayout> layout = identify(*state.image)) {
    state.layout = *layout;
    if (state.image->size() < statsEnd(*layout)) {
      // The signature is there but the tables would run past the end of the file.
      show(context.dialogs, loadMessage({FileStatus::tooShort}));
      clearValueFields(state, view);
    } else {
      if (read.ok()) state.recognisedPath = path;
      fillValueFields(state, view);
    }
  } else {
    show(context.dialogs, loadMessage({FileStatus::notRecognised}));
    clearValueFields(state, view);
  }
  view.pendingChanged();
}

}  // namespace

void loadRomFile(const EditorContext& context, const QString& path) {
  loadInto(context, path);
  // Another file, or the same one written by another program since.
  context.view.historyChanged();
}

}  // namespace zentrax::editor
