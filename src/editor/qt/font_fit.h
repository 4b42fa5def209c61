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
// The size of the base font for the two column headers, no larger than the base: the largest at
// which both fit their columns.
QFont headerFont(const QFont& base);
// The labels that title a field or panel rather than a row of the grid: "path to rom file" and
// the two panels' titles.
bool isTitleLabel(ControlId id);
// One size of the base font for the titles, or for the grid's row labels: the largest, no larger
// than the base, at which each stays in its place and none runs under a value field. Under the
// usual font all are the base itself, and the window loads no second font.
QFont labelFont(const QFont& base, bool titles);

// The base font, or the largest smaller size of it at which text fits a control of w x h pixels
// on one line: a button (with the room its frame takes) or a text field.
QFont fittedControlFont(const QFont& base, const QString& text, int w, int h, bool button);

// The wider, in this font, of the decimal and the "$" hexadecimal text of max: the text a value
// field holding values up to max must show in full.
QString widestValueText(std::uint32_t max, const QFont& font);

}  // namespace zentrax::editor
