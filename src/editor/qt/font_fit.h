// Fonts chosen to fit the fixed geometry of the window's controls.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

#include "editor/session/controls.h"

namespace zentrax::editor {

// Whether text fits its room when measured in font with every length multiplied by scale.
using FitTest = std::function<bool(const QFont& font, qreal scale)>;

// The largest pixel size of the base font, no larger than it, at which fits() holds; the smallest
// size tried when none does. Each size is judged in the measured font (base itself when not
// given), with lengths scaled from its size to the size judged: text grows about linearly with
// the size. Only the size so chosen is then checked in its own font, and smaller ones when hinting
// makes it miss; the search never walks up. Loading a font engine for every size tried would be
// the costly part of building the window. When base has no size in pixels, the measured font's
// size is base's.
QFont largestFittingFont(const QFont& base, const FitTest& fits, const QFont& measured);
QFont largestFittingFont(const QFont& base, const FitTest& fits);

// True when, in this font with its lengths multiplied by scale, the header's text stays on one
// line of its label and each column word of the header overlaps the x range of its column of
// value fields.
bool headerFitsColumns(ControlId header, const QFont& font, qreal scale = 1);
// One size of the base font for every label, no larger than the base: the largest at which both
// headers fit their columns and no other label runs under a value field. A second size for the
// headers would cost the window a second font to load.
QFont labelFont(const QFont& base);

// The base font, or the largest smaller size of it at which text fits a control of w x h pixels
// on one line: a button (with the room its frame takes) or a text field.
QFont fittedControlFont(const QFont& base, const QString& text, int w, int h, bool button);

// The wider, in this font, of the decimal and the "$" hexadecimal text of max: the text a value
// field holding values up to max must show in full.
QString widestValueText(std::uint32_t max, const QFont& font);

}  // namespace zentrax::editor
