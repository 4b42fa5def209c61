#include "editor/qt/font_fit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

bool labelFits(const ControlDef& label, const QFontMetrics& metrics, qreal scale) {
  // Text wrapped in a box at scale s is the text wrapped in the box shrunk by s at scale 1.
  const int room = static_cast<int>(visibleWidth(label) / scale);
  const int height = static_cast<int>(label.h / scale);
  const QRect used =
      metrics.boundingRect(QRect(0, 0, room, height),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, toQString(label.text));
  return used.width() <= room && used.height() <= height;
}

// Where a header's words fall in a font: the width of its line, and the x range of each word
// that stands over a column, from the label's left.
struct HeaderLine {
  qreal width = 0;
  std::vector<std::pair<qreal, qreal>> columnWords;
};

HeaderLine measureHeader(const ControlDef& def, const QFont& font) {
  const QString text = toQString(def.text);
  // One layout of the whole line gives every word's position; measuring each prefix on its own
  // would shape the text again for every word.
  QTextLayout layout(text, font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  HeaderLine measured{line.naturalTextWidth(), {}};
  // The first word names the row; the others stand over the columns.
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  qsizetype from = text.indexOf(words.front()) + words.front().size();
  for (qsizetype column = 1; column < words.size(); ++column) {
    const qsizetype at = text.indexOf(words[column], from);
    from = at + words[column].size();
    measured.columnWords.emplace_back(line.cursorToX(static_cast<int>(at)),
                                      line.cursorToX(static_cast<int>(from)));
  }
  return measured;
}

// Whether the header, measured as line and with its lengths multiplied by scale, stays on one
// line of its label and has each column word overlap the x range of its column of value fields.
bool fitsColumns(const ControlDef& def, const HeaderLine& line, qreal scale) {
  if (line.width * scale > def.w) return false;
  for (std::size_t column = 0; column < line.columnWords.size(); ++column) {
    const auto [begin, end] = line.columnWords[column];
    const int columnLeft = kColumnX + kColumnPitch * static_cast<int>(column);
    if (def.x + qRound(begin * scale) >= columnLeft + kFieldWidth ||
        def.x + qRound(end * scale) <= columnLeft) {
      return false;
    }
  }
  return true;
}

}  // namespace

QFont largestFittingFont(const QFont& base, const FitTest& fits, const QFont& measured) {
  constexpr int kSmallest = 6;
  const int measuredPixels = QFontInfo(measured).pixelSize();
  const int largest = std::max(base.pixelSize() > 0 ? base.pixelSize() : measuredPixels, kSmallest);
  int pixels = largest;
  while (pixels > kSmallest && !fits(measured, qreal(pixels) / measuredPixels)) --pixels;
  // At its own size the base font stays as it is, in points when it was given so.
  QFont font = base;
  if (pixels < largest) font.setPixelSize(pixels);
  if (pixels == measuredPixels && font == measured) return font;
  while (pixels > kSmallest && !fits(font, 1)) font.setPixelSize(--pixels);
  return font;
}

QFont largestFittingFont(const QFont& base, const FitTest& fits) {
  return largestFittingFont(base, fits, base);
}

bool headerFitsColumns(ControlId header, const QFont& font, qreal scale) {
  const ControlDef* def = findControl(header);
  if (def == nullptr || def->kind != ControlKind::label) return false;
  return fitsColumns(*def, measureHeader(*def, font), scale);
}

QFont headerFont(const QFont& base) {
  const ControlDef& motor = *findControl(kMotorHeader);
  const ControlDef& tire = *findControl(kTireHeader);
  // A font's layout of the headers serves every size judged in it.
  QFont laidOut;
  std::optional<std::pair<HeaderLine, HeaderLine>> lines;
  return largestFittingFont(base, [&](const QFont& font, qreal scale) {
    if (!lines || !(font == laidOut)) {
      laidOut = font;
      lines.emplace(measureHeader(motor, font), measureHeader(tire, font));
    }
    return fitsColumns(motor, lines->first, scale) && fitsColumns(tire, lines->second, scale);
  });
}

bool isTitleLabel(ControlId id) {
  return id == kPathLabel || id == kPendingTitle || id == kHistoryTitle;
}

QFont labelFont(const QFont& base, bool titles) {
  return largestFittingFont(base, [&](const QFont& font, qreal scale) {
    const QFontMetrics metrics(font);
    return std::all_of(controlTable().begin(), controlTable().end(), [&](const ControlDef& def) {
      return def.kind != ControlKind::label || def.id == kMotorHeader || def.id == kTireHeader ||
             isTitleLabel(def.id) != titles || labelFits(def, metrics, scale);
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
  const auto fits = [&](const QFont& font, qreal scale) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) * scale <= widthRoom &&
           metrics.height() * scale <= heightRoom;
  };
  if (fits(base, 1)) return base;
  return largestFittingFont(base, fits);
}

}  // namespace zentrax::editor
