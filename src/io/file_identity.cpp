/*
 * Builds the text key of a FileIdentity. Each part is written in hex, byte by byte; a part longer
 * than 32 bytes is replaced by 'h' and two 64-bit FNV-1a digests. Parts are joined by '-', and the
 * birth part is added only when it is not empty. identityBytes turns a number into the 8 bytes
 * such parts are made of.
 */
#include "io/file_identity.h"

#include <cstdint>

#include "stats/fnv1a.h"

namespace zentrax {
namespace {

constexpr std::size_t kLongestPart = 32;

// Writes the low `digits` hex digits of value, most significant first: a byte with digits 2 gives
// "0a" for 10.
void appendHex(std::string& text, std::uint64_t value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 0xF];
}

void appendPart(std::string& text, const std::string& part) {
  if (part.size() > kLongestPart) {
    text += 'h';  // no hex digit: a digest never reads as a short part
    // Two starts make a 128-bit digest.
    appendHex(text, fnv1a(part), 16);
    appendHex(text, fnv1a(part, 0x84222325cbf29ce4ULL), 16);
    return;
  }
  // A short part doubles in length: "ab" becomes "6162", so a 32-byte part gives 64 characters.
  for (const char c : part) appendHex(text, static_cast<unsigned char>(c), 2);
}

}  // namespace

FileIdentity::FileIdentity(std::string volume, std::string file, std::string birth)
    : volume_(std::move(volume)), file_(std::move(file)), birth_(std::move(birth)) {}

std::string FileIdentity::key() const {
  std::string text;
  appendPart(text, volume_);
  text += '-';
  appendPart(text, file_);
  if (!birth_.empty()) {
    text += '-';
    appendPart(text, birth_);
  }
  return text;
}

// Big-endian, always 8 bytes: 0x0102 gives six zero bytes, then 0x01, then 0x02.
std::string identityBytes(unsigned long long value) {
  std::string bytes(8, '\0');
  for (int i = 7; i >= 0; --i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return bytes;
}

}  // namespace zentrax
