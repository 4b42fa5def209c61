// The Windows editor's entry: one window of the system's own controls over the editor session,
// then the window's message loop until it is closed.
// clang-format off
#include <windows.h>
// clang-format on
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editor/session/editor_command_line.h"
#include "editor/session/editor_session.h"
#include "editor/win32/dialogs.h"
#include "editor/win32/editor_window.h"
#include "io/windows/wide_text.h"
#include "version.h"

#define ZENTRAX_WIDEN2(text) L##text
#define ZENTRAX_WIDEN(text) ZENTRAX_WIDEN2(text)
#define ZENTRAX_VERSION_WIDE ZENTRAX_WIDEN(ZENTRAX_VERSION_STRING)

namespace {

using zentrax::utf8FromWide;

// A window program has no console of its own: usage goes to the console it was started from, if
// any, or to a standard error that was redirected.
void tellConsole(std::wstring_view text) {
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) return;
    out = GetStdHandle(STD_ERROR_HANDLE);
  }
  DWORD written = 0;
  if (WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ==
      FALSE) {
    const std::string utf8 = utf8FromWide(text);
    WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

// Text for a console: each line ends in CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The full path of the program's own folder, with its trailing separator.
std::wstring programFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A path given on the command line, made absolute as the open dialog would give it.
std::wstring fullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), length, full.data(), nullptr));
  return full;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view argument = arguments[i];
    // Windows' own way of asking for help, before "--".
    const bool ended = std::find(args.begin(), args.end(), "--") != args.end();
    args.push_back(!ended && argument == L"/?" ? std::string("--help") : utf8FromWide(argument));
  }
  LocalFree(arguments);
  using zentrax::editor::EditorRequest;
  const EditorRequest request = zentrax::editor::parseEditorArguments(args);
  switch (request.kind) {
    case EditorRequest::Kind::help:
      tellConsole(zentrax::wideFromUtf8(crlf(zentrax::editor::editorHelp())));
      return 0;
    case EditorRequest::Kind::version:
      tellConsole(L"zentrax-editor " ZENTRAX_VERSION_WIDE L"\r\n");
      return 0;
    case EditorRequest::Kind::usage:
      tellConsole(zentrax::wideFromUtf8(std::string(zentrax::editor::kEditorProgram) + ": " +
                                        request.problem + "\r\n"));
      return 2;
    case EditorRequest::Kind::run:
      break;
  }

  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The file dialogs and the accessibility properties are COM objects of this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  {
    zentrax::win32::Dialogs dialogs;
    zentrax::editor::SessionOptions options;
    options.programFolder = utf8FromWide(programFolder());
    // The commands the messages suggest are typed into cmd here.
    options.shell = zentrax::editor::CommandShell::cmd;
    zentrax::win32::EditorWindow window(dialogs, std::move(options), zentrax::systemFileIo());
    // A window that cannot be made ends the program silently.
    if (window.create(instance)) {
      dialogs.setOwner(window.handle());
      window.show(showCommand);
      if (request.file) {
        window.loadFile(utf8FromWide(fullPath(zentrax::wideFromUtf8(*request.file))));
      }
      window.run();
    }
  }

  if (SUCCEEDED(com)) CoUninitialize();
  // Closing the window is the only way out, and it asks nothing.
  return 0;
}
