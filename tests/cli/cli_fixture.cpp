/*
 * Test helpers behind the CLI suites. CliTest keeps the files a test writes in its own TempDir,
 * and the run functions call runZentraxStats in-process with string streams standing for stdout
 * and stderr. readColumn reads every stat straight from image bytes, so a test can check the tool
 * against a decoding of its own. withBytes builds expected images from the same offsets, and
 * lineCount checks how many lines a message has.
 */
#include "cli_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/zentrax_stats.h"

namespace zentrax::test {

std::string CliTest::put(const std::string& name, const RomImage& content) {
  writeFile(dir_.file(name), content);
  // Returns the full path of the written file, ready to pass to the tool as an argument.
  return path(name);
}

std::string CliTest::put(const std::string& name, const std::string& text) {
  return put(name, RomImage(text.begin(), text.end()));
}

std::string CliTest::path(const std::string& name) const {
  return dir_.file(name).string();
}

std::vector<std::string> CliTest::folderContent() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted because directory_iterator gives no fixed order, so tests can compare the list exactly.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult runTool(std::vector<std::string> args, FileIo& io) {
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  // The run happens in-process: args are moved in, and both streams are read out whole once it
  // returns.
  result.status = runZentraxStats(std::move(args), out, err, io);
  result.out = out.str();
  result.err = err.str();
  return result;
}

RunResult runToolWithInput(std::vector<std::string> args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  // This overload also passes a stream holding input as standard input; files still go through the
  // real file system.
  result.status = runZentraxStats(std::move(args), in, out, err, systemFileIo());
  result.out = out.str();
  result.err = err.str();
  return result;
}

RunResult runToolWithFailingOutput(std::vector<std::string> args) {
  std::ostringstream out;
  // Setting badbit before the run makes every write to out fail at once. out is not collected
  // because nothing can reach it.
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  RunResult result;
  result.status = runZentraxStats(std::move(args), out, err, systemFileIo());
  result.err = err.str();
  return result;
}

std::vector<std::pair<std::string, std::int64_t>> readColumn(const RomImage& rom) {
  const char* motors[] = {"standart", "red", "black", "silver", "gold", "hyper", "mega"};
  const char* tires[] = {"standart", "skinny", "nobblies", "dynafit", "scoopers"};
  // Words are stored little-endian: the bytes 0x34, 0x12 read as 0x1234, which is 4660.
  auto word = [&](std::uint32_t at) { return rom[at] | rom[at + 1] << 8; };
  std::vector<std::pair<std::string, std::int64_t>> stats;
  stats.emplace_back("base_top_speed", rom[kBase]);
  for (int m = 0; m < 7; ++m) {
    // Motor values are split: 7 low bytes, then the 7 high bytes. Red (m = 1) is rom[kMotor + 1] +
    // 256 * rom[kMotor + 8].
    stats.emplace_back(std::string("motor_accel.") + motors[m],
                       rom[kMotor + m] + 256 * rom[kMotor + 7 + m]);
  }
  for (int t = 0; t < 5; ++t) {
    stats.emplace_back(std::string("tires.normal.") + tires[t], word(kTires + 2 * t));
  }
  for (int t = 0; t < 5; ++t) {
    // The second tire set starts 10 bytes, five words, after the first.
    stats.emplace_back(std::string("tires.yellow_ai_rare.") + tires[t], word(kTires + 10 + 2 * t));
  }
  for (int k = 0; k < 21; ++k) {
    // k runs over 3 cars of 7 motors. k = 11 is car2.gold, read from the middle byte of its 3-byte
    // record, kTop + 1 + 33.
    stats.emplace_back("top_speed.car" + std::to_string(k / 7 + 1) + "." + motors[k % 7],
                       rom[kTop + 1 + 3 * k]);
  }
  for (int k = 0; k < 21; ++k) {
    stats.emplace_back("ai_accel.car" + std::to_string(k / 7 + 1) + "." + motors[k % 7],
                       word(kAi + 2 * k));
  }
  return stats;
}

RomImage withBytes(RomImage rom, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& bytes) {
  // rom is taken by value, so the caller's image is left as it was; offsets are not checked
  // against its size.
  for (const auto& [offset, value] : bytes) rom[offset] = value;
  return rom;
}

RomImage withBytes(RomImage rom,
                   std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> bytes) {
  return withBytes(std::move(rom), std::vector(bytes));
}

int lineCount(const std::string& text) {
  int lines = 0;
  // Counts newline characters only, so a last line without a newline is not counted.
  for (const char c : text) lines += c == '\n';
  return lines;
}

}  // namespace zentrax::test
