/*
 * Builds a BPS patch for two images of equal length. It walks them in runs where the bytes either
 * all match or all differ, then ends with the three checksums. A matching run becomes a SourceRead
 * action; a differing run becomes a TargetRead action followed by the target's bytes.
 */
#include "patch/bps.h"

#include <cstddef>

#include "patch/variable_number.h"

namespace zentrax {
namespace {

enum Action : std::uint64_t { kSourceRead = 0, kTargetRead = 1 };

// An action is one variable-length number: the length minus one, shifted left two bits, with the
// action in the low bits. The length must be at least one, which every run has; e.g. a TargetRead
// of 3 bytes is (2 << 2) | 1 = 9.
void putAction(std::vector<std::uint8_t>& out, Action action, std::uint64_t length) {
  putVariableNumber(out, ((length - 1) << 2) | action);
}

}  // namespace

Patch makeBpsPatch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
  if (source.size() != target.size()) return {PatchStatus::sizeMismatch, {}};
  std::vector<std::uint8_t> out = {'B', 'P', 'S', '1'};
  putVariableNumber(out, source.size());
  putVariableNumber(out, target.size());
  putVariableNumber(out, 0);  // no metadata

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

  putChecksums(out, source, target);
  return {PatchStatus::ok, std::move(out)};
}

}  // namespace zentrax
