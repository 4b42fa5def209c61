// Paths as text, the way the system at hand spells them, for code above the seam that takes a
// path apart (a dialog's folder and proposed name) or judges a name the user typed.
#pragma once

#include <string>
#include <string_view>

namespace zentrax {

// The characters that separate a path's parts: "/" on POSIX, "\\/" on Windows.
std::string_view pathSeparators();
// The characters no file name may hold ("/" on POSIX; "\\/:*?\"<>|" on Windows).
std::string_view charactersNotInNames();

// The folder a path's last part lies in ("" for a bare name, "/" for "/name") and that part.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);
// A name without its last extension; a name that starts with its only dot keeps it.
std::string stemOf(const std::string& name);

}  // namespace zentrax
