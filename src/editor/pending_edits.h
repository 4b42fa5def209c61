// What a patch would write from the fields' texts, compared with what the load read: the rows of
// the pending-edits panel, the fields' tints and their tooltips.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "stats/stat_layout.h"

namespace zentrax::editor {

// How the patch reads one field's text for its stat.
struct FieldReading {
  std::uint32_t writes = 0;  // the value written: the parsed number cut to the slot
  bool hasDigits = false;    // false: the text holds no number and 0 is written
  bool cut = false;          // the number lies outside the slot and is cut to it
  QString ignored;           // the text after the number, which the parse does not read
  // The text does not say plainly what is written.
  bool warns() const { return !hasDigits || cut || !ignored.isEmpty(); }
};
FieldReading readField(const QString& text, int stat);

// One stat whose field does not show the value the load read.
struct PendingEdit {
  int stat = 0;
  std::uint32_t loaded = 0;
  QString text;
  FieldReading reading;
};

// Every stat whose field would write another value than the load read, in kStats order. A text
// that still writes the loaded value ("42abc" over 42) is no edit; its field warns all the same.
std::vector<PendingEdit> pendingEdits(const StatValues& loaded, const std::vector<QString>& texts);

// A stat that was edited while another program changed it on disk.
struct Conflict {
  int stat = 0;
  std::uint32_t loaded = 0;
  std::uint32_t onDisk = 0;
  std::uint32_t field = 0;
};

// "top_speed.car2.silver: file 12, field 300 -> writes 44 (does not fit 0..255)"
QString describeEdit(const PendingEdit& edit);
// "top_speed.car2.silver: loaded 12, on disk 15, field 20"
QString describeConflict(const Conflict& conflict);
// What the patch makes of the text, when it warns: "300 -> writes 44 (does not fit 0..255)".
QString describeReading(const QString& text, const FieldReading& reading, int stat);
// "ai_accel.car1.red, 0..65535", and what will be written when the text warns.
QString fieldToolTip(int stat, const QString& text);

}  // namespace zentrax::editor
