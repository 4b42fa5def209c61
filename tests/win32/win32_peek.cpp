// Looks into the running Windows editor from outside, for the driver test: the texts and states of
// its controls, the focused control, and what an open dialog or message box shows.
// Prints one JSON object on standard output; exits 1 when there is nothing to look at.
//
//   win32_peek window    the editor's window: {"title", "client": [w, h], "focus", "controls"}
//   win32_peek dialog    the open dialog or message box: {"title", "text", "controls"}
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string quoted(std::wstring_view wide) {
  std::string out = "\"";
  for (const char c : utf8(wide)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Asked of the control itself: GetWindowText does not ask another process's controls.
std::wstring windowText(HWND window) {
  const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::wstring className(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

void print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

int describeWindow(HWND editor) {
  RECT client{};
  GetClientRect(editor, &client);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  GetGUIThreadInfo(GetWindowThreadProcessId(editor, nullptr), &thread);
  // Built by appending: GCC 12 warns wrongly (-Wrestrict) of a literal + std::string here.
  std::string out = "{\"title\": ";
  out += quoted(windowText(editor));
  out += ", \"client\": [";
  out += std::to_string(client.right);
  out += ", ";
  out += std::to_string(client.bottom);
  out += "], \"focus\": ";
  out += thread.hwndFocus != nullptr && thread.hwndFocus != editor
             ? std::to_string(GetDlgCtrlID(thread.hwndFocus))
             : std::string("null");
  out += ", \"controls\": {";
  bool first = true;
  for (HWND child = GetWindow(editor, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id == 0) continue;
    if (!first) out += ", ";
    first = false;
    out += "\"";
    out += std::to_string(id);
    out += "\": {\"class\": ";
    out += quoted(className(child));
    out += ", \"text\": ";
    out += quoted(windowText(child));
    out += ", \"enabled\": ";
    out += IsWindowEnabled(child) ? "true" : "false";
    // Where it stands in the window's client area, and for a text box where each character of
    // its text stands in the box's own client area, which shows x from 0 to its width.
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&place), 2);
    out += ", \"rect\": [" + std::to_string(place.left) + ", " + std::to_string(place.top) + ", " +
           std::to_string(place.right - place.left) + ", " +
           std::to_string(place.bottom - place.top) + "]";
    if (className(child) == L"Edit" && (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) == 0) {
      RECT inside{};
      GetClientRect(child, &inside);
      out += ", \"width\": " + std::to_string(inside.right) + ", \"chars\": [";
      const auto length = SendMessageW(child, WM_GETTEXTLENGTH, 0, 0);
      for (LRESULT i = 0; i < length; ++i) {
        const auto at = SendMessageW(child, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        if (i > 0) out += ", ";
        out += std::to_string(static_cast<short>(LOWORD(at)));
      }
      out += "]";
    }
    out += "}";
  }
  out += "}}\n";
  print(out);
  return 0;
}

struct Search {
  DWORD process;
  HWND found;
};

// The open dialog or message box of the editor's process: its title, the text of its static
// controls, and the class and text of every control in it.
int describeDialog(HWND editor) {
  Search search{0, nullptr};
  GetWindowThreadProcessId(editor, &search.process);
  EnumWindows(
      [](HWND window, LPARAM state) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(state);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == wanted.process && IsWindowVisible(window) &&
            className(window) == L"#32770") {
          wanted.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return 1;
  std::vector<HWND> children;
  EnumChildWindows(
      search.found,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  // A message box's text is its static control that holds text (the icon's holds none).
  std::wstring text;
  std::string controls;
  for (HWND child : children) {
    const std::wstring type = className(child);
    if (type == L"Static" && GetParent(child) == search.found) text += windowText(child);
    if (!controls.empty()) controls += ", ";
    controls += "[";
    controls += quoted(type);
    controls += ", ";
    controls += quoted(windowText(child));
    controls += "]";
  }
  std::string out = "{\"title\": ";
  out += quoted(windowText(search.found));
  out += ", \"text\": ";
  out += quoted(text);
  out += ", \"controls\": [";
  out += controls;
  out += "]}\n";
  print(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND editor = FindWindowW(L"ZentraxStatsEditor", nullptr);
  if (editor == nullptr) return 1;
  const std::string_view command = argv[1];
  if (command == "window") return describeWindow(editor);
  if (command == "dialog") return describeDialog(editor);
  return 2;
}
