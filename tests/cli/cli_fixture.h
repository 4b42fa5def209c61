// Runs zentrax-stats in-process on synthetic images in a folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "io/file_io.h"
#include "rom_fixture.h"

namespace zentrax::test {

// A folder of its own for each test, and the files the tool is run on.
class CliTest : public ::testing::Test {
 public:
  // Writes a file into the test's folder; its path.
  std::string put(const std::string& name, const RomImage& content);
  std::string put(const std::string& name, const std::string& text);
  std::string path(const std::string& name) const;
  // The names in the test's folder, sorted.
  std::vector<std::string> folderContent() const;

 protected:
  TempDir dir_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult runTool(std::vector<std::string> args, FileIo& io = systemFileIo());
// With input as standard input.
RunResult runToolWithInput(std::vector<std::string> args, const std::string& input);
// With a standard output that fails every write, as a full disk or a closed pipe does.
RunResult runToolWithFailingOutput(std::vector<std::string> args);

// The 60 stats of an image, name and value in the tool's order, as the layout's read column
// gives them, worked out here byte by byte.
std::vector<std::pair<std::string, std::int64_t>> readColumn(const RomImage& rom);

// A copy of rom with the given bytes replaced.
RomImage withBytes(RomImage rom,
                   std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> bytes);
RomImage withBytes(RomImage rom, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& bytes);

// The number of lines in text, which must end in a newline to count its last line.
int lineCount(const std::string& text);

}  // namespace zentrax::test
