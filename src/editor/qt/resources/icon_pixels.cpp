// Writes the pixels of a picture as a C++ array, so that the editor shows its icon without
// decoding an image file at start-up: icon_pixels IN.png OUT.inc
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_pixels IN.png OUT.inc\n");
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "png");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) {
    std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "// Made by icon_pixels from %s.\n", argv[1]);
  std::fprintf(out, "constexpr int kIconSize = %d;\n", image.width());
  std::fprintf(out, "alignas(4) constexpr unsigned char kIconPixels[] = {");
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const unsigned char*>(image.constScanLine(y));
    for (int x = 0; x < image.width() * 4; ++x) {
      std::fprintf(out, "%s%u,", x % 16 == 0 ? "\n  " : " ", static_cast<unsigned>(line[x]));
    }
  }
  std::fprintf(out, "\n};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
