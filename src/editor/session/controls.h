// Every control of the editor window as data: its id, kind, place and text, and which statistic
// each value field shows.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "stats/stat_layout.h"

namespace zentrax::editor {

using ControlId = int;

inline constexpr ControlId kPathLabel = 2;
inline constexpr ControlId kPathField = 3;
inline constexpr ControlId kViewButton = 4;
inline constexpr ControlId kMotorHeader = 13;
inline constexpr ControlId kTireHeader = 14;
inline constexpr ControlId kPatchButton = 284;
// Additions right of the grid, after all of the above in the Tab order.
inline constexpr ControlId kPendingTitle = 300;
inline constexpr ControlId kPendingPanel = 301;
inline constexpr ControlId kSavePatchButton = 302;
inline constexpr ControlId kExportButton = 303;
inline constexpr ControlId kImportButton = 304;
// Below them: this file's restore points and the way back.
inline constexpr ControlId kHistoryTitle = 305;
inline constexpr ControlId kHistoryList = 306;
inline constexpr ControlId kUndoButton = 307;

enum class ControlKind {
  label,      // static text, top-left aligned, wraps at its width
  pathField,  // single line, read-only to the user
  button,
  valueField,
  panel,  // read-only list of lines
};

struct ControlDef {
  ControlId id;
  ControlKind kind;
  int x, y, w, h;
  std::string_view text;
};

inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 700;
inline constexpr std::string_view kWindowTitle = "Zentrax stats editor";

// The words of the two headers are spaced to stand over the columns of value fields.
inline constexpr std::string_view kMotorHeaderText =
    "Motor:              standart            red        black         silver          gold     "
    "    hyper       mega";
inline constexpr std::string_view kTireHeaderText =
    "Tires:              standart         skinny   nobblies     dynafit   scoopers";

// The value-field columns stand at x = kColumnX + kColumnPitch * column.
inline constexpr int kColumnX = 80;
inline constexpr int kColumnPitch = 50;
inline constexpr int kFieldWidth = 45;
inline constexpr int kFieldHeight = 20;

// The id of each value field with the statistic it shows.
struct StatSlot {
  ControlId id;
  StatGroup group;
  int index;
};

// The first value field of each group, in the order of kGroups; the group's other fields follow
// it id by id.
inline constexpr std::array<ControlId, kGroups.size()> kFirstFieldIds{56, 57, 64, 70, 82, 103};

// One slot per statistic, in kStats order, which is also the order the load fills them.
inline constexpr std::array<StatSlot, kStatCount> kStatSlots = [] {
  std::array<StatSlot, kStatCount> table{};
  for (int i = 0; i < kStatCount; ++i) {
    const StatDef stat = kStats[i];
    table[i] = {kFirstFieldIds[static_cast<std::size_t>(stat.group)] + stat.index, stat.group,
                stat.index};
  }
  return table;
}();

// Position in kStatSlots (and so in kStats) of a value field, or -1 for any other id.
int statSlotIndex(ControlId id);

// What a screen reader says of a control: a value field by its stat ("AI car 1, red:
// acceleration"), any other control by its text or purpose. UTF-8.
std::string accessibleName(ControlId id);
// The longer description: a value field's script name and range ("ai_accel.car1.red,
// 0..65535"); empty for controls whose name says all.
std::string accessibleDescription(ControlId id);
// The label that names a control (the path field's, a value field's row label), or -1.
ControlId labelFor(ControlId id);

// Every control in the order it is created, which is also the Tab order.
std::span<const ControlDef> controlTable();
// The entry for an id, or nullptr when the window has no such control.
const ControlDef* findControl(ControlId id);

}  // namespace zentrax::editor
