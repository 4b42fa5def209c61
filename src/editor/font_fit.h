// Fonts chosen to fit the fixed geometry of the window's controls.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

#include "editor/controls.h"

namespace zentrax::editor {

// The largest pixel size of the base font, no larger than it, at which fits() holds; the smallest
// size tried when none does. guess, when above 0, is where the search starts.
QFont largestFittingFont(const QFont& base, const std::function<bool(const QFont&)>& fits,
                         int guess = 0);

// The starting guess for a text that is width pixels wide in the base font and must fit in room:
// text grows about linearly with the size.
int scaledPixelSize(const QFont& base, int room, int width);

// True when, in this font, the header's text stays on one line of its label and each column word
// of the header overlaps the x range of its column of value fields.
bool headerFitsColumns(ControlId header, const QFont& font);
// The largest size of the base font, no larger than it, at which both headers fit their columns.
QFont headerFont(const QFont& base);
// One size for all the other labels, small enough that none runs under a value field.
QFont rowLabelFont(const QFont& base);

// The base font, or the largest smaller size of it at which text fits a control of w x h pixels
// on one line: a button (with the room its frame takes) or a text field.
QFont fittedControlFont(const QFont& base, const QString& text, int w, int h, bool button);

// The wider, in this font, of the decimal and the "$" hexadecimal text of max: the text a value
// field holding values up to max must show in full.
QString widestValueText(std::uint32_t max, const QFont& font);

}  // namespace zentrax::editor
