/*
 * Computes MD5 and SHA-1 in plain C++. Both share forEachBlock, which hands each 64-byte block,
 * then the padded tail, to a compression lambda that updates the running state words. After that,
 * md5Of writes its words low byte first and sha1Of high byte first.
 */
#include "patch/hashes_portable.h"

#include <bit>
#include <cstddef>

namespace zentrax::portable {
namespace {

// Both hashes take the message in 64-byte blocks, the last ones padded with 0x80, zeros and the
// message's length in bits (little-endian for MD5, big-endian for SHA-1).
template <typename Compress>
void forEachBlock(std::span<const std::uint8_t> bytes, bool bigEndianLength, Compress compress) {
  // Whole blocks are compressed straight from the input; only the remainder is copied into tail.
  std::size_t whole = bytes.size() / 64;
  for (std::size_t i = 0; i < whole; ++i) compress(bytes.data() + 64 * i);

  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = bytes.size() - 64 * whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[64 * whole + i];
  tail[rest] = 0x80;
  // The leftover bytes, 0x80 and the 8-byte length must fit in the tail. When rest is under 56
  // that takes one block, otherwise two. E.g. rest 55: 0x80 at 55, length at 56 to 63; rest 56:
  // 0x80 at 56 leaves no room, so 128.
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  // Counts bits, not bytes, in 64 bits, so the length wraps only past 2^61 bytes.
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (std::size_t i = 0; i < 8; ++i) {
    // The length's low byte goes last for big-endian and first, at tailSize - 8, for
    // little-endian. E.g. a 3-byte message has bits 24, stored at tail[63] for SHA-1 and tail[56]
    // for MD5.
    const std::size_t at = bigEndianLength ? tailSize - 1 - i : tailSize - 8 + i;
    tail[at] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  // Compresses one or two tail blocks, as tailSize chose.
  for (std::size_t at = 0; at < tailSize; at += 64) compress(tail.data() + at);
}

std::uint32_t littleEndianWord(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::uint32_t bigEndianWord(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

// RFC 1321's per-round shifts and the sines' constants.
constexpr std::array<int, 64> kMd5Shifts{
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
constexpr std::array<std::uint32_t, 64> kMd5Constants{
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 4> state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  forEachBlock(bytes, false, [&state](const std::uint8_t* block) {
    std::array<std::uint32_t, 16> m;
    // MD5 reads each block as sixteen little-endian words.
    for (std::size_t i = 0; i < 16; ++i) m[i] = littleEndianWord(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (std::size_t i = 0; i < 64; ++i) {
      std::uint32_t f;
      std::size_t g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      // The four words rotate one place per step and only b takes the new mix, so d is saved
      // before it is overwritten.
      const std::uint32_t next = d;
      d = c;
      c = b;
      b = b + std::rotl(a + f + kMd5Constants[i] + m[g], kMd5Shifts[i]);
      a = next;
    }
    // The block's result is added to the state rather than replacing it, chaining each block into
    // the next.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  });
  std::array<std::uint8_t, 16> out;
  // Each state word goes out low byte first: out[0] is the low byte of state[0], out[4] the low
  // byte of state[1].
  for (std::size_t i = 0; i < 16; ++i)
    out[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return out;
}

std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes) {
  std::array<std::uint32_t, 5> state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  forEachBlock(bytes, true, [&state](const std::uint8_t* block) {
    std::array<std::uint32_t, 80> w;
    for (std::size_t i = 0; i < 16; ++i) w[i] = bigEndianWord(block + 4 * i);
    // Expands the sixteen big-endian words into eighty, each from four earlier ones rotated left
    // by one.
    for (std::size_t i = 16; i < 80; ++i)
      w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (std::size_t i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5a827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ed9eba1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8f1bbcdc;
      } else {
        f = b ^ c ^ d;
        k = 0xca62c1d6;
      }
      // The five words shift down one place per step, with b rotated by 30 into c and the new mix
      // entering at a.
      const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
  });
  std::array<std::uint8_t, 20> out;
  for (std::size_t i = 0; i < 20; ++i)
    out[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (3 - i % 4)));
  return out;
}

}  // namespace zentrax::portable
