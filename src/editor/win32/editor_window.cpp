#include "editor/win32/editor_window.h"

#include <commctrl.h>
#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "editor/win32/font_fit.h"
#include "io/windows/wide_text.h"

namespace zentrax::win32 {
namespace {

using editor::ControlDef;
using editor::ControlKind;
using editor::FieldMark;
using editor::kStatSlots;

constexpr wchar_t kWindowClass[] = L"ZentraxStatsEditor";
// The up-down arrows take this much of a value field's width, right of its text box.
constexpr int kArrowWidth = 18;
// Posted to the window itself once a drop has ended.
constexpr UINT kLoadDropped = WM_APP + 1;
// A subclass id for SetWindowSubclass.
constexpr UINT_PTR kSubclassId = 1;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Tints over the window colour of the user's scheme, so that a dark scheme keeps its text
// readable: a quarter of blue for an edit, a third of orange for a warning.
COLORREF blend(COLORREF base, COLORREF tint, int percent) {
  auto mix = [percent](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
  return RGB(mix(GetRValue(base), GetRValue(tint)), mix(GetGValue(base), GetGValue(tint)),
             mix(GetBValue(base), GetBValue(tint)));
}

FieldTint tintOf(FieldMark mark) {
  switch (mark) {
    case FieldMark::none:
      return FieldTint::none;
    case FieldMark::edited:
      return FieldTint::edited;
    case FieldMark::warning:
    case FieldMark::conflict:
      return FieldTint::warning;
  }
  return FieldTint::none;
}

// Where a field's arrows stand: the number they step from, as the session reads the text.
std::uint32_t arrowsPosition(const std::string& text, int stat) {
  const std::string held = editor::stepFieldText(text, stat, 0);
  std::uint32_t value = 0;
  std::from_chars(held.data(), held.data() + held.size(), value);
  return value;
}

}  // namespace

EditorWindow::EditorWindow(editor::EditorDialogs& dialogs, editor::SessionOptions options,
                           FileIo& io)
    : session_(dialogs, std::move(options), io) {
  session_.setObserver(this);
}

EditorWindow::~EditorWindow() {
  session_.setObserver(nullptr);
  if (window_ != nullptr) DestroyWindow(window_);
  if (keys_ != nullptr) DestroyAcceleratorTable(keys_);
  for (HFONT font : {guiFont_, headerFont_, labelFont_, byteFont_, wordFont_}) {
    if (font != nullptr) DeleteObject(font);
  }
  for (HBRUSH brush : tintBrushes_) {
    if (brush != nullptr) DeleteObject(brush);
  }
}

bool EditorWindow::create(HINSTANCE instance) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = windowProc;
  type.hInstance = instance;
  type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  type.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  type.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  type.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  type.lpszClassName = kWindowClass;
  if (RegisterClassExW(&type) == 0) return false;

  // Made at 100, 100 and then centred, once its size for the screen's dots per inch is known.
  const std::wstring title = wideFromUtf8(editor::kWindowTitle);
  window_ =
      CreateWindowExW(0, kWindowClass, title.c_str(), kWindowStyle, 100, 100, editor::kWindowWidth,
                      editor::kWindowHeight, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  dpi_ = GetDpiForWindow(window_);
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &screen);
  fitInto(screen.rcWork, true);

  createControls();
  layOut();
  nameControls();
  DragAcceptFiles(window_, TRUE);

  // Through the buttons, so that a disabled one does nothing.
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'O', static_cast<WORD>(editor::kViewButton)},
      {FCONTROL | FVIRTKEY, 'S', static_cast<WORD>(editor::kPatchButton)},
      {FCONTROL | FSHIFT | FVIRTKEY, 'S', static_cast<WORD>(editor::kSavePatchButton)},
  };
  keys_ = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
  changed(pathPart | fieldsPart | pendingPart | historyPart);
  return true;
}

void EditorWindow::createControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0,
                              0, 0, 0, window_, nullptr, instance, nullptr);
  SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, 600);

  for (const ControlDef& def : editor::controlTable()) {
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(def.id));
    const std::wstring text = wideFromUtf8(def.text);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    Control made{def.id, nullptr, nullptr};
    switch (def.kind) {
      case ControlKind::label:
        // Kept below the fields they overlap, and clipped by them: a row's label reaches under
        // its first value field.
        made.window = CreateWindowExW(0, L"STATIC", text.c_str(),
                                      child | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                      window_, id, instance, nullptr);
        break;
      case ControlKind::pathField:
        made.window = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                      child | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | ES_READONLY,
                                      0, 0, 0, 0, window_, id, instance, nullptr);
        break;
      case ControlKind::button:
        made.window =
            CreateWindowExW(0, L"BUTTON", text.c_str(), child | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                            0, window_, id, instance, nullptr);
        break;
      case ControlKind::panel:
        made.window = CreateWindowExW(
            WS_EX_CLIENTEDGE, L"EDIT", L"",
            child | WS_TABSTOP | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
            0, 0, 0, 0, window_, id, instance, nullptr);
        SetWindowSubclass(made.window, panelProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        break;
      case ControlKind::valueField: {
        const int stat = editor::statSlotIndex(def.id);
        // The text scrolls while the user types; the arrows step the number through the session.
        made.window =
            CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            child | WS_TABSTOP | WS_CLIPSIBLINGS | ES_RIGHT | ES_AUTOHSCROLL, 0, 0,
                            0, 0, window_, id, instance, nullptr);
        // Aligned right, the arrows draw the part of the text box's border they cover; layOut
        // places both.
        made.arrows =
            CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                            child | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK,
                            0, 0, 0, 0, window_, nullptr, instance, nullptr);
        SendMessageW(made.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(made.window), 0);
        // Above the text box they overlap, without moving it in the Tab order.
        SetWindowPos(made.window, made.arrows, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageW(made.arrows, UDM_SETRANGE32, 0, static_cast<LPARAM>(slotMax(stat)));
        SetWindowSubclass(made.window, fieldProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(made.window);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        break;
      }
    }
    controls_.push_back(made);
  }
  // Labels go to the bottom of the stacking order; the Tab order of the others stays the order
  // they were made in.
  for (const Control& made : controls_) {
    const ControlDef* def = editor::findControl(made.id);
    if (def != nullptr && def->kind == ControlKind::label) {
      SetWindowPos(made.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

void EditorWindow::makeFonts() {
  for (HFONT* font : {&guiFont_, &headerFont_, &labelFont_, &byteFont_, &wordFont_}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
  // The system's default GUI font, which the headers' spacing is laid out for, at this screen's
  // dots per inch.
  LOGFONTW gui{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  const UINT systemDpi = GetDpiForSystem();
  gui.lfHeight = MulDiv(gui.lfHeight, static_cast<int>(dpi_), static_cast<int>(systemDpi));
  guiFont_ = CreateFontIndirectW(&gui);
  const int dpi = static_cast<int>(dpi_);
  const LOGFONTW headers = headerFont(gui, dpi);
  headerFont_ = CreateFontIndirectW(&headers);
  const LOGFONTW labels = labelFont(gui, dpi);
  labelFont_ = CreateFontIndirectW(&labels);
  // The text box is what the arrows leave of the field, less its sunken border; the largest
  // value of the slot, in decimal and in "$" hexadecimal, shows in full.
  const int room = fieldTextRoom();
  struct FieldKind {
    HFONT* font;
    int* margin;
    std::wstring_view widest;
  };
  // While the field has the focus the caret stands after the last digit: a text box scrolls its
  // text as soon as the caret would touch its edge, hiding the first digit. The caret's column
  // is kept free.
  const int caret = 2 * GetSystemMetricsForDpi(SM_CXBORDER, dpi_);
  for (const FieldKind kind : {FieldKind{&byteFont_, &byteMargin_, L"$FF"},
                               FieldKind{&wordFont_, &wordMargin_, L"65535"}}) {
    int width = 0;
    const LOGFONTW fitted = largestFittingFont(gui, [&](HDC dc) {
      width = textWidth(dc, kind.widest);
      return width + caret <= room;
    });
    *kind.font = CreateFontIndirectW(&fitted);
    // What the text leaves is split between the two sides.
    *kind.margin = std::clamp((room - caret - width) / 2, 0, 2);
  }
}

void EditorWindow::fitInto(const RECT& work, bool centre) {
  // The whole layout at this screen's dots per inch, or as much of it as the work area holds:
  // the caption stays on the screen, and the client area scrolls over the rest.
  const SIZE layout{scaled(editor::kWindowWidth), scaled(editor::kWindowHeight)};
  RECT frame{0, 0, layout.cx, layout.cy};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, 0, dpi_);
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  const bool fits = width <= workWidth && height <= workHeight;
  LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE) & ~(WS_HSCROLL | WS_VSCROLL);
  if (!fits) {
    style |= WS_HSCROLL | WS_VSCROLL;
    width = std::min(width, workWidth);
    height = std::min(height, workHeight);
  }
  SetWindowLongPtrW(window_, GWL_STYLE, style);
  RECT now{};
  GetWindowRect(window_, &now);
  const int x = centre ? work.left + (workWidth - width) / 2 : now.left;
  const int y = centre ? work.top + (workHeight - height) / 2 : now.top;
  const int left = std::clamp(x, static_cast<int>(work.left), static_cast<int>(work.right) - width);
  const int top = std::clamp(y, static_cast<int>(work.top), static_cast<int>(work.bottom) - height);
  SetWindowPos(window_, nullptr, left, top, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  scrolled_ = {0, 0};
  RECT client{};
  GetClientRect(window_, &client);
  for (const int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = fits ? 0 : (bar == SB_HORZ ? layout.cx : layout.cy) - 1;
    info.nPage = fits ? 0 : static_cast<UINT>(bar == SB_HORZ ? client.right : client.bottom);
    SetScrollInfo(window_, bar, &info, TRUE);
  }
}

void EditorWindow::scrollTo(int x, int y) {
  RECT client{};
  GetClientRect(window_, &client);
  const int maxX = std::max(0, scaled(editor::kWindowWidth) - static_cast<int>(client.right));
  const int maxY = std::max(0, scaled(editor::kWindowHeight) - static_cast<int>(client.bottom));
  const POINT to{std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)};
  if (to.x == scrolled_.x && to.y == scrolled_.y) return;
  ScrollWindowEx(window_, scrolled_.x - to.x, scrolled_.y - to.y, nullptr, nullptr, nullptr,
                 nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  scrolled_ = to;
  SetScrollPos(window_, SB_HORZ, to.x, TRUE);
  SetScrollPos(window_, SB_VERT, to.y, TRUE);
}

void EditorWindow::scroll(int bar, WPARAM request) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  if (GetScrollInfo(window_, bar, &info) == FALSE) return;
  int to = info.nPos;
  const int line = scaled(20);
  switch (LOWORD(request)) {
    case SB_LINEUP:
      to -= line;
      break;
    case SB_LINEDOWN:
      to += line;
      break;
    case SB_PAGEUP:
      to -= static_cast<int>(info.nPage);
      break;
    case SB_PAGEDOWN:
      to += static_cast<int>(info.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      to = info.nTrackPos;
      break;
    case SB_TOP:
      to = 0;
      break;
    case SB_BOTTOM:
      to = info.nMax;
      break;
    default:
      return;
  }
  if (bar == SB_HORZ) {
    scrollTo(to, scrolled_.y);
  } else {
    scrollTo(scrolled_.x, to);
  }
}

void EditorWindow::showWhole(HWND child) {
  if (child == nullptr || GetParent(child) != window_) return;
  RECT place{};
  GetWindowRect(child, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  RECT client{};
  GetClientRect(window_, &client);
  int x = scrolled_.x;
  int y = scrolled_.y;
  if (place.right > client.right) x += place.right - client.right;
  if (place.left - (x - scrolled_.x) < 0) x += place.left - (x - scrolled_.x);
  if (place.bottom > client.bottom) y += place.bottom - client.bottom;
  if (place.top - (y - scrolled_.y) < 0) y += place.top - (y - scrolled_.y);
  scrollTo(x, y);
}

int EditorWindow::fieldTextRoom() const {
  // The arrows stand over the text box's right border, as a spin field's do.
  return scaled(editor::kFieldWidth - kArrowWidth) - GetSystemMetricsForDpi(SM_CXEDGE, dpi_);
}

void EditorWindow::layOut() {
  makeFonts();
  for (const Control& made : controls_) {
    const ControlDef* def = editor::findControl(made.id);
    HFONT font = guiFont_;
    if (def->kind == ControlKind::label) {
      const bool header = def->id == editor::kMotorHeader || def->id == editor::kTireHeader;
      font = header ? headerFont_ : labelFont_;
    }
    if (made.arrows != nullptr) {
      const int arrows = scaled(kArrowWidth);
      const int x = scaled(def->x) - scrolled_.x;
      const int y = scaled(def->y) - scrolled_.y;
      const int width = scaled(def->w);
      // Under the arrows lie the text box's right border and the column a caret takes after the
      // last digit of right-aligned text: all the box shows is room for digits.
      const int border = GetSystemMetricsForDpi(SM_CXEDGE, dpi_);
      MoveWindow(made.window, x, y, width - arrows + border + 1, scaled(def->h), FALSE);
      MoveWindow(made.arrows, x + width - arrows, y, arrows, scaled(def->h), FALSE);
      font = slotMax(editor::statSlotIndex(def->id)) > 255 ? wordFont_ : byteFont_;
      SendMessageW(made.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      // Set after the font, which brings margins of its own.
      const int margin = font == wordFont_ ? wordMargin_ : byteMargin_;
      SendMessageW(made.window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                   MAKELPARAM(margin, margin));
      continue;
    }
    MoveWindow(made.window, scaled(def->x) - scrolled_.x, scaled(def->y) - scrolled_.y,
               scaled(def->w), scaled(def->h), FALSE);
    SendMessageW(made.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  if (toolTips_ != nullptr) {
    SendMessageW(toolTips_, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont_), FALSE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void EditorWindow::show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
  // No control has the focus at first: the first Tab goes to the path field.
  SetFocus(window_);
}

bool EditorWindow::pressFocusedButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
  if ((GetKeyState(VK_CONTROL) | GetKeyState(VK_SHIFT) | GetKeyState(VK_MENU)) & 0x8000) {
    return false;
  }
  const auto it = std::find_if(controls_.begin(), controls_.end(),
                               [&](const Control& made) { return made.window == message.hwnd; });
  if (it == controls_.end()) return false;
  const ControlDef* def = editor::findControl(it->id);
  if (def == nullptr || def->kind != ControlKind::button) return false;
  if (IsWindowEnabled(message.hwnd)) SendMessageW(message.hwnd, BM_CLICK, 0, 0);
  return true;
}

void EditorWindow::run() {
  MSG message;
  HWND focused = nullptr;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (keys_ != nullptr && TranslateAcceleratorW(window_, keys_, &message)) continue;
    if (pressFocusedButton(message)) continue;
    // Tab, Shift+Tab and the arrows between controls, as in a dialog.
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // A control that takes the focus while the window scrolls is scrolled into view.
    if (window_ != nullptr && GetFocus() != focused) {
      focused = GetFocus();
      showWhole(focused);
    }
  }
}

LRESULT CALLBACK EditorWindow::windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) return DefWindowProcW(window, message, w, l);
  return self->handle(message, w, l);
}

LRESULT EditorWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      command(w, l);
      return 0;
    case WM_NOTIFY:
      return notify(*reinterpret_cast<const NMHDR*>(l));
    case WM_CTLCOLOREDIT: {
      const int stat = statOf(reinterpret_cast<HWND>(l));
      if (stat < 0) break;
      const auto tint = static_cast<std::size_t>(looks_[static_cast<std::size_t>(stat)].tint);
      if (tint == 0) break;
      const auto dc = reinterpret_cast<HDC>(w);
      const HBRUSH brush = tintBrush(tint);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, tintColours_[tint]);
      return reinterpret_cast<LRESULT>(brush);
    }
    case WM_SYSCOLORCHANGE:
      // The tints follow the new window colour.
      for (HBRUSH& brush : tintBrushes_) {
        if (brush != nullptr) DeleteObject(brush);
        brush = nullptr;
      }
      break;
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(w);
      const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
      std::wstring path(length, L'\0');
      DragQueryFileW(drop, 0, path.data(), length + 1);
      DragFinish(drop);
      // Loaded once the drop has ended: the load's messages are modal, and the program the file
      // was dragged from waits for the drop to end.
      if (!path.empty()) {
        dropped_ = std::move(path);
        PostMessageW(window_, kLoadDropped, 0, 0);
      }
      return 0;
    }
    case kLoadDropped:
      if (!dropped_.empty()) loadFile(utf8FromWide(std::exchange(dropped_, {})));
      return 0;
    case WM_ACTIVATE:
      // The focused control gets the focus back when the window is active again.
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focused = GetFocus();
        focusBeforeDeactivation_ =
            focused != nullptr && IsChild(window_, focused) ? focused : nullptr;
      } else if (focusBeforeDeactivation_ != nullptr && IsWindow(focusBeforeDeactivation_)) {
        SetFocus(focusBeforeDeactivation_);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(w);
      const auto* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      MONITORINFO screen{};
      screen.cbSize = sizeof screen;
      GetMonitorInfoW(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), &screen);
      fitInto(screen.rcWork, false);
      layOut();
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The window's own scroll bars; the fields' arrows say so through UDN_DELTAPOS.
      if (l != 0) break;
      scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, w);
      return 0;
    case WM_MOUSEWHEEL:
      scrollTo(scrolled_.x, scrolled_.y - GET_WHEEL_DELTA_WPARAM(w) * scaled(60) / WHEEL_DELTA);
      return 0;
    case WM_CLOSE:
      // Closing asks nothing: unpatched edits are dropped.
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

void EditorWindow::clicked(ControlId button) {
  // A modal dialog's loop also delivers the window's posted messages: no action starts inside
  // another.
  if (acting_) return;
  acting_ = true;
  switch (button) {
    case editor::kViewButton:
      session_.load();
      break;
    case editor::kPatchButton:
      session_.patchRom();
      break;
    case editor::kSavePatchButton:
      session_.savePatch();
      break;
    case editor::kExportButton:
      session_.exportStats();
      break;
    case editor::kImportButton:
      session_.importStats();
      break;
    case editor::kUndoButton:
      session_.undoLastPatch();
      break;
    default:
      break;
  }
  acting_ = false;
}

void EditorWindow::fieldEdited(int stat, const std::string& text) {
  session_.setFieldText(stat, text);
}

void EditorWindow::fieldStepped(int stat, int steps) {
  const std::string text = editor::stepFieldText(session_.fieldText(stat), stat, steps);
  setText(kStatSlots[static_cast<std::size_t>(stat)].id, text);
  session_.setFieldText(stat, text);
}

void EditorWindow::loadFile(const editor::FileName& path) {
  if (acting_) return;
  acting_ = true;
  session_.loadFile(path);
  acting_ = false;
}

void EditorWindow::changed(unsigned parts) {
  // Nothing to show until the controls are made.
  if (window_ == nullptr || controls_.empty()) return;
  if ((parts & pathPart) != 0) setText(editor::kPathField, session_.pathText());
  if ((parts & (fieldsPart | pendingPart)) != 0) {
    for (int stat = 0; stat < kStatCount; ++stat) {
      const editor::FieldView field = session_.field(stat);
      if ((parts & fieldsPart) != 0) {
        setText(kStatSlots[static_cast<std::size_t>(stat)].id, field.text);
      }
      setFieldLook(stat, tintOf(field.mark), field.toolTip);
      setFieldPosition(stat, arrowsPosition(field.text, stat));
    }
    setLines(editor::kPendingPanel, session_.pendingLines());
  }
  if ((parts & historyPart) != 0) setLines(editor::kHistoryList, session_.historyLines());
}

void EditorWindow::patchRunning(bool running) {
  if (running) {
    patchHadFocus_ = hasFocus(editor::kPatchButton);
    setButtonEnabled(editor::kPatchButton, false);
    return;
  }
  setButtonEnabled(editor::kPatchButton, true);
  if (patchHadFocus_) focus(editor::kPatchButton);
  patchHadFocus_ = false;
}

void EditorWindow::command(WPARAM w, LPARAM l) {
  const auto id = static_cast<ControlId>(LOWORD(w));
  const ControlDef* def = editor::findControl(id);
  if (def == nullptr) return;
  const bool fromKey = HIWORD(w) == 1 && l == 0;
  if (def->kind == ControlKind::button) {
    HWND button = control(id);
    // A click reaches here from the button itself; Escape's IDCANCEL and Enter's IDOK do not.
    if (fromKey ? IsWindowEnabled(button) != FALSE
                : HIWORD(w) == BN_CLICKED && reinterpret_cast<HWND>(l) == button) {
      clicked(id);
    }
  } else if (def->kind == ControlKind::valueField && HIWORD(w) == EN_CHANGE && !settingText_) {
    fieldEdited(editor::statSlotIndex(id), text(id));
  }
}

LRESULT EditorWindow::notify(const NMHDR& header) {
  if (header.code == UDN_DELTAPOS) {
    const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& made) {
      return made.arrows == header.hwndFrom;
    });
    if (it != controls_.end()) {
      const auto& step = reinterpret_cast<const NMUPDOWN&>(header);
      fieldStepped(editor::statSlotIndex(it->id), step.iDelta);
    }
    // The position follows the field's text, which the session has just set.
    return TRUE;
  }
  if (header.code == TTN_GETDISPINFOW) {
    auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
    const int stat = statOf(reinterpret_cast<HWND>(header.idFrom));
    if (stat >= 0) {
      info.lpszText = looks_[static_cast<std::size_t>(stat)].toolTip.data();
    }
    return 0;
  }
  return 0;
}

LRESULT CALLBACK EditorWindow::fieldProc(HWND field, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                         DWORD_PTR self) {
  auto& window = *reinterpret_cast<EditorWindow*>(self);
  switch (message) {
    case WM_KEYDOWN:
      if (w == VK_PRIOR || w == VK_NEXT) {
        window.fieldStepped(window.statOf(field), w == VK_PRIOR ? 10 : -10);
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      // Only the focused field: the wheel over the grid scrolls nothing and changes nothing.
      if (GetFocus() != field) return 0;
      const int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      if (steps != 0) window.fieldStepped(window.statOf(field), steps);
      return 0;
    }
    case WM_KILLFOCUS: {
      const LRESULT result = DefSubclassProc(field, message, w, l);
      // Scrolled to keep the caret in view, a full box hides the first digit; at rest the text
      // shows from its start, never cut so that it reads as another number.
      SendMessageW(field, EM_SETSEL, 0, 0);
      SendMessageW(field, EM_SCROLLCARET, 0, 0);
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(field, fieldProc, kSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(field, message, w, l);
}

LRESULT CALLBACK EditorWindow::panelProc(HWND panel, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                         DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    // A multi-line edit asks for every key; read-only, it lets Tab and Enter move on.
    return DefSubclassProc(panel, message, w, l) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(panel, panelProc, kSubclassId);
  return DefSubclassProc(panel, message, w, l);
}

HWND EditorWindow::control(ControlId id) const {
  const auto it = std::find_if(controls_.begin(), controls_.end(),
                               [id](const Control& made) { return made.id == id; });
  return it == controls_.end() ? nullptr : it->window;
}

int EditorWindow::statOf(HWND field) const {
  const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& made) {
    return made.window == field && made.arrows != nullptr;
  });
  return it == controls_.end() ? -1 : editor::statSlotIndex(it->id);
}

std::string EditorWindow::text(ControlId id) const {
  const ControlDef* def = editor::findControl(id);
  if (def == nullptr ||
      (def->kind != ControlKind::pathField && def->kind != ControlKind::valueField)) {
    return {};
  }
  HWND edit = control(id);
  std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  wide.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, wide.data(), static_cast<int>(wide.size()))));
  return utf8FromWide(wide);
}

void EditorWindow::setText(ControlId id, std::string_view text) {
  const ControlDef* def = editor::findControl(id);
  if (def == nullptr ||
      (def->kind != ControlKind::pathField && def->kind != ControlKind::valueField)) {
    return;
  }
  if (this->text(id) == text) return;
  settingText_ = true;
  SetWindowTextW(control(id), wideFromUtf8(text).c_str());
  settingText_ = false;
}

std::wstring EditorWindow::panelText(ControlId panel) const {
  HWND edit = control(panel);
  std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  wide.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, wide.data(), static_cast<int>(wide.size()))));
  return wide;
}

void EditorWindow::setLines(ControlId panel, const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += "\r\n";
    joined += line;
  }
  const std::wstring wide = wideFromUtf8(joined);
  if (panelText(panel) != wide) SetWindowTextW(control(panel), wide.c_str());
}

void EditorWindow::setButtonEnabled(ControlId id, bool enabled) {
  if (HWND button = control(id)) EnableWindow(button, enabled ? TRUE : FALSE);
}

void EditorWindow::setFieldLook(int stat, FieldTint tint, std::string_view toolTip) {
  if (stat < 0 || stat >= kStatCount) return;
  FieldLook& look = looks_[static_cast<std::size_t>(stat)];
  look.toolTip = wideFromUtf8(toolTip);
  if (look.tint != tint) {
    look.tint = tint;
    InvalidateRect(control(editor::kStatSlots[static_cast<std::size_t>(stat)].id), nullptr, TRUE);
  }
}

HBRUSH EditorWindow::tintBrush(std::size_t tint) {
  if (tintBrushes_[tint] == nullptr) {
    const COLORREF base = GetSysColor(COLOR_WINDOW);
    tintColours_[tint] = tint == static_cast<std::size_t>(FieldTint::edited)
                             ? blend(base, RGB(0, 96, 255), 25)
                             : blend(base, RGB(255, 140, 0), 35);
    tintBrushes_[tint] = CreateSolidBrush(tintColours_[tint]);
  }
  return tintBrushes_[tint];
}

void EditorWindow::setFieldPosition(int stat, std::uint32_t value) {
  const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& made) {
    return made.arrows != nullptr && editor::statSlotIndex(made.id) == stat;
  });
  if (it != controls_.end()) {
    SendMessageW(it->arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
  }
}

void EditorWindow::nameControls() {
  // Windows names a control after the label made just before it; a value field's row label is
  // not, so every control gets its name, and a value field its script name as description.
  IAccPropServices* services = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
    return;
  }
  for (const Control& made : controls_) {
    const ControlDef* def = editor::findControl(made.id);
    if (def == nullptr || def->kind == ControlKind::label) continue;
    const std::wstring name = wideFromUtf8(editor::accessibleName(made.id));
    const std::wstring description = wideFromUtf8(editor::accessibleDescription(made.id));
    if (!name.empty()) {
      services->SetHwndPropStr(made.window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                               PROPID_ACC_NAME, name.c_str());
    }
    if (!description.empty()) {
      services->SetHwndPropStr(made.window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                               PROPID_ACC_DESCRIPTION, description.c_str());
    }
  }
  services->Release();
}

bool EditorWindow::hasFocus(ControlId id) const {
  HWND target = control(id);
  return target != nullptr && GetFocus() == target;
}

void EditorWindow::focus(ControlId id) {
  if (HWND target = control(id)) SetFocus(target);
}

}  // namespace zentrax::win32
