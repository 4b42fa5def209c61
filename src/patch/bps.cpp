#include "patch/bps.h"

#include <cstddef>

#include "stats/crc32.h"

namespace zentrax {
namespace {

enum Action : std::uint64_t { kSourceRead = 0, kTargetRead = 1 };

// Seven bits a byte, low first, the last byte marked by its top bit; each continuation also
// drops one, so that every number has exactly one encoding.
void putNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (true) {
    const auto low = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      out.push_back(0x80 | low);
      return;
    }
    out.push_back(low);
    --value;
  }
}

void putAction(std::vector<std::uint8_t>& out, Action action, std::uint64_t length) {
  putNumber(out, ((length - 1) << 2) | action);
}

void putLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Patch makeBpsPatch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
  if (source.size() != target.size()) return {PatchStatus::sizeMismatch, {}};
  std::vector<std::uint8_t> out = {'B', 'P', 'S', '1'};
  putNumber(out, source.size());
  putNumber(out, target.size());
  putNumber(out, 0);  // no metadata

  bool changed = false;
  std::size_t at = 0;
  while (at < target.size()) {
    const bool same = source[at] == target[at];
    std::size_t end = at + 1;
    while (end < target.size() && (source[end] == target[end]) == same) ++end;
    if (same) {
      putAction(out, kSourceRead, end - at);
    } else {
      changed = true;
      putAction(out, kTargetRead, end - at);
      out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(at),
                 target.begin() + static_cast<std::ptrdiff_t>(end));
    }
    at = end;
  }
  if (!changed) return {PatchStatus::noChange, {}};

  putLittleEndian32(out, crc32(source));
  putLittleEndian32(out, crc32(target));
  putLittleEndian32(out, crc32(out));
  return {PatchStatus::ok, std::move(out)};
}

}  // namespace zentrax
