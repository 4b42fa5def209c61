#include "editor/win32/font_fit.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/windows/wide_text.h"

namespace zentrax::win32 {
namespace {

using editor::ControlDef;
using editor::ControlKind;

// A label's room: its width, up to the first value field that stands over it.
int visibleWidth(const ControlDef& label) {
  int room = label.w;
  for (const ControlDef& other : editor::controlTable()) {
    const bool sameRows = other.y < label.y + label.h && label.y < other.y + other.h;
    if (other.kind == ControlKind::valueField && sameRows && other.x > label.x &&
        other.x < label.x + label.w) {
      room = std::min(room, other.x - label.x);
    }
  }
  return room;
}

// Every other label shows its whole text, wrapped, left of the value fields over it.
bool labelFits(HDC dc, const ControlDef& label, int dpi) {
  const std::wstring text = wideFromUtf8(label.text);
  const int room = MulDiv(visibleWidth(label), dpi, 96);
  RECT used{0, 0, room, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &used,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return used.right <= room && used.bottom <= MulDiv(label.h, dpi, 96);
}

}  // namespace

LOGFONTW largestFittingFont(const LOGFONTW& base, const FitTest& fits) {
  constexpr LONG kSmallest = 7;
  HDC dc = GetDC(nullptr);
  LOGFONTW look = base;
  const LONG largest = std::abs(base.lfHeight);
  for (LONG height = largest; height >= kSmallest; --height) {
    look.lfHeight = -height;
    HFONT font = CreateFontIndirectW(&look);
    const HGDIOBJ before = SelectObject(dc, font);
    const bool fitted = fits(dc);
    SelectObject(dc, before);
    DeleteObject(font);
    if (fitted) break;
  }
  ReleaseDC(nullptr, dc);
  return look;
}

int textWidth(HDC dc, std::wstring_view text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

bool headerFitsColumns(HDC dc, editor::ControlId id, int dpi) {
  const ControlDef* header = editor::findControl(id);
  if (header == nullptr) return true;
  const std::wstring text = wideFromUtf8(header->text);
  std::vector<int> ends(text.size());
  SIZE size{};
  GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, ends.data(),
                        &size);
  auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
  if (size.cx > scaled(header->w)) return false;
  auto xAt = [&](std::size_t at) { return scaled(header->x) + (at == 0 ? 0 : ends[at - 1]); };
  // The first word names the row; the others stand over the columns.
  std::size_t at = text.find(L' ');
  for (int column = 0; at != std::wstring::npos; ++column) {
    const std::size_t word = text.find_first_not_of(L' ', at);
    if (word == std::wstring::npos) break;
    at = std::min(text.find(L' ', word), text.size());
    const int left = scaled(editor::kColumnX + editor::kColumnPitch * column);
    if (xAt(word) >= left + scaled(editor::kFieldWidth) || xAt(at) <= left) return false;
    if (at == text.size()) break;
  }
  return true;
}

LOGFONTW headerFont(const LOGFONTW& base, int dpi) {
  return largestFittingFont(base, [dpi](HDC dc) {
    return headerFitsColumns(dc, editor::kMotorHeader, dpi) &&
           headerFitsColumns(dc, editor::kTireHeader, dpi);
  });
}

LOGFONTW labelFont(const LOGFONTW& base, int dpi) {
  return largestFittingFont(base, [dpi](HDC dc) {
    for (const ControlDef& def : editor::controlTable()) {
      if (def.kind == ControlKind::label && def.id != editor::kMotorHeader &&
          def.id != editor::kTireHeader && !labelFits(dc, def, dpi)) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace zentrax::win32
