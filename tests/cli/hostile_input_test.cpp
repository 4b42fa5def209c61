// Input meant to crash, hang or fool zentrax-stats, and the values set takes, warns about or
// refuses: each case with its exit status and message, and the ROM checked byte by byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "cli/status_text.h"
#include "cli_fixture.h"
#include "rom_fixture.h"
#include "stats/crc32.h"

namespace zentrax {
namespace {

using test::kBase;
using test::makeRom;
using test::readFile;
using test::RunResult;
using test::runTool;
using test::runToolWithInput;
using test::sameBytes;
using test::withBytes;

using HostileInputTest = test::CliTest;

// One value handed to set and what must follow from it.
struct SetValueCase {
  const char* name;
  std::string value;  // after "base_top_speed=" (a byte) or "motor_accel.red=" (a word)
  // true picks the two-byte motor_accel.red, false the one-byte base_top_speed.
  bool word;
  int status;
  std::optional<std::uint16_t> written;  // nothing when refused
  const char* message;                   // part of stderr; "" when there is none
};

TEST_F(HostileInputTest, SetTakesWholeNumbersOnlyAndWarnsOfValuesTooWide) {
  // Accepted forms: decimal, $ or 0x/0X hex, % binary, a leading sign. A value too wide keeps its
  // low bits and gets a warning: 300 - 256 = 44, and -1 as a word is 65535. Any other text is
  // refused, and the message says what the editor's field would read from it.
  const SetValueCase cases[] = {
      {"decimal", "99", false, kExitOk, 99, ""},
      {"$ hexadecimal", "$1F", false, kExitOk, 0x1F, ""},
      {"0x hexadecimal", "0x1F", false, kExitOk, 0x1F, ""},
      {"0X hexadecimal, lower-case digits", "0X1f", false, kExitOk, 0x1F, ""},
      {"binary", "%101", false, kExitOk, 5, ""},
      {"plus sign", "+7", false, kExitOk, 7, ""},
      {"word", "1500", true, kExitOk, 1500, ""},
      {"too wide: warned, low bits written", "300", false, kExitOk, 44,
       "warning: base_top_speed: \"300\" does not fit 0..255; 44 is written"},
      {"negative: warned", "-1", true, kExitOk, 0xFFFF, "does not fit 0..65535; 65535 is written"},
      {"past 64 bits: warned", "99999999999999999999", false, kExitOk, 255, "255 is written"},
      {"empty, as an unset shell variable gives", "", false, kExitUsage, std::nullopt,
       "bad value in \"base_top_speed=\": the value is empty (decimal, $hex, 0xhex or %binary; "
       "the editor's field would read it as 0); nothing written"},
      {"thousands separator", "1,500", true, kExitUsage, std::nullopt,
       "bad value in \"motor_accel.red=1,500\": \"1,500\" is not a number (decimal, $hex, 0xhex "
       "or %binary; the editor's field would read it as 1); nothing written"},
      {"trailing letters", "12abc", false, kExitUsage, std::nullopt, "would read it as 12"},
      {"0x without digits", "0x", false, kExitUsage, std::nullopt, "would read it as 0"},
      {"$ without digits", "$", false, kExitUsage, std::nullopt, "\"$\" is not a number"},
      {"sign alone", "-", false, kExitUsage, std::nullopt, "\"-\" is not a number"},
      {"leading blank", " 5", false, kExitUsage, std::nullopt, "would read it as 5"},
      {"trailing blank", "5 ", false, kExitUsage, std::nullopt, "would read it as 5"},
      {"exponent", "1e3", true, kExitUsage, std::nullopt, "would read it as 1"},
      {"binary digit 2", "%12", false, kExitUsage, std::nullopt, "would read it as 1"},
      {"hex digit past F", "0x1G", false, kExitUsage, std::nullopt, "would read it as 0"},
  };
  const RomImage rom = makeRom();
  for (const SetValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.word ? "motor_accel.red" : "base_top_speed";
    // The image is rewritten for every case, so each starts from the same bytes.
    const std::string file = put("game.nes", rom);
    // --no-restore-point keeps these runs from making restore points.
    const RunResult run = runTool({"set", file, name + "=" + c.value, "--no-restore-point"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.message == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    RomImage expected = rom;
    if (c.written && c.word) {
      // The motor table keeps low bytes first, then the high bytes 7 later; red is the second.
      expected = withBytes(rom, {{test::kMotor + 1, static_cast<std::uint8_t>(*c.written)},
                                 {test::kMotor + 8, static_cast<std::uint8_t>(*c.written >> 8)}});
    } else if (c.written) {
      expected = withBytes(rom, {{kBase, static_cast<std::uint8_t>(*c.written)}});
    }
    EXPECT_TRUE(sameBytes(expected, readFile(file)));
  }
}

// BPS numbers: seven bits a byte, low first, the last byte marked by its top bit.
void appendBpsNumber(RomImage& patch, std::uint64_t value) {
  // Each byte carries 7 bits, low first, and the top bit marks the last. Subtracting 1 after every
  // continued byte gives each number a single encoding: 128 becomes 0x00, 0x80.
  while (true) {
    const std::uint8_t x = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      patch.push_back(0x80 | x);
      return;
    }
    patch.push_back(x);
    --value;
  }
}

void appendLittleEndian32(RomImage& patch, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) patch.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// A BPS patch for rom that states a target of targetSize bytes and holds one action.
RomImage bpsWithTarget(const RomImage& rom, std::uint64_t targetSize) {
  // Source size, target size and a metadata size of 0, followed by one action.
  RomImage patch = {'B', 'P', 'S', '1'};
  appendBpsNumber(patch, rom.size());
  appendBpsNumber(patch, targetSize);
  appendBpsNumber(patch, 0);
  // Action 3 sits in the low two bits and length - 1 above them, so one action covers the whole
  // stated target.
  appendBpsNumber(patch, (targetSize - 1) << 2 | 3);  // TargetCopy, at once past the target
  // The copy's relative offset, encoded as 0.
  appendBpsNumber(patch, 0);
  appendLittleEndian32(patch, crc32(rom));
  appendLittleEndian32(patch, 0);
  // The patch's own CRC covers every byte before it, so that checksum holds and the case turns on
  // the stated target size.
  appendLittleEndian32(patch, crc32(patch));
  return patch;
}

// An IPS patch of count run-length records, each filling the same 64 KiB at offset.
RomImage ipsOfRuns(std::uint32_t offset, int count) {
  RomImage patch = {'P', 'A', 'T', 'C', 'H'};
  for (int i = 0; i < count; ++i) {
    // Each record holds a 3-byte offset, a size of 0 marking a run, the run length 0xFFFF and the
    // fill byte i. At 0xFEFFFF a single run ends at 0xFFFFFE, 16777214 bytes; 1000 runs write
    // about 65.5 million bytes.
    const std::uint8_t record[] = {static_cast<std::uint8_t>(offset >> 16),
                                   static_cast<std::uint8_t>(offset >> 8),
                                   static_cast<std::uint8_t>(offset),
                                   0,
                                   0,
                                   0xFF,
                                   0xFF,
                                   static_cast<std::uint8_t>(i)};
    patch.insert(patch.end(), std::begin(record), std::end(record));
  }
  patch.insert(patch.end(), {'E', 'O', 'F'});
  return patch;
}

// Wraps the given stats entries in a document of the tool's format.
std::string document(const std::string& stats) {
  return R"({"format": "zentrax-stats/1", "stats": {)" + stats + "}}";
}

struct HostileCase {
  const char* name;
  std::vector<std::string> args;  // "ROM" stands for the case's image, "FILE" for its file
  std::string file;               // the content of FILE, when the case uses one
  std::string input;              // standard input
  int status;
  // find of an empty string always succeeds, so "" accepts any output.
  const char* out;  // part of stdout; "" for any
  const char* err;  // part of stderr; "" for none at all
};

TEST_F(HostileInputTest, NoInputCrashesHangsOrFoolsTheTool) {
  const RomImage rom = makeRom();
  const auto text = [](const RomImage& bytes) { return std::string(bytes.begin(), bytes.end()); };
  // The 9 letters overwrite header bytes 7 to 15.
  RomImage diskDude = rom;
  const std::string junk = "DiskDude!";
  std::copy(junk.begin(), junk.end(), diskDude.begin() + 7);
  // 0x14 sets bits 2-3 to 01; its high nibble 1 would be mapper bits. Read as iNES 1.0, 0x10 gives
  // mapper 0x10 | 4 = 20, but archaic headers ignore byte 7 and report 4.
  const RomImage archaicBits = withBytes(rom, {{7, 0x14}});
  const HostileCase cases[] = {
      {"a stat's number past a double",
       {"import", "ROM", "FILE"},
       document(R"("base_top_speed": 1e400)"),
       "",
       kExitUsage,
       "",
       "1e400"},
      {"a number past a double outside the stats",
       {"import", "ROM", "FILE"},
       R"({"format": "zentrax-stats/1", "stats": {}, "x": -1e999})",
       "",
       kExitUsage,
       "",
       "nothing written"},
      {"a document from standard input past a double",
       {"import", "ROM", "-"},
       "",
       document(R"("base_top_speed": 1E+400)"),
       kExitUsage,
       "",
       "standard input: "},
      {"BPS naming a 1 GiB target",
       {"diff", "ROM", "FILE"},
       text(bpsWithTarget(rom, std::uint64_t{1} << 30)),
       "",
       kExitUsage,
       "",
       "its target of 1073741824 bytes is larger than the 16 MiB a patch may make"},
      {"IPS rewriting the same 64 KiB over and over",
       {"diff", "ROM", "FILE"},
       text(ipsOfRuns(0x10000, 1000)),
       "",
       kExitUsage,
       "",
       "more than 32 MiB in all"},
      {"IPS growing the image to its limit",
       {"diff", "ROM", "FILE"},
       text(ipsOfRuns(0xFEFFFF, 1)),
       "",
       kExitOk,
       "outside the stats: 16515054 bytes change, none in the header: 0x40010-0xfffffd; the "
       "length changes from 262160 to 16777214 bytes",
       ""},
      {"archaic header: junk in bytes 7-15",
       {"info", "FILE"},
       text(diskDude),
       "",
       kExitOk,
       "dump: archaic iNES\nmapper: 4\n",
       ""},
      {"archaic header: byte 7 bits 2-3 are 01",
       {"info", "FILE"},
       text(archaicBits),
       "",
       kExitOk,
       "dump: archaic iNES\nmapper: 4\n",
       ""},
      {"iNES 1.0 keeps byte 7's mapper bits",
       {"info", "FILE"},
       text(withBytes(rom, {{7, 0x10}})),
       "",
       kExitOk,
       "dump: iNES 1.0\nmapper: 20\n",
       ""},
      {"show from standard input",
       {"show", "-", "--json"},
       "",
       text(rom),
       kExitOk,
       "\"base_top_speed\"",
       ""},
      {"info from standard input",
       {"info", "-"},
       "",
       text(rom),
       kExitOk,
       "file: standard input\n",
       ""},
      {"diff's B from standard input",
       {"diff", "ROM", "-"},
       "",
       text(withBytes(rom, {{kBase, 1}})),
       kExitDiffer,
       "base_top_speed: ",
       ""},
      {"export from standard input",
       {"export", "-"},
       "",
       text(rom),
       kExitOk,
       "\"format\": \"zentrax-stats/1\"",
       ""},
      {"standard input twice",
       {"diff", "-", "-"},
       "",
       text(rom),
       kExitUsage,
       "",
       "standard input can be read only once"},
      {"an unknown image from standard input",
       {"show", "-"},
       "",
       "not an image",
       5,
       "",
       "standard input: not a recognised Zentrax image"},
      {"an empty standard input",
       {"info", "-"},
       "",
       "",
       kExitUnreadable,
       "",
       "standard input: the file is empty"},
      {"--version", {"--version"}, "", "", kExitOk, "zentrax-stats " ZENTRAX_VERSION "\n", ""},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string romPath = put("game.nes", rom);
    // FILE is written in every case, empty when the case does not use it.
    const std::string filePath = put("input", c.file);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "ROM" ? romPath : arg == "FILE" ? filePath : arg);
    }
    const RunResult run = runToolWithInput(args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    // No case, refused or not, changes the image.
    EXPECT_TRUE(sameBytes(rom, readFile(romPath)));
  }
}

// POSIX names are bytes, of any encoding, and the environment says where restore points go;
// Windows names are UTF-16, which the tool receives as UTF-8, and its state folder is Windows'
// own (see windows_test.cpp).
#ifndef _WIN32
TEST_F(HostileInputTest, InfoJsonOfANameThatIsNotUtf8IsStillJson) {
  // The bytes 0xFF and 0xFE are never valid in UTF-8.
  const std::string name = put(std::string("game\xff\xfe.nes"), makeRom());
  const RunResult run = runTool({"info", name, "--json"});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // Each bad byte comes out as U+FFFD, whose UTF-8 is EF BF BD, so the output still parses as
  // JSON.
  EXPECT_NE(run.out.find("game\xef\xbf\xbd\xef\xbf\xbd.nes"), std::string::npos) << run.out;
}

// Restores an environment variable when the test ends.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    // value_ stays empty when the variable is unset, so the destructor unsets it again.
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_) {
      ::setenv(name_, value_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Copies are deleted so that only one object restores the variable.
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; here the names are literals.
  const char* name_;
  std::optional<std::string> value_;
};

TEST_F(HostileInputTest, WithNowhereForRestorePointsTheMessageSaysWhatIsWrong) {
  // Saved before the cases change them, and restored when the test ends, even after failed
  // expectations.
  const SavedVariable state("XDG_STATE_HOME");
  const SavedVariable home("HOME");
  struct Case {
    const char* name;
    // nullptr unsets the variable. The third case sets XDG_STATE_HOME to "" and expects "is not
    // set", so an empty value counts as unset.
    const char* state;  // nullptr: unset
    const char* home;
    const char* message;
  };
  const Case cases[] = {
      {"both unset", nullptr, nullptr, "(neither XDG_STATE_HOME nor HOME is set)"},
      {"a relative XDG_STATE_HOME", "state", nullptr,
       "(XDG_STATE_HOME (\"state\") is not an absolute path and HOME is not set)"},
      {"a relative HOME", "", "home",
       "(XDG_STATE_HOME is not set and HOME (\"home\") is not an absolute path)"},
  };
  const RomImage rom = makeRom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [variable, value] : {std::pair{"XDG_STATE_HOME", c.state}, {"HOME", c.home}}) {
      if (value) {
        ::setenv(variable, value, 1);
      } else {
        ::unsetenv(variable);
      }
    }
    const std::string file = put("game.nes", rom);
    const RunResult run = runTool({"set", file, "base_top_speed=1"});
    // With nowhere to put a restore point, set exits with kExitWriteFailed and writes nothing to
    // the image.
    EXPECT_EQ(run.status, kExitWriteFailed);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(sameBytes(rom, readFile(file)));
  }
}
#endif

}  // namespace
}  // namespace zentrax
