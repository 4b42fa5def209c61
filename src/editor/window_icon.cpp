#include "editor/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zentrax::editor {
namespace {

// The drawing of packaging/zentrax-editor.svg, on its 128 x 128 grid.
void paintIcon(QPainter& painter) {
  const QColor ink(0x1b, 0x1e, 0x27);
  const QColor cream(0xff, 0xf4, 0xdc);
  painter.setRenderHint(QPainter::Antialiasing);
  // The cartridge shell and its contact edge.
  QPainterPath shell;
  shell.moveTo(20, 10);
  shell.lineTo(108, 10);
  shell.quadTo(116, 10, 116, 18);
  shell.lineTo(116, 106);
  shell.lineTo(104, 106);
  shell.lineTo(104, 118);
  shell.lineTo(24, 118);
  shell.lineTo(24, 106);
  shell.lineTo(12, 106);
  shell.lineTo(12, 18);
  shell.quadTo(12, 10, 20, 10);
  painter.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(QColor(0x4a, 0x52, 0x66));
  painter.drawPath(shell);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xc9, 0xa4, 0x4a));
  painter.drawRect(30, 108, 68, 6);
  // The label.
  painter.setPen(QPen(ink, 2));
  painter.setBrush(QColor(0xf2, 0x8b, 0x2d));
  painter.drawRoundedRect(24, 20, 80, 80, 6, 6);
  // The gauge: its scale from lower left over the top to lower right, the red zone, the needle.
  const QRectF dial(36, 38, 56, 56);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(dial, -40 * 16, 260 * 16);
  painter.setPen(QPen(QColor(0xb3, 0x12, 0x0f), 7, Qt::SolidLine, Qt::RoundCap));
  painter.drawArc(dial, -40 * 16, 75 * 16);
  painter.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(64, 66), QPointF(84, 46));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(QPointF(64, 66), 6, 6);
  // The grid of numbers.
  painter.setPen(QPen(ink, 1));
  painter.setBrush(cream);
  for (const int x : {44, 58, 72}) painter.drawRoundedRect(QRectF(x, 84, 12, 8), 1.5, 1.5);
}

}  // namespace

QIcon programIcon() {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.scale(64.0 / 128.0, 64.0 / 128.0);
  paintIcon(painter);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace zentrax::editor
