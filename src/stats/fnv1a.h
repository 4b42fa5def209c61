// FNV-1a, 64 bits: the short hash that names files by a path (the previous version's histories,
// the notes of which journal a path's points go to) and digests a long part of an identity. Its
// values are in stored file names: it never changes.
#pragma once

#include <cstdint>
#include <string_view>

namespace zentrax {

inline constexpr std::uint64_t kFnv1aStart = 0xcbf29ce484222325ULL;

constexpr std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = kFnv1aStart) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace zentrax
