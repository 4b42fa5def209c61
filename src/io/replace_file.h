// Writing a whole output file (a patch, an exported document) without ever leaving half of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/locked_file.h"

namespace zentrax {

// Writes bytes to a new temporary file in the same folder as path, flushes it to disk and only
// then moves it into place, so that path holds either its old content or all of the new. On
// failure the temporary file is removed and path is left as it was.
FileResult replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, FileIo& io,
                       NewFilePermissions permissions = NewFilePermissions::ordinary);

// Writes an output file (a patch, an exported document) of a command that reads inputs:
// - a new name, or an existing regular file, is replaced as replaceFile does; an existing file
//   keeps its mode (and its owner: one that belongs to another user, or that its owner may not
//   write, is accessDenied);
// - a symlink's target is replaced, the link stays;
// - an existing device, FIFO or socket is written straight through, never replaced (a FIFO with
//   no reader is openFailed at once, not a hang);
// - a target that is the same file as any input, by any name, is sameAsInput.
// Nothing is written on refusal.
FileResult writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                           const std::vector<std::string>& inputs, FileIo& io);

}  // namespace zentrax
