// Fonts chosen to fit the fixed geometry of the window's controls at the screen's dots per inch.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "editor/session/controls.h"

namespace zentrax::win32 {

// Whether text fits its room with the font to judge selected into dc.
using FitTest = std::function<bool(HDC dc)>;

// The largest height of the base font, no larger than it, at which fits(dc) holds with the font
// selected into dc; the smallest height tried when none does.
LOGFONTW largestFittingFont(const LOGFONTW& base, const FitTest& fits);

// True when, in the font selected into dc, the header's text stays on one line of its label and
// each column word of the header overlaps the x range of its column of value fields, with the
// layout scaled to dpi.
bool headerFitsColumns(HDC dc, editor::ControlId header, int dpi);
// The size of the base font for the two column headers, no larger than the base: the largest at
// which both fit their columns.
LOGFONTW headerFont(const LOGFONTW& base, int dpi);
// One size of the base font for every other label: the largest, no larger than the base, at which
// each shows its whole text, wrapped, left of the value fields over it.
LOGFONTW labelFont(const LOGFONTW& base, int dpi);

// The width of text in the font selected into dc.
int textWidth(HDC dc, std::wstring_view text);

}  // namespace zentrax::win32
