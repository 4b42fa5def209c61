#include "editor/qt/window_icon.h"

#include <QImage>
#include <QPixmap>

namespace zentrax::editor {
namespace {

#include "icon_pixels.inc"

}  // namespace

QIcon programIcon() {
  // The image reads the pixels where they lie, in the program's read-only data.
  const QImage image(kIconPixels, kIconSize, kIconSize, QImage::Format_ARGB32);
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace zentrax::editor
