#include "io/path_text.h"

namespace zentrax {

std::string_view pathSeparators() {
#ifdef _WIN32
  return "\\/";
#else
  return "/";
#endif
}

std::string_view charactersNotInNames() {
#ifdef _WIN32
  return "\\/:*?\"<>|";
#else
  return "/";
#endif
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  if (slash == std::string::npos) return {};
  // The root stays a folder of its own; a run of separators counts as one.
  std::size_t end = path.find_last_not_of(pathSeparators(), slash);
  if (end == std::string::npos) return path.substr(0, 1);
  // "C:\name": the drive's root, not the drive's current folder.
  if (end == 1 && path[1] == ':' && pathSeparators().size() > 1) return path.substr(0, 3);
  return path.substr(0, end + 1);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stemOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

}  // namespace zentrax
