// Writes a synthetic recognised image (the test fixture) to the path given, for tests and
// benchmarks that drive the real programs from a script.
#include <cstdio>

#include "synthetic_rom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argc > 0 ? argv[0] : "make_test_rom");
    return 2;
  }
  const zentrax::RomImage rom = zentrax::test::makeRom();
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(rom.data(), 1, rom.size(), out) != rom.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
