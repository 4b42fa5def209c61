#include "patch/ups.h"

#include <cstddef>

#include "patch/variable_number.h"

namespace zentrax {

Patch makeUpsPatch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
  if (source.size() != target.size()) return {PatchStatus::sizeMismatch, {}};
  std::vector<std::uint8_t> out = {'U', 'P', 'S', '1'};
  putVariableNumber(out, source.size());
  putVariableNumber(out, target.size());

  bool changed = false;
  std::size_t recordEnd = 0;  // where the previous record's zero byte left off
  std::size_t at = 0;
  while (at < target.size()) {
    if (source[at] == target[at]) {
      ++at;
      continue;
    }
    changed = true;
    putVariableNumber(out, at - recordEnd);
    while (at < target.size() && source[at] != target[at]) {
      out.push_back(source[at] ^ target[at]);
      ++at;
    }
    // The zero byte stands for the unchanged byte after the run, or for none at the end.
    out.push_back(0);
    ++at;
    recordEnd = at;
  }
  if (!changed) return {PatchStatus::noChange, {}};

  putChecksums(out, source, target);
  return {PatchStatus::ok, std::move(out)};
}

}  // namespace zentrax
