#include "editor/font_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

namespace zentrax::editor {
namespace {

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How much of a label shows left of the value fields that overlap it.
int visibleWidth(const ControlDef& label) {
  int room = label.w;
  for (const ControlDef& other : controlTable()) {
    const bool sameRows = other.y < label.y + label.h && label.y < other.y + other.h;
    if (other.kind == ControlKind::valueField && sameRows && other.x > label.x &&
        other.x < label.x + label.w) {
      room = std::min(room, other.x - label.x);
    }
  }
  return room;
}

bool labelFits(const ControlDef& label, const QFontMetrics& metrics) {
  const int room = visibleWidth(label);
  const QRect used =
      metrics.boundingRect(QRect(0, 0, room, label.h),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, toQString(label.text));
  return used.width() <= room && used.height() <= label.h;
}

}  // namespace

QFont largestFittingFont(const QFont& base, const std::function<bool(const QFont&)>& fits,
                         int guess) {
  // Every size tried loads a font engine, the costly part of building the window, so the search
  // walks from the guess rather than from the base size.
  constexpr int kSmallest = 6;
  // A size set in pixels needs no font engine to be known.
  const int largest = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
  int pixels = std::clamp(guess > 0 ? guess : largest, kSmallest, std::max(largest, kSmallest));
  QFont font = base;
  font.setPixelSize(pixels);
  if (fits(font)) {
    for (; pixels < largest; ++pixels) {
      font.setPixelSize(pixels + 1);
      if (!fits(font)) break;
    }
  } else {
    while (pixels > kSmallest) {
      font.setPixelSize(--pixels);
      if (fits(font)) break;
    }
  }
  font.setPixelSize(pixels);
  return font;
}

int scaledPixelSize(const QFont& base, int room, int width) {
  return width > 0 ? QFontInfo(base).pixelSize() * room / width : 0;
}

bool headerFitsColumns(ControlId header, const QFont& font) {
  const ControlDef* def = findControl(header);
  if (def == nullptr || def->kind != ControlKind::label) return false;
  const QString text = toQString(def->text);
  // One layout of the whole line gives every word's position; measuring each prefix on its own
  // would shape the text again for every word.
  QTextLayout layout(text, font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  if (line.naturalTextWidth() > def->w) return false;
  auto xAt = [&](qsizetype at) { return def->x + qRound(line.cursorToX(static_cast<int>(at))); };
  // The first word names the row; the others stand over the columns.
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  qsizetype from = text.indexOf(words.front()) + words.front().size();
  for (qsizetype column = 1; column < words.size(); ++column) {
    const qsizetype at = text.indexOf(words[column], from);
    from = at + words[column].size();
    const int columnLeft = kColumnX + kColumnPitch * static_cast<int>(column - 1);
    if (xAt(at) >= columnLeft + kFieldWidth || xAt(from) <= columnLeft) return false;
  }
  return true;
}

QFont headerFont(const QFont& base) {
  const ControlDef* motor = findControl(kMotorHeader);
  const int width = QFontMetrics(base).horizontalAdvance(toQString(motor->text));
  return largestFittingFont(
      base,
      [](const QFont& font) {
        return headerFitsColumns(kMotorHeader, font) && headerFitsColumns(kTireHeader, font);
      },
      scaledPixelSize(base, motor->w, width));
}

QFont rowLabelFont(const QFont& base) {
  return largestFittingFont(base, [](const QFont& font) {
    const QFontMetrics metrics(font);
    return std::all_of(controlTable().begin(), controlTable().end(), [&](const ControlDef& def) {
      return def.kind != ControlKind::label || def.id == kMotorHeader || def.id == kTireHeader ||
             labelFits(def, metrics);
    });
  });
}

QString widestValueText(std::uint32_t max, const QFont& font) {
  const QString decimal = QString::number(max);
  const QString hex = u'$' + QString::number(max, 16).toUpper();
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(hex) > metrics.horizontalAdvance(decimal) ? hex : decimal;
}

QFont fittedControlFont(const QFont& base, const QString& text, int w, int h, bool button) {
  // A push button's frame and margins, and a line edit's frame, take this much of the box.
  const int widthRoom = w - (button ? 8 : 6);
  const int heightRoom = h - (button ? 4 : 4);
  const auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= widthRoom && metrics.height() <= heightRoom;
  };
  if (fits(base)) return base;
  return largestFittingFont(base, fits);
}

}  // namespace zentrax::editor
