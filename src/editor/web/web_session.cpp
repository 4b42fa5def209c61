// The page's way into the editor: one EditorSession, driven through a few C functions that
// page.js calls. Every action runs to its end here; the messages it shows are kept in order and
// handed to the page with the rest of the view (zx_view), which the page draws after each call.
// The file dialogs are the page's: it picks a file (or a name) first, writes the file into the
// in-memory file system, and gives its path with the action.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "editor/session/controls.h"
#include "editor/session/editor_session.h"
#include "io/locked_file.h"
#include "io/web/web_file_io.h"
#include "patch/digests.h"
#include "stats/stat_layout.h"

namespace zentrax::editor {
namespace {

class PageDialogs final : public EditorDialogs {
 public:
  // The name the next file dialog answers with; empty: cancelled.
  FileName answer;
  std::vector<Message> messages;

  FileName askFileName(const FileDialogSetup& /*setup*/) override {
    FileName chosen = std::move(answer);
    answer.clear();
    return chosen;
  }
  void showMessage(const Message& message) override { messages.push_back(message); }
};

class PageObserver final : public SessionObserver {
 public:
  bool patching = false;
  void changed(unsigned /*parts*/) override {}
  void patchRunning(bool running) override { patching = running; }
};

struct Page {
  PageDialogs dialogs;
  PageObserver observer;
  EditorSession session{dialogs, SessionOptions{}, systemFileIo()};
  std::string reply;  // what the last call that returns text returned

  Page() { session.setObserver(&observer); }
};

Page& page() {
  static Page instance;
  return instance;
}

const char* statusName(ActionStatus status) {
  switch (status) {
    case ActionStatus::done:
      return "done";
    case ActionStatus::cancelled:
      return "cancelled";
    case ActionStatus::noPath:
      return "noPath";
    case ActionStatus::nothingLoaded:
      return "nothingLoaded";
    case ActionStatus::fileChanged:
      return "fileChanged";
    case ActionStatus::notRecognised:
      return "notRecognised";
    case ActionStatus::conflict:
      return "conflict";
    case ActionStatus::nothingToDo:
      return "nothingToDo";
    case ActionStatus::readFailed:
      return "readFailed";
    case ActionStatus::writeFailed:
      return "writeFailed";
    case ActionStatus::outputRefused:
      return "outputRefused";
    case ActionStatus::outputFailed:
      return "outputFailed";
    case ActionStatus::badDocument:
      return "badDocument";
  }
  return "unknown";
}

const char* stateName(SessionState state) {
  switch (state) {
    case SessionState::nothingLoaded:
      return "nothingLoaded";
    case SessionState::unknown:
      return "unknown";
    case SessionState::loaded:
      return "loaded";
  }
  return "unknown";
}

const char* markName(FieldMark mark) {
  switch (mark) {
    case FieldMark::none:
      return "none";
    case FieldMark::edited:
      return "edited";
    case FieldMark::warning:
      return "warning";
    case FieldMark::conflict:
      return "conflict";
  }
  return "none";
}

const char* kindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::label:
      return "label";
    case ControlKind::pathField:
      return "pathField";
    case ControlKind::button:
      return "button";
    case ControlKind::valueField:
      return "valueField";
    case ControlKind::panel:
      return "panel";
  }
  return "label";
}

const char* reply(std::string text) {
  page().reply = std::move(text);
  return page().reply.c_str();
}

const char* finished(ActionStatus status) {
  return statusName(status);
}

}  // namespace
}  // namespace zentrax::editor

using namespace zentrax;
using namespace zentrax::editor;

extern "C" {

// The window's controls, as data: id, kind, place, size, text, accessible name and description,
// the label that names it, and for a value field its stat.
EMSCRIPTEN_KEEPALIVE const char* zx_controls() {
  nlohmann::json controls = nlohmann::json::array();
  for (const ControlDef& control : controlTable()) {
    nlohmann::json entry = {
        {"id", control.id},
        {"kind", kindName(control.kind)},
        {"x", control.x},
        {"y", control.y},
        {"w", control.w},
        {"h", control.h},
        {"text", std::string(control.text)},
        {"name", accessibleName(control.id)},
        {"description", accessibleDescription(control.id)},
        {"labelFor", labelFor(control.id)},
        {"stat", statSlotIndex(control.id)},
    };
    controls.push_back(std::move(entry));
  }
  nlohmann::json window = {{"title", std::string(kWindowTitle)},
                           {"width", kWindowWidth},
                           {"height", kWindowHeight},
                           {"controls", std::move(controls)}};
  return reply(window.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Everything the page shows, and the messages the last actions showed (taken: each is handed
// over once).
EMSCRIPTEN_KEEPALIVE const char* zx_view() {
  Page& p = page();
  const EditorSession& session = p.session;
  nlohmann::json fields = nlohmann::json::array();
  for (int stat = 0; stat < kStatCount; ++stat) {
    const FieldView view = session.field(stat);
    fields.push_back({{"text", view.text}, {"mark", markName(view.mark)}, {"tip", view.toolTip}});
  }
  nlohmann::json messages = nlohmann::json::array();
  for (const Message& message : p.dialogs.messages) {
    messages.push_back({{"title", message.title}, {"text", message.text}});
  }
  p.dialogs.messages.clear();
  nlohmann::json view = {
      {"state", stateName(session.state())}, {"path", session.pathText()},
      {"loadedPath", session.loadedPath()},  {"fields", std::move(fields)},
      {"pending", session.pendingLines()},   {"history", session.historyLines()},
      {"messages", std::move(messages)},
  };
  return reply(view.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The file at path (written by the page) is the file the page knows by key.
EMSCRIPTEN_KEEPALIVE int zx_name_file(const char* path, const char* key) {
  return static_cast<WebFileIo&>(systemFileIo()).nameFile(path, key).ok() ? 1 : 0;
}

// The name a key's file's journals start with in the state folder (NAME.journal and
// NAME.1.journal): the page brings exactly these in and out of its private storage.
EMSCRIPTEN_KEEPALIVE const char* zx_journal_name(const char* key) {
  return reply(pageJournalName(key));
}

EMSCRIPTEN_KEEPALIVE const char* zx_load(const char* path) {
  return finished(page().session.loadFile(path));
}

EMSCRIPTEN_KEEPALIVE const char* zx_patch() {
  return finished(page().session.patchRom());
}

EMSCRIPTEN_KEEPALIVE const char* zx_undo() {
  return finished(page().session.undoLastPatch());
}

// The actions that ask for a file name take it here; an empty one is a cancel.
EMSCRIPTEN_KEEPALIVE const char* zx_save_patch(const char* path) {
  page().dialogs.answer = path;
  return finished(page().session.savePatch());
}

EMSCRIPTEN_KEEPALIVE const char* zx_export(const char* path) {
  page().dialogs.answer = path;
  return finished(page().session.exportStats());
}

EMSCRIPTEN_KEEPALIVE const char* zx_import(const char* path) {
  page().dialogs.answer = path;
  return finished(page().session.importStats());
}

EMSCRIPTEN_KEEPALIVE void zx_set_field(int stat, const char* text) {
  if (stat < 0 || stat >= kStatCount) return;
  page().session.setFieldText(stat, text);
}

// The text a field shows after steps arrow steps from text.
EMSCRIPTEN_KEEPALIVE const char* zx_step(int stat, const char* text, int steps) {
  if (stat < 0 || stat >= kStatCount) return reply(text);
  return reply(stepFieldText(text, stat, steps));
}

// CRC-32, MD5 and SHA-1 of the loaded file as it was read, for checking a dump against a list.
EMSCRIPTEN_KEEPALIVE const char* zx_digests() {
  const auto& image = page().session.heldImage();
  if (!image) return reply("{}");
  const Digests digests = digestsOf(*image);
  return reply(
      nlohmann::json{{"crc32", digests.crc32}, {"md5", digests.md5}, {"sha1", digests.sha1}}
          .dump());
}

// The fingerprint that names a file the page has no handle for (see pageFileFingerprint);
// empty when the file cannot be read.
EMSCRIPTEN_KEEPALIVE const char* zx_fingerprint(const char* path) {
  RomImage image;
  if (!readWholeFile(path, image, systemFileIo(), kMaxRomFileSize).ok()) return reply("");
  return reply(pageFileFingerprint(image));
}

}  // extern "C"
