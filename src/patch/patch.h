// What building or applying a patch comes to, for IPS, BPS and UPS alike.
#pragma once

#include <cstdint>
#include <vector>

namespace zentrax {

enum class PatchFormat { ips, bps, ups };

enum class PatchStatus {
  ok,              // the patch turns source into target
  noChange,        // source and target are equal; there is nothing to write
  sizeMismatch,    // source and target differ in length; only same-size edits are written
  offsetTooLarge,  // IPS: a change lies where a 3-byte offset cannot reach (past 0xFFFFFF)
};

struct Patch {
  PatchStatus status = PatchStatus::ok;
  std::vector<std::uint8_t> bytes;  // the whole patch file when status is ok, else empty
};

}  // namespace zentrax
