/*
 * Reads one field's text the way the patch will: the value it writes, whether it holds a number,
 * whether that number was cut to the slot, and any trailing text it ignores. These readings give
 * the pending edits against the loaded values and the one-line descriptions of edits, conflicts
 * and tooltips. The walk here only finds the warnings; the value written always comes from
 * FieldText::parse and cutToSlot.
 */
#include "editor/pending_edits.h"

#include <QStringList>
#include <limits>

#include "stats/field_text.h"

namespace zentrax::editor {
namespace {

QString nameOf(int stat) {
  return QString::fromStdString(statName(stat));
}

QString rangeOf(int stat) {
  return QStringLiteral("0..%1").arg(slotMax(stat));
}

int digitValue(QChar c, int base) {
  const char16_t u = c.unicode();
  int digit = -1;
  if (u >= u'0' && u <= u'9') digit = u - u'0';
  if (u >= u'a' && u <= u'f') digit = u - u'a' + 10;
  if (u >= u'A' && u <= u'F') digit = u - u'A' + 10;
  // Gives -1 for any character that is not a digit, or whose digit is too large for the base, such
  // as '9' in binary; this ends the digit loop.
  return digit < base ? digit : -1;
}

}  // namespace

FieldReading readField(const QString& text, int stat) {
  // The same walk as the parse: blanks, one sign, "$" or "%", then digits of the base.
  qsizetype at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  int base = 10;
  if (at < text.size() && text[at] == u'$') {
    base = 16;
    ++at;
  } else if (at < text.size() && text[at] == u'%') {
    base = 2;
    ++at;
  }
  std::uint64_t magnitude = 0;
  bool tooLarge = false;
  const qsizetype digitsStart = at;
  for (int digit = 0; at < text.size() && (digit = digitValue(text[at], base)) >= 0; ++at) {
    // Integer form of magnitude * base + digit > max, checked before the multiply so that it
    // cannot wrap; magnitude goes on, but the flag stays set.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) tooLarge = true;
    magnitude = magnitude * base + digit;
  }
  FieldReading reading;
  reading.hasDigits = at > digitsStart;
  // The value comes from the parse itself, not from magnitude, so the number written and the
  // number reported always agree.
  reading.writes = cutToSlot(FieldText::parse(text.toStdU16String()), stat);
  // "-0" is not cut, since it writes 0, but "-5" is.
  reading.cut = tooLarge || magnitude > slotMax(stat) || (negative && magnitude != 0);
  // With no digits nothing is reported as ignored, so "abc" shows "no number" alone and no ignored
  // text.
  if (reading.hasDigits) reading.ignored = text.mid(at);
  return reading;
}

std::vector<PendingEdit> pendingEdits(const StatValues& loaded, const std::vector<QString>& texts) {
  std::vector<PendingEdit> edits;
  // Stops at the shorter of the stats and the texts given.
  for (int i = 0; i < kStatCount && i < static_cast<int>(texts.size()); ++i) {
    const auto value = static_cast<std::uint32_t>(loaded[i]);
    const FieldReading reading = readField(texts[i], i);
    // Compared by the value written, not by the text: "$2A" over a loaded 42 is no edit.
    if (reading.writes == value) continue;
    edits.push_back({i, value, texts[i], reading});
  }
  return edits;
}

QString describeReading(const QString& text, const FieldReading& reading, int stat) {
  QString line = QStringLiteral("%1 -> writes %2").arg(text).arg(reading.writes);
  QStringList notes;
  if (text.isEmpty()) {
    notes << QStringLiteral("empty");
  } else if (!reading.hasDigits) {
    notes << QStringLiteral("no number");
  }
  if (reading.cut) notes << QStringLiteral("does not fit %1").arg(rangeOf(stat));
  if (!reading.ignored.isEmpty()) notes << QStringLiteral("\"%1\" is ignored").arg(reading.ignored);
  if (!notes.isEmpty()) line += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("; ")));
  return line;
}

QString describeEdit(const PendingEdit& edit) {
  QString line = QStringLiteral("%1: file %2, field ").arg(nameOf(edit.stat)).arg(edit.loaded);
  // The short form "name: file 12, field 20" is used only when the text is the plain decimal of
  // what is written. "$14" writing 20 still gets the "-> writes 20" form.
  if (edit.text == QString::number(edit.reading.writes) && !edit.reading.warns()) {
    return line + edit.text;
  }
  return line + describeReading(edit.text, edit.reading, edit.stat);
}

QString describeConflict(const Conflict& conflict) {
  return QStringLiteral("%1: loaded %2, on disk %3, field %4")
      .arg(nameOf(conflict.stat))
      .arg(conflict.loaded)
      .arg(conflict.onDisk)
      .arg(conflict.field);
}

QString fieldToolTip(int stat, const QString& text) {
  QString tip = QStringLiteral("%1, %2").arg(nameOf(stat), rangeOf(stat));
  const FieldReading reading = readField(text, stat);
  // An empty text warns ("no number" with the "empty" note), so an empty field's tooltip always
  // carries a second line.
  if (reading.warns()) tip += u'\n' + describeReading(text, reading, stat);
  return tip;
}

}  // namespace zentrax::editor
