/*
 * Applies IPS, BPS and UPS patches to an image held in memory, returning either the new image or a
 * refusal with a status and a message for the user. patchFormatOf picks the format from the
 * leading magic bytes, and applyPatch dispatches to the matching applier. BPS and UPS share
 * checkedFooter, which verifies the patch's own CRC-32 before anything is parsed, and
 * checkedTarget, which accepts a result only if its CRC-32 matches the footer. Sizes read from a
 * patch are checked against the bytes left and against kIpsSizeLimit before memory is taken or
 * written.
 */
#include "patch/apply.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "patch/variable_number.h"
#include "stats/crc32.h"

namespace zentrax {
namespace {

// The refusal carries an empty image; images are returned only with ApplyStatus::ok.
Applied refused(ApplyStatus status, std::string message) {
  return {status, std::move(message), {}};
}

std::string hex32(std::uint32_t value) {
  char text[16];
  // Prints eight lowercase hex digits with leading zeros; the buffer holds them and the
  // terminator.
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
  // A span shorter than the magic, an empty one included, never matches.
  if (bytes.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

// BPS and UPS: the magic (NAME and "1"), at least headerBytes after it, and three CRC-32s at the
// end, the last of the patch itself, checked here. footer is where the three begin.
std::optional<Applied> checkedFooter(std::span<const std::uint8_t> patch, const std::string& name,
                                     std::size_t headerBytes, std::size_t& footer) {
  // Three 4-byte CRC-32s: the source's, the target's, then the patch's own.
  constexpr std::size_t kFooter = 12;
  // The shortest acceptable patch is the 4-byte magic, headerBytes more, and the footer: for BPS 4
  // + 3 + 12 = 19 bytes.
  if (!startsWith(patch, name + "1") || patch.size() < 4 + headerBytes + kFooter) {
    return refused(ApplyStatus::malformed, "it is too short to be a " + name + " patch");
  }
  footer = patch.size() - kFooter;
  const std::uint32_t ownExpected = littleEndian32(patch, footer + 8);
  // The patch's own CRC covers every byte but its last four, which hold that CRC.
  const std::uint32_t ownFound = crc32(patch.first(patch.size() - 4));
  if (ownExpected != ownFound) {
    return refused(ApplyStatus::patchChecksum, "its own checksum is " + hex32(ownFound) +
                                                   ", the patch says " + hex32(ownExpected) +
                                                   "; the patch is damaged");
  }
  return std::nullopt;
}

// BPS and UPS: the result, if its CRC-32 is the one the patch's footer gives for the target.
Applied checkedTarget(std::span<const std::uint8_t> patch, std::size_t footer,
                      std::vector<std::uint8_t> target) {
  // The target's CRC is the middle value of the footer, after the source's at footer.
  const std::uint32_t targetExpected = littleEndian32(patch, footer + 4);
  const std::uint32_t targetFound = crc32(target);
  if (targetExpected != targetFound) {
    return refused(ApplyStatus::targetChecksum, "the result's checksum is " + hex32(targetFound) +
                                                    ", the patch expects " + hex32(targetExpected));
  }
  return {ApplyStatus::ok, {}, std::move(target)};
}

}  // namespace

std::optional<PatchFormat> patchFormatOf(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, "PATCH")) return PatchFormat::ips;
  if (startsWith(bytes, "BPS1")) return PatchFormat::bps;
  if (startsWith(bytes, "UPS1")) return PatchFormat::ups;
  return std::nullopt;
}

Applied applyIps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> image) {
  if (!startsWith(patch, "PATCH"))
    return refused(ApplyStatus::malformed, "it does not start with PATCH");
  auto bigEndian = [&](std::size_t at, int n) {
    std::uint32_t value = 0;
    // IPS numbers are big-endian: bytes 01 02 03 give 0x010203. Each call is preceded by a check
    // that n bytes remain at `at`.
    for (int k = 0; k < n; ++k) value = value << 8 | patch[at + k];
    return value;
  };
  std::vector<std::uint8_t> out(image.begin(), image.end());
  // Records start right after the 5-byte PATCH magic.
  std::size_t at = 5;
  std::uint64_t written = 0;
  while (true) {
    if (at + 3 > patch.size())
      return refused(ApplyStatus::malformed, "it ends before its EOF mark");
    const std::uint32_t offset = bigEndian(at, 3);
    // A record offset whose three bytes spell EOF ends the patch, so no record can start at
    // 0x454F46.
    if (offset == 0x454F46) {  // "EOF"
      at += 3;
      // Some patchers add three bytes after the mark: the length to cut the image to.
      if (at + 3 == patch.size()) {
        const std::uint32_t length = bigEndian(at, 3);
        // The length only shrinks the image; one at or beyond its size leaves it as it is.
        if (length < out.size()) out.resize(length);
      } else if (at != patch.size()) {
        return refused(ApplyStatus::malformed, "it holds bytes after its EOF mark");
      }
      return {ApplyStatus::ok, {}, std::move(out)};
    }
    if (at + 5 > patch.size()) return refused(ApplyStatus::malformed, "a record ends early");
    std::uint32_t size = bigEndian(at + 3, 2);
    at += 5;
    bool run = false;
    std::uint8_t fill = 0;
    if (size == 0) {  // run-length record: a 2-byte count and the byte to repeat
      if (at + 3 > patch.size()) return refused(ApplyStatus::malformed, "a record ends early");
      size = bigEndian(at, 2);
      fill = patch[at + 2];
      run = true;
      at += 3;
    } else if (at + size > patch.size()) {
      return refused(ApplyStatus::malformed, "a record ends early");
    }
    // Summed in 64 bits; passing this check keeps offset + size within kIpsSizeLimit, which the
    // 32-bit arithmetic below relies on.
    if (std::uint64_t{offset} + size > kIpsSizeLimit) {
      return refused(ApplyStatus::tooLarge, "a record at 0x" + hex32(offset) +
                                                " runs past the 16 MiB an IPS patch reaches");
    }
    // Each record writes at most 64 KiB, but a small patch of many run-length records could
    // rewrite the same bytes for minutes; no real patch writes more than twice the image it
    // makes.
    written += size;
    if (written > 2 * kIpsSizeLimit) {
      return refused(ApplyStatus::tooLarge,
                     "its records write more than 32 MiB in all, twice the 16 MiB an IPS patch "
                     "reaches");
    }
    // A record may write past the image's end; the gap up to its offset is filled with zeros. The
    // image grows here and only shrinks through the length after EOF.
    if (offset + size > out.size()) out.resize(offset + size, 0);
    for (std::uint32_t k = 0; k < size; ++k) out[offset + k] = run ? fill : patch[at + k];
    // A run record's bytes were consumed above; a data record's bytes are skipped here.
    if (!run) at += size;
  }
}

Applied applyBps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source) {
  std::size_t footer = 0;
  // checkedFooter sets footer, where the header and actions must end.
  if (std::optional<Applied> bad = checkedFooter(patch, "BPS", 3, footer)) return *std::move(bad);
  // After the 4-byte BPS1 magic come three variable numbers: source size, target size and metadata
  // length.
  std::size_t at = 4;
  std::uint64_t sourceSize = 0;
  std::uint64_t targetSize = 0;
  std::uint64_t metadataSize = 0;
  if (!readVariableNumber(patch, footer, at, sourceSize) ||
      !readVariableNumber(patch, footer, at, targetSize) ||
      !readVariableNumber(patch, footer, at, metadataSize) || metadataSize > footer - at) {
    return refused(ApplyStatus::malformed, "its header is damaged");
  }
  at += metadataSize;
  // The source CRC is the first footer value; both it and the stated size must match the given
  // image.
  const std::uint32_t sourceExpected = littleEndian32(patch, footer);
  const std::uint32_t sourceFound = crc32(source);
  if (sourceSize != source.size() || sourceExpected != sourceFound) {
    return refused(ApplyStatus::sourceMismatch,
                   "it is for an image of " + std::to_string(sourceSize) + " bytes with CRC32 " +
                       hex32(sourceExpected) + ", not for this one (" +
                       std::to_string(source.size()) + " bytes, CRC32 " + hex32(sourceFound) + ")");
  }
  // The same bound as IPS: no cartridge image comes near it, and memory is taken for the target
  // before any action is read.
  if (targetSize > kIpsSizeLimit) {
    return refused(ApplyStatus::tooLarge, "its target of " + std::to_string(targetSize) +
                                              " bytes is larger than the 16 MiB a patch may make");
  }
  std::vector<std::uint8_t> target;
  // The reserve is why targetSize is bounded before any action is read.
  target.reserve(targetSize);
  std::int64_t sourceAt = 0;
  std::int64_t targetAt = 0;
  while (at < footer) {
    std::uint64_t action = 0;
    if (!readVariableNumber(patch, footer, at, action))
      return refused(ApplyStatus::malformed, "an action ends early");
    // The low two bits pick the action and the rest give its length minus one: action 0x0D is a
    // TargetRead (1) of 4 bytes.
    const std::uint64_t length = (action >> 2) + 1;
    // Written as the room left so nothing overflows; as each action is held to it, target.size()
    // never exceeds targetSize.
    if (length > targetSize - target.size()) {
      return refused(ApplyStatus::malformed, "an action writes past the end of the target");
    }
    // The low bit of a relative offset is its sign: raw 7 moves the cursor back 3, raw 6 forward
    // 3. SourceCopy and TargetCopy each keep their own cursor across actions.
    auto relative = [&](std::int64_t& cursor) {
      std::uint64_t raw = 0;
      if (!readVariableNumber(patch, footer, at, raw)) return false;
      const auto step = static_cast<std::int64_t>(raw >> 1);
      cursor += (raw & 1) ? -step : step;
      return true;
    };
    switch (action & 3) {
      case 0:  // SourceRead: the source's bytes at the same position
        // SourceRead reads at the target's current length, so the source must reach that far.
        if (target.size() + length > source.size()) {
          return refused(ApplyStatus::malformed, "an action reads past the end of the source");
        }
        target.insert(target.end(), source.begin() + static_cast<std::ptrdiff_t>(target.size()),
                      source.begin() + static_cast<std::ptrdiff_t>(target.size() + length));
        break;
      case 1:  // TargetRead: bytes from the patch
        if (length > footer - at) return refused(ApplyStatus::malformed, "an action ends early");
        target.insert(target.end(), patch.begin() + static_cast<std::ptrdiff_t>(at),
                      patch.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        break;
      case 2:  // SourceCopy: from anywhere in the source
        if (!relative(sourceAt) || sourceAt < 0 ||
            static_cast<std::uint64_t>(sourceAt) + length > source.size()) {
          return refused(ApplyStatus::malformed, "an action copies from outside the source");
        }
        target.insert(target.end(), source.begin() + sourceAt,
                      source.begin() + sourceAt + static_cast<std::ptrdiff_t>(length));
        // The cursor ends after the copied bytes, where the next SourceCopy's offset counts from.
        sourceAt += static_cast<std::int64_t>(length);
        break;
      case 3:  // TargetCopy: from what the target already holds, byte by byte (it may overlap)
        if (!relative(targetAt) || targetAt < 0 ||
            static_cast<std::uint64_t>(targetAt) >= target.size()) {
          return refused(ApplyStatus::malformed, "an action copies from outside the target");
        }
        for (std::uint64_t k = 0; k < length; ++k) target.push_back(target[targetAt++]);
        break;
    }
  }
  // Actions stop at the footer, so a patch whose actions fall short of the stated size is refused
  // here.
  if (target.size() != targetSize) {
    return refused(ApplyStatus::malformed, "its actions make " + std::to_string(target.size()) +
                                               " bytes, not the " + std::to_string(targetSize) +
                                               " it states");
  }
  return checkedTarget(patch, footer, std::move(target));
}

Applied applyUps(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> source) {
  std::size_t footer = 0;
  if (std::optional<Applied> bad = checkedFooter(patch, "UPS", 2, footer)) return *std::move(bad);
  std::size_t at = 4;
  std::uint64_t sourceSize = 0;
  std::uint64_t targetSize = 0;
  // UPS states only the two sizes, with no metadata.
  if (!readVariableNumber(patch, footer, at, sourceSize) ||
      !readVariableNumber(patch, footer, at, targetSize)) {
    return refused(ApplyStatus::malformed, "its header is damaged");
  }
  // Some patchers also apply a UPS patch backwards, to the target; this one only turns the
  // source into the target, so that a patch for another image is always refused.
  const std::uint32_t sourceExpected = littleEndian32(patch, footer);
  const std::uint32_t sourceFound = crc32(source);
  if (sourceSize != source.size() || sourceExpected != sourceFound) {
    // If the image already has the target's size and CRC, the message says so; the patch is still
    // refused.
    const bool alreadyPatched =
        targetSize == source.size() && littleEndian32(patch, footer + 4) == sourceFound;
    return refused(ApplyStatus::sourceMismatch,
                   "it is for an image of " + std::to_string(sourceSize) + " bytes with CRC32 " +
                       hex32(sourceExpected) + ", not for this one (" +
                       std::to_string(source.size()) + " bytes, CRC32 " + hex32(sourceFound) +
                       (alreadyPatched ? ", which is already what the patch makes)" : ")"));
  }
  if (targetSize > kIpsSizeLimit) {
    return refused(ApplyStatus::tooLarge, "its target of " + std::to_string(targetSize) +
                                              " bytes is larger than the 16 MiB a patch may make");
  }
  // Each target byte is the source's (zero past its end) XOR the patch's (zero where no record
  // reaches); XOR bytes past the target's end change nothing.
  std::vector<std::uint8_t> target(targetSize, 0);
  // Source bytes past targetSize are dropped, and target bytes past the source stay zero.
  const std::size_t common = std::min<std::size_t>(targetSize, source.size());
  std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(common), target.begin());
  // Records may reach the larger of the two sizes.
  const std::uint64_t reach = std::max<std::uint64_t>(sourceSize, targetSize);
  std::uint64_t position = 0;
  while (at < footer) {
    std::uint64_t skip = 0;
    // Compared with the distance left so that position + skip cannot overflow; once position is at
    // or past reach, only a skip of 0 passes.
    if (!readVariableNumber(patch, footer, at, skip) || skip > reach - std::min(position, reach)) {
      return refused(ApplyStatus::malformed, "a record lies past the end of both images");
    }
    position += skip;
    // A record's XOR bytes run up to and including a zero byte, which changes nothing and ends the
    // record. A skip of 2 then bytes 05 00 from position 0 XORs target[2] with 5 and leaves
    // position at 4, where the next skip counts from.
    while (true) {
      if (at >= footer) return refused(ApplyStatus::malformed, "a record ends early");
      const std::uint8_t x = patch[at++];
      // XOR bytes past targetSize are read and dropped.
      if (position < targetSize) target[position] ^= x;
      ++position;
      if (x == 0) break;
    }
  }
  return checkedTarget(patch, footer, std::move(target));
}

Applied applyPatch(PatchFormat format, std::span<const std::uint8_t> patch,
                   std::span<const std::uint8_t> image) {
  switch (format) {
    case PatchFormat::ips:
      return applyIps(patch, image);
    case PatchFormat::bps:
      return applyBps(patch, image);
    case PatchFormat::ups:
      return applyUps(patch, image);
  }
  // Reached only for a value outside the three enumerators, such as one made by a cast.
  return refused(ApplyStatus::malformed, "its format is unknown");
}

}  // namespace zentrax
