// Test helpers around the synthetic images: byte-by-byte comparison, folders and files of their
// own, and a lock held by another process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "stats/stat_layout.h"
#include "synthetic_rom.h"

namespace zentrax::test {

// Every byte where the two images differ, with its offset in hex; empty when equal.
std::string byteDiff(const RomImage& expected, const RomImage& actual);
::testing::AssertionResult sameBytes(const RomImage& expected, const RomImage& actual);

// A folder of its own for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const RomImage& bytes);
RomImage readFile(const std::filesystem::path& path);

// Holds a file locked as another program would, until destroyed: an exclusive flock() from a
// child process; on Windows an open that shares nothing.
class ForeignLock {
 public:
  explicit ForeignLock(const std::filesystem::path& path);
  ~ForeignLock();
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int pid_ = -1;
#endif
};

}  // namespace zentrax::test
