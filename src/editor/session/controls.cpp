#include "editor/session/controls.h"

#include <algorithm>
#include <vector>

namespace zentrax::editor {
namespace {

void addValueRow(std::vector<ControlDef>& table, ControlId firstId, int count, int y) {
  for (int column = 0; column < count; ++column) {
    table.push_back({firstId + column,
                     ControlKind::valueField,
                     kColumnX + kColumnPitch * column,
                     y,
                     kFieldWidth,
                     kFieldHeight,
                     {}});
  }
}

// Where each grid row stands: its label's id and box, and the top of its value fields. The rows
// are created in this order.
struct RowPlace {
  std::size_t row;  // in kGridRows
  ControlId labelId;
  int x, y, w, h;
  int fieldY;
};

constexpr RowPlace kRowPlaces[] = {
    {0, 22, 10, 94, 80, 32, 98},   {7, 23, 10, 446, 100, 28, 446}, {8, 24, 10, 478, 100, 28, 478},
    {1, 26, 2, 130, 100, 28, 130}, {2, 27, 2, 162, 100, 28, 162},  {3, 28, 2, 194, 100, 28, 194},
    {4, 29, 4, 258, 100, 28, 258}, {5, 30, 4, 290, 100, 28, 290},  {6, 31, 4, 322, 100, 28, 322},
};
// The base top speed stands on its own, right of the grid.
constexpr RowPlace kBaseTopSpeedPlace{9, 21, 436, 126, 60, 40, 130};
constexpr int kBaseTopSpeedFieldX = 480;

ControlId firstFieldId(const GridRow& row) {
  return kFirstFieldIds[static_cast<std::size_t>(row.group)] + row.first;
}

std::vector<ControlDef> buildTable() {
  using enum ControlKind;
  std::vector<ControlDef> t;
  t.push_back({kPathLabel, label, 10, 10, 300, 20, "path to rom file"});
  t.push_back({kPathField, pathField, 10, 30, 300, 20, {}});
  t.push_back({kViewButton, button, 315, 30, 50, 20, "view"});
  t.push_back({kPatchButton, button, 420, 20, 80, 30, "patch rom"});
  t.push_back({kMotorHeader, label, 10, 80, 420, 16, kMotorHeaderText});
  t.push_back({kTireHeader, label, 10, 428, 400, 20, kTireHeaderText});
  for (const RowPlace& place : kRowPlaces) {
    const GridRow& row = kGridRows[place.row];
    t.push_back({place.labelId, label, place.x, place.y, place.w, place.h, row.label});
    addValueRow(t, firstFieldId(row), row.count, place.fieldY);
  }
  const RowPlace& base = kBaseTopSpeedPlace;
  t.push_back({base.labelId, label, base.x, base.y, base.w, base.h, kGridRows[base.row].label});
  t.push_back({firstFieldId(kGridRows[base.row]),
               valueField,
               kBaseTopSpeedFieldX,
               base.fieldY,
               kFieldWidth,
               kFieldHeight,
               {}});
  // Right of the grid: what a patch would write, and the ways to share an edit.
  t.push_back({kPendingTitle, label, 550, 10, 440, 20, "pending edits: what \"patch rom\" writes"});
  t.push_back({kPendingPanel, panel, 550, 30, 440, 280, {}});
  t.push_back({kSavePatchButton, button, 550, 320, 140, 26, "save patch as\u2026"});
  t.push_back({kExportButton, button, 700, 320, 140, 26, "export stats\u2026"});
  t.push_back({kImportButton, button, 850, 320, 140, 26, "import stats\u2026"});
  // The history of the file is shared by both programs: what either wrote can be undone here.
  t.push_back(
      {kHistoryTitle, label, 550, 360, 290, 20, "restore points of this file, newest first"});
  t.push_back({kHistoryList, panel, 550, 384, 440, 306, {}});
  t.push_back({kUndoButton, button, 850, 354, 140, 26, "undo last patch"});
  return t;
}

}  // namespace

std::span<const ControlDef> controlTable() {
  static const std::vector<ControlDef> table = buildTable();
  return table;
}

const ControlDef* findControl(ControlId id) {
  const auto table = controlTable();
  const auto it = std::find_if(table.begin(), table.end(),
                               [id](const ControlDef& def) { return def.id == id; });
  return it == table.end() ? nullptr : &*it;
}

int statSlotIndex(ControlId id) {
  for (int i = 0; i < kStatCount; ++i) {
    if (kStatSlots[i].id == id) return i;
  }
  return -1;
}

namespace {

// The row label of a value field's grid row.
ControlId rowLabelOf(int stat) {
  const StatDef def = kStats[static_cast<std::size_t>(stat)];
  for (const RowPlace& place : kRowPlaces) {
    const GridRow& row = kGridRows[place.row];
    if (row.group == def.group && def.index >= row.first && def.index < row.first + row.count) {
      return place.labelId;
    }
  }
  return kBaseTopSpeedPlace.labelId;
}

// A value field as a screen reader names it: the row's subject, the column, then the stat.
std::string valueFieldName(int stat) {
  const StatDef def = kStats[static_cast<std::size_t>(stat)];
  const auto motor = [&](int k) { return std::string(kMotorNames[static_cast<std::size_t>(k)]); };
  const auto tire = [&](int t) { return std::string(kTireNames[static_cast<std::size_t>(t)]); };
  const auto car = [&](int k) { return std::to_string(k / kMotorCount + 1); };
  switch (def.group) {
    case StatGroup::baseTopSpeed:
      return "base top speed";
    case StatGroup::motorAccel:
      return "players, " + motor(def.index) + ": acceleration";
    case StatGroup::tiresNormal:
      return "normal tires, " + tire(def.index) + ": tire value";
    case StatGroup::tiresYellowAiRare:
      return "yellow AI rare tires, " + tire(def.index) + ": tire value";
    case StatGroup::topSpeed:
      return "car " + car(def.index) + ", " + motor(def.index % kMotorCount) + ": top speed";
    case StatGroup::aiAccel:
      return "AI car " + car(def.index) + ", " + motor(def.index % kMotorCount) + ": acceleration";
  }
  return {};
}

// A label's text as one line: the headers' runs of spaces, which line words up over columns,
// read as one space.
std::string oneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string accessibleName(ControlId id) {
  if (const int stat = statSlotIndex(id); stat >= 0) return valueFieldName(stat);
  if (id == kPathField) return "path to rom file";
  if (id == kPendingPanel) return "pending edits";
  if (id == kHistoryList) return "restore points of this file";
  const ControlDef* def = findControl(id);
  if (def == nullptr) return {};
  std::string name = oneLine(def->text);
  // "save patch as…" is read as "save patch as".
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, "\u2026") == 0)
    name.resize(name.size() - 3);
  return name;
}

std::string accessibleDescription(ControlId id) {
  if (const int stat = statSlotIndex(id); stat >= 0) {
    std::string description = statName(stat);
    description += ", 0..";
    description += std::to_string(slotMax(stat));
    return description;
  }
  if (id == kPendingPanel) return "what \"patch rom\" writes, and why";
  if (id == kHistoryList) return "newest first; \"undo last patch\" reverts the newest";
  return {};
}

ControlId labelFor(ControlId id) {
  if (const int stat = statSlotIndex(id); stat >= 0) return rowLabelOf(stat);
  if (id == kPathField) return kPathLabel;
  if (id == kPendingPanel) return kPendingTitle;
  if (id == kHistoryList) return kHistoryTitle;
  return -1;
}

}  // namespace zentrax::editor
