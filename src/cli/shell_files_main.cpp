// Writes the man pages and the shell completions of both programs into a folder, at build time:
// shell_files DIR VERSION DATE
#include <fstream>
#include <iostream>
#include <string>

#include "cli/shell_files.h"

namespace {

// Opens in binary mode so newlines are written exactly as in the text, with no translation. The
// fail bit is set if the open, the write or the close went wrong, and it stays set, so a single
// check at the end covers all three.
bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (out.fail()) std::cerr << "shell_files: cannot write " << path << "\n";
  return !out.fail();
}

}  // namespace

// Exits with 2 when the argument count is wrong and with 1 when any file could not be written.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: shell_files DIR VERSION DATE\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::string version = argv[2];
  const std::string date = argv[3];
  const zentrax::ToolDoc stats = zentrax::zentraxStatsDoc();
  const zentrax::ToolDoc editor = zentrax::zentraxEditorDoc();
  bool ok = true;
  for (const zentrax::ToolDoc* tool : {&stats, &editor}) {
    const std::string& name = tool->name;
    const std::string& other = tool == &stats ? editor.name : stats.name;
    // write is called before ok is tested, so a failure does not stop the later files from being
    // attempted. Each program's man page names the other program as its see-also.
    ok = write(dir + "/" + name + ".1", zentrax::manPage(*tool, version, date, other)) && ok;
    ok = write(dir + "/" + name + ".bash", zentrax::bashCompletion(*tool)) && ok;
    ok = write(dir + "/_" + name, zentrax::zshCompletion(*tool)) && ok;
    ok = write(dir + "/" + name + ".fish", zentrax::fishCompletion(*tool)) && ok;
  }
  return ok ? 0 : 1;
}
