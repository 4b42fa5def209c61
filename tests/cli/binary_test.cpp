// Runs the installed program itself, as a script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_fixture.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::TempDir;

// Result of one run of the installed binary. status stays -1 unless the process exited normally,
// so a run ended by a signal fails every status expectation here.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The text as one shell word. Built by appending: GCC 12 warns falsely about operator+ here.
std::string quoted(const std::string& text) {
  // Inside single quotes the shell takes every character literally, so only a single quote itself
  // needs handling.
  std::string q = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot appear within single quotes. It closes the run, adds an escaped
      // quote and opens a new run, so it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

// Reads a whole file into a string. The redirect files are truncated by each run, so each read
// sees only the latest run's output.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each argument is quoted on its own, so paths with blanks or quotes reach the tool as single
// words. Both streams go to the same two files in dir on every call.
Outcome runBinary(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = quoted(ZENTRAX_STATS_BINARY);
  for (const std::string& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  command += " >";
  command += quoted(dir.file("stdout").string());
  command += " 2>";
  command += quoted(dir.file("stderr").string());
  // std::system hands the line to the shell and returns a wait status, not an exit code; WIFEXITED
  // and WEXITSTATUS take the code out of it.
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = slurp(dir.file("stdout"));
  outcome.err = slurp(dir.file("stderr"));
  return outcome;
}

// Runs the real executable through a shell and checks its help, its JSON output, one write and one
// usage error.
TEST(ZentraxStatsBinary, BehavesAsTheToolInProcess) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string romPath = dir.file("game.nes").string();
  test::writeFile(romPath, rom);

  const Outcome help = runBinary(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: zentrax-stats"), std::string::npos) << help.out;

  const Outcome json = runBinary(dir, {"show", romPath, "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // The same command run in-process through runTool must print identical bytes. This ties the
  // executable to the entry point the other test files exercise.
  EXPECT_EQ(json.out, test::runTool({"show", romPath, "--json"}).out);

  const Outcome set = runBinary(dir, {"set", romPath, "top_speed.car2.gold=$4D"});
  EXPECT_EQ(set.status, 0) << set.err;
  // top_speed.car2.gold is entry 11 of the top speeds: car 2 starts at 7, and gold is the fifth
  // motor, 7 + 4. Records are 3 bytes with the speed in the middle one, so only kTop + 1 + 33
  // changes, to 0x4D from "$4D".
  EXPECT_TRUE(test::sameBytes(test::withBytes(rom, {{test::kTop + 1 + 3 * 11, 0x4D}}),
                              test::readFile(romPath)));

  // Cars are numbered k / 7 + 1 for k below 21, so car4 does not exist. The run must exit 2 with
  // exactly this one line and leave stdout empty.
  const Outcome unknown = runBinary(dir, {"set", romPath, "top_speed.car4.gold=1"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(
      unknown.err,
      "zentrax-stats: unknown stat \"top_speed.car4.gold\" (see 'zentrax-stats set --help')\n");
  EXPECT_EQ(unknown.out, "");
}

// The exit status of a shell command line, -1 when it did not exit.
int shellStatus(const std::string& line) {
  // The line goes whole, as one quoted word, to an explicit /bin/sh -c, so tests can use closed
  // descriptors, subshells and pipelines. A status of -1 again means the shell did not exit
  // normally.
  const int raw = std::system(("/bin/sh -c " + quoted(line)).c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ZentraxStatsBinary, AStandardOutputThatCannotBeWrittenExitsSeven) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string romPath = dir.file("game.nes").string();
  test::writeFile(romPath, rom);
  const std::string tool = quoted(ZENTRAX_STATS_BINARY) + " ";
  const std::string errors = " 2>" + quoted(dir.file("stderr").string());

  // >&- closes descriptor 1 before the tool starts, so its first write fails. The tool must exit 7
  // with the single line checked next.
  EXPECT_EQ(shellStatus(tool + "show " + quoted(romPath) + " >&-" + errors), 7);
  EXPECT_EQ(slurp(dir.file("stderr")), "zentrax-stats: cannot write to standard output\n");
  // A reading command whose output failed leaves the image as it was.
  EXPECT_TRUE(test::sameBytes(rom, test::readFile(romPath)));
  // /dev/full opens but fails every write for lack of space, a second way output can break. export
  // must end with 7 as well.
  EXPECT_EQ(shellStatus(tool + "export " + quoted(romPath) + " >/dev/full" + errors), 7);
}

// "| head -1": a reader that has gone ends the tool quietly, with the status of SIGPIPE as other
// tools end, and only once the file it changes is written.
TEST(ZentraxStatsBinary, AReaderThatHasGoneEndsTheToolQuietly) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string romPath = dir.file("game.nes").string();
  test::writeFile(romPath, rom);
  const std::string tool = quoted(ZENTRAX_STATS_BINARY) + " ";
  const std::string errors = " 2>" + quoted(dir.file("stderr").string());
  // The tool's own status is written to this file, because a pipeline's status is that of its last
  // command.
  const std::string status = dir.file("status").string();
  const std::string lines[] = {"show " + quoted(romPath),
                               "set " + quoted(romPath) + " base_top_speed=3",
                               "history " + quoted(romPath)};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // The sleep lets ":" exit without reading, so the tool then writes into a pipe with no reader.
    // The outer status is that of ":", so the inner status is echoed into the status file.
    EXPECT_EQ(shellStatus("(sleep 0.2; " + tool + line + errors + "; echo $? >" + quoted(status) +
                          ") | :"),
              0);
    // 141 is 128 + 13, the status the shell reports for a process ended by SIGPIPE.
    EXPECT_EQ(slurp(status), "141\n");
    EXPECT_EQ(slurp(dir.file("stderr")), "");
  }
  // The value from the set line reached the image even though that process then ended on SIGPIPE.
  EXPECT_EQ(test::readFile(romPath)[test::kBase], 3);
}

TEST(ZentraxStatsBinary, AStandardOutputThatIsAnInputIsRefusedAndNothingIsDone) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string game = dir.file("game.nes").string();
  // romPath is quoted for the shell; game stays the bare path, as the messages print it.
  const std::string romPath = quoted(game);
  test::writeFile(dir.file("game.nes"), rom);
  const std::string doc = "{\"format\": \"zentrax-stats/1\", \"stats\": {\"base_top_speed\": 1}}";
  const std::string docPath = quoted(dir.file("stats.json").string());
  const std::string tool = quoted(ZENTRAX_STATS_BINARY) + " ";
  const std::string errors = " 2>" + quoted(dir.file("stderr").string());
  const std::string outputIsInput = ", which the command reads; nothing was done\n";
  const std::string sameFile = ": the output is the same file as an input; nothing was written\n";
  // Standard input is an input like any named one: through "-", /dev/stdin or /dev/fd/N.
  const struct {
    // The shell text after the tool's name. >> and 1<> open the image as standard output without
    // truncating it, so the tool still sees the original bytes. A plain > would empty the file
    // before the tool ran.
    std::string line;
    // Expected stderr after the "zentrax-stats: " prefix.
    std::string message;
  } cases[] = {
      {"show " + romPath + " >>" + romPath, "standard output is " + game + outputIsInput},
      {"set " + romPath + " base_top_speed=1 --ips - >>" + romPath,
       "standard output is " + game + outputIsInput},
      {"set " + romPath + " base_top_speed=1 1<>" + romPath,
       "standard output is " + game + outputIsInput},
      {"export " + romPath + " >>" + romPath, "standard output is " + game + outputIsInput},
      {"show - <" + romPath + " >>" + romPath, "standard output is standard input" + outputIsInput},
      {"info - <" + romPath + " >>" + romPath, "standard output is standard input" + outputIsInput},
      {"show - --json <" + romPath + " >>" + romPath,
       "standard output is standard input" + outputIsInput},
      {"show /dev/stdin <" + romPath + " >>" + romPath,
       "standard output is /dev/stdin" + outputIsInput},
      {"export - -o " + romPath + " <" + romPath, game + sameFile},
      {"export /dev/stdin -o " + romPath + " <" + romPath, game + sameFile},
      {"export /dev/fd/3 -o " + romPath + " 3<" + romPath, game + sameFile},
      {"import " + romPath + " - --ips " + docPath + " <" + docPath,
       dir.file("stats.json").string() + sameFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The document is rewritten before each case, so every case starts from the same text and the
    // check below judges that case alone.
    test::writeFile(dir.file("stats.json"), RomImage(doc.begin(), doc.end()));
    // Every refusal exits 7; the lines below check that neither the image nor the document
    // changed.
    EXPECT_EQ(shellStatus(tool + c.line + errors), 7);
    EXPECT_EQ(slurp(dir.file("stderr")), "zentrax-stats: " + c.message);
    EXPECT_TRUE(test::sameBytes(rom, test::readFile(dir.file("game.nes"))));
    const RomImage left = test::readFile(dir.file("stats.json"));
    EXPECT_EQ(std::string(left.begin(), left.end()), doc);
  }
}

TEST(ZentraxStatsBinary, DocumentsAndImagesComeFromPipes) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string romPath = quoted(dir.file("game.nes").string());
  test::writeFile(dir.file("game.nes"), rom);
  const std::string tool = quoted(ZENTRAX_STATS_BINARY) + " ";
  const std::string errors = " 2>" + quoted(dir.file("stderr").string());
  const std::string doc = "{\"format\": \"zentrax-stats/1\", \"stats\": {\"base_top_speed\": 9}}";
  // bash's process substitution gives the document as a pipe, /dev/fd/N.
  EXPECT_EQ(shellStatus("bash -c " + quoted(tool + "import " + romPath + " <(echo " + quoted(doc) +
                                            ") >/dev/null" + errors)),
            0)
      << slurp(dir.file("stderr"));
  // The document's base_top_speed of 9 reached the image through the pipe.
  EXPECT_EQ(test::readFile(dir.file("game.nes"))[test::kBase], 9);
  // A pipe is bounded as a file is.
  EXPECT_EQ(shellStatus("bash -c " + quoted(tool + "import " + romPath +
                                            " <(head -c 2000000 /dev/zero)" + errors)),
            2);
  // 2,000,000 zero bytes pass the limit of 1048576, so the run ends with 2 and a message naming
  // the limit.
  EXPECT_NE(slurp(dir.file("stderr")).find("larger than 1048576 bytes"), std::string::npos);
  // An image given on standard input through a plain redirection is read like a file.
  EXPECT_EQ(shellStatus(tool + "show - <" + romPath + " >/dev/null" + errors), 0);
}

// Every input a command only reads comes as well from a file, standard input, a FIFO or a
// process substitution; a command that would write into standard input says why it cannot.
TEST(ZentraxStatsBinary, EveryReadInputTakesEveryKindOfInput) {
  TempDir dir;
  const RomImage rom = test::makeRom();
  const std::string romPath = dir.file("game.nes").string();
  test::writeFile(romPath, rom);
  const std::string base = dir.file("base.nes").string();
  // base differs from the image only in base_top_speed, so diff and --changed-from each have one
  // stat to report.
  test::writeFile(base, test::withBytes(rom, {{test::kBase, 7}}));
  const std::string docPath = dir.file("doc.json").string();
  {
    // The stream lives in a block, so the document is flushed and closed before any command reads
    // it.
    std::ofstream doc(docPath);
    doc << "{\"format\": \"zentrax-stats/1\", \"stats\": {\"base_top_speed\": 9}}";
  }
  // One FIFO path, removed and made again for each FIFO run.
  const std::string fifo = dir.file("fifo").string();
  const std::string tool = quoted(ZENTRAX_STATS_BINARY) + " ";
  // Both streams go to files that each run truncates, so each slurp sees that run's output only.
  const std::string output =
      " >" + quoted(dir.file("stdout").string()) + " 2>" + quoted(dir.file("stderr").string());

  struct Command {
    const char* name;
    std::string args;  // IN stands for the input, given as a file, -, a FIFO or <(...)
    // The file whose content stands in for IN, whichever kind it is given as.
    std::string input;
  };
  const Command commands[] = {
      {"show", "show IN", romPath},
      {"show --json", "show --json IN", romPath},
      {"info", "info --json IN", romPath},
      {"export", "export IN --format csv", romPath},
      {"export --changed-from", "export " + quoted(romPath) + " --changed-from IN", base},
      {"diff, first", "diff IN " + quoted(base), romPath},
      {"diff, second", "diff " + quoted(romPath) + " IN", base},
      {"a patch of an image read", "set IN base_top_speed=4 --bps -", romPath},
      {"import's document as a patch", "import " + quoted(romPath) + " IN --ups -", docPath},
  };
  for (const Command& c : commands) {
    // Both are set by the "file" run, which comes first in the list below; the three other kinds
    // must match them.
    std::string expected;
    int expectedStatus = -1;
    for (const char* kind : {"file", "-", "FIFO", "<(...)"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind);
      const std::string kindName = kind;
      // The "file" kind: the quoted path as it stands.
      std::string in = quoted(c.input);
      std::string before;
      if (kindName == "-") {
        in = "- <" + quoted(c.input);
      } else if (kindName == "FIFO") {
        // A FIFO left by an earlier command would make mkfifo fail, so it is removed first.
        std::filesystem::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The background cat blocks while opening the FIFO until the tool opens it to read, so
        // writer and reader meet whichever starts first.
        before = "cat " + quoted(c.input) + " >" + quoted(fifo) + " & ";
        in = quoted(fifo);
      } else if (kindName == "<(...)") {
        in = "<(cat " + quoted(c.input) + ")";
      }
      std::string args = c.args;
      // Replaces the first IN; each args holds exactly one.
      args.replace(args.find("IN"), 2, in);
      // bash rather than sh, because <(...) is a bash feature.
      const int status = shellStatus("bash -c " + quoted(before + tool + args + output));
      std::string out = slurp(dir.file("stdout"));
      // info names the file it read.
      if (const std::size_t name = out.find("\"file\":"); name != std::string::npos) {
        out.erase(name, out.find(',', name) - name);
      }
      if (kindName == "file") {
        expected = out;
        expectedStatus = status;
        // A file input may end with 0, or with 1 when diff finds differing stats; anything higher
        // is an error.
        EXPECT_LE(status, 1) << slurp(dir.file("stderr"));
        continue;
      }
      EXPECT_EQ(status, expectedStatus) << slurp(dir.file("stderr"));
      EXPECT_EQ(out, expected);
    }
  }
  // No reading command changed the image, including set when it writes its change as a patch to
  // standard output.
  EXPECT_TRUE(test::sameBytes(rom, test::readFile(romPath)));

  // Commands that write into their image, given "-" as the image. Each must refuse with 2, name
  // the ROM argument "-" in its message and print nothing.
  const std::string writers[] = {"set - base_top_speed=1", "import - " + quoted(docPath), "undo -",
                                 "history -"};
  for (const std::string& writer : writers) {
    SCOPED_TRACE(writer);
    EXPECT_EQ(shellStatus(tool + writer + " <" + quoted(romPath) + output), 2);
    EXPECT_NE(slurp(dir.file("stderr")).find("ROM is -: "), std::string::npos)
        << slurp(dir.file("stderr"));
    EXPECT_EQ(slurp(dir.file("stdout")), "");
  }
}

}  // namespace
}  // namespace zentrax
