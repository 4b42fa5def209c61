/*
 * Reference decoders for the three patch formats: each takes a patch and an input image and
 * returns the patched bytes, or nullopt as soon as the patch proves malformed or does not match
 * its input. IPS reads fixed-width big-endian fields through a local lambda. BPS and UPS share
 * readNumber for their variable-length numbers and readLittleEndian32 for the three CRCs in their
 * 12-byte footer.
 */
#include "patch_appliers.h"

#include <span>
#include <string_view>

#include "patch/bps.h"
#include "stats/crc32.h"

namespace zentrax::test {
namespace {

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Decodes the BPS/UPS variable-length number: seven bits per byte, low first, and a byte with the
// high bit set ends it. Each continuation also adds shift, so no value has two encodings; 0x05
// 0x81 gives 5, plus 128, plus 1 times 128, which is 261. It advances i, and at the end of patch
// it returns what it has.
std::uint64_t readNumber(const Bytes& patch, std::size_t& i) {
  std::uint64_t value = 0;
  std::uint64_t shift = 1;
  while (i < patch.size()) {
    const std::uint8_t x = patch[i++];
    value += (x & 0x7F) * shift;
    if (x & 0x80) break;
    shift <<= 7;
    value += shift;
  }
  return value;
}

// Four bytes at i, least significant first; the caller makes sure i + 4 fits in patch.
std::uint32_t readLittleEndian32(const Bytes& patch, std::size_t i) {
  return patch[i] | patch[i + 1] << 8 | patch[i + 2] << 16 | std::uint32_t{patch[i + 3]} << 24;
}

}  // namespace

std::optional<Bytes> applyIps(const Bytes& patch, Bytes image, std::vector<IpsRecord>& records) {
  // Big-endian value of n bytes at i, as IPS stores offsets and sizes; each caller checks the
  // bounds first.
  auto at = [&](std::size_t i, int n) {
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = v << 8 | patch[i + k];
    return v;
  };
  // Eight bytes is the magic plus the three-byte end marker.
  if (patch.size() < 8 || Bytes(patch.begin(), patch.begin() + 5) != bytesOf("PATCH")) {
    return std::nullopt;
  }
  std::size_t i = 5;
  while (true) {
    if (i + 3 > patch.size()) return std::nullopt;
    // The end marker "EOF" must be the patch's last three bytes, or the patch is rejected; a
    // record whose offset reads as those bytes is taken as the end too.
    if (at(i, 3) == 0x454F46) return i + 3 == patch.size() ? std::optional(image) : std::nullopt;
    if (i + 5 > patch.size()) return std::nullopt;
    const std::uint32_t offset = at(i, 3);
    std::uint32_t size = at(i + 3, 2);
    i += 5;
    // Pushed before the run-length fields are read, so such a record keeps size 0.
    records.push_back({offset, size});
    std::optional<std::uint8_t> fill;
    if (size == 0) {
      if (i + 3 > patch.size()) return std::nullopt;
      size = at(i, 2);
      fill = patch[i + 2];
      i += 3;
    } else if (i + size > patch.size()) {
      return std::nullopt;
    }
    // A record reaching past the end grows the image, zero-filled.
    if (offset + size > image.size()) image.resize(offset + size);
    for (std::uint32_t k = 0; k < size; ++k) image[offset + k] = fill ? *fill : patch[i + k];
    if (!fill) i += size;
  }
}

std::optional<Bytes> applyIps(const Bytes& patch, const Bytes& image) {
  std::vector<IpsRecord> records;
  return applyIps(patch, image, records);
}

std::optional<Bytes> applyBps(const Bytes& patch, const Bytes& source) {
  // Magic, at least one byte for each of the three numbers, and the footer: source CRC, target
  // CRC, patch CRC.
  if (patch.size() < 4 + 3 + 12 || Bytes(patch.begin(), patch.begin() + 4) != bytesOf("BPS1")) {
    return std::nullopt;
  }
  const std::size_t footer = patch.size() - 12;
  // The patch CRC covers every byte but its own four.
  if (crc32(std::span(patch).first(patch.size() - 4)) != readLittleEndian32(patch, footer + 8)) {
    return std::nullopt;
  }
  std::size_t i = 4;
  const std::uint64_t sourceSize = readNumber(patch, i);
  const std::uint64_t targetSize = readNumber(patch, i);
  // Skips the metadata, whose length comes first.
  i += readNumber(patch, i);
  if (sourceSize != source.size() || crc32(source) != readLittleEndian32(patch, footer)) {
    return std::nullopt;
  }
  Bytes target;
  while (i < footer) {
    const std::uint64_t action = readNumber(patch, i);
    // Low two bits choose the action and the rest give length minus one: 0x0D is action 1 with
    // length 4.
    const std::uint64_t length = (action >> 2) + 1;
    if (target.size() + length > targetSize) return std::nullopt;
    if ((action & 3) == 0) {
      if (target.size() + length > source.size()) return std::nullopt;
      // SourceRead copies source from the offset that target has reached.
      target.insert(target.end(), source.begin() + target.size(),
                    source.begin() + target.size() + length);
    } else if ((action & 3) == 1) {
      if (i + length > footer) return std::nullopt;
      target.insert(target.end(), patch.begin() + i, patch.begin() + i + length);
      i += length;
    } else {
      return std::nullopt;
    }
  }
  if (target.size() != targetSize || crc32(target) != readLittleEndian32(patch, footer + 4)) {
    return std::nullopt;
  }
  return target;
}

std::optional<Bytes> applyUps(const Bytes& patch, const Bytes& source) {
  if (patch.size() < 4 + 2 + 12 || Bytes(patch.begin(), patch.begin() + 4) != bytesOf("UPS1")) {
    return std::nullopt;
  }
  const std::size_t footer = patch.size() - 12;
  if (crc32(std::span(patch).first(patch.size() - 4)) != readLittleEndian32(patch, footer + 8)) {
    return std::nullopt;
  }
  std::size_t i = 4;
  const std::uint64_t sourceSize = readNumber(patch, i);
  const std::uint64_t targetSize = readNumber(patch, i);
  if (sourceSize != source.size() || crc32(source) != readLittleEndian32(patch, footer)) {
    return std::nullopt;
  }
  // Source bytes past its end read as zero, so the target may be longer than the source.
  auto sourceByte = [&](std::uint64_t at) { return at < source.size() ? source[at] : 0; };
  Bytes target;
  while (i < footer) {
    for (std::uint64_t skip = readNumber(patch, i); skip > 0; --skip) {
      target.push_back(sourceByte(target.size()));
    }
    while (true) {
      if (i >= footer) return std::nullopt;
      const std::uint8_t x = patch[i++];
      target.push_back(sourceByte(target.size()) ^ x);
      // The terminating zero is itself an output byte and keeps the source byte at its place.
      if (x == 0) break;
    }
  }
  while (target.size() < targetSize) target.push_back(sourceByte(target.size()));
  // After padding with source bytes, trims any excess down to targetSize.
  target.resize(targetSize);
  if (crc32(target) != readLittleEndian32(patch, footer + 4)) return std::nullopt;
  return target;
}

}  // namespace zentrax::test
