// Writes a synthetic image of the recognised revision: a header, a patterned body, the signature.
#include <cstdio>
#include <vector>

#include "stats/stat_layout.h"

// Status 2 for a wrong argument count, 1 for a failed write, 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  // A 16-byte header, then 16 blocks of 16384 bytes, 262160 bytes in all; the header's fifth byte,
  // 16, gives that block count.
  std::vector<unsigned char> image(16 + 16 * 16384);
  // Each byte is i * 31 + 7 cut to eight bits: byte 1 is 38, byte 9 is 286 - 256 = 30.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 31 + 7);
  const unsigned char header[] = {'N', 'E', 'S', 0x1A, 16, 0, 0x40, 0};
  std::copy(std::begin(header), std::end(header), image.begin());
  for (unsigned i = 0; i < zentrax::kSignatureSize; ++i) {
    // Low byte first: byte i takes bits 8i to 8i + 7 of the signature value.
    image[zentrax::kSignatureOffset + i] =
        static_cast<unsigned char>(zentrax::kSignatureValue >> (8 * i));
  }
  FILE* out = std::fopen(argv[1], "wb");
  // A failed open, a short write or a failed close all end here with status 1.
  if (out == nullptr || std::fwrite(image.data(), 1, image.size(), out) != image.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
