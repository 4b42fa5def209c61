// The hashes from Windows' own cryptography (CNG), through its shared algorithm handles.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>

#include "patch/hashes.h"

namespace zentrax {
namespace {

// MinGW's bcrypt.h lacks the pseudo-handles of Windows 10's bcrypt.h; these are their values.
const BCRYPT_ALG_HANDLE kMd5Algorithm = reinterpret_cast<BCRYPT_ALG_HANDLE>(0x21);
const BCRYPT_ALG_HANDLE kSha1Algorithm = reinterpret_cast<BCRYPT_ALG_HANDLE>(0x31);

// The algorithms are part of every Windows since 10, so a failure here is no failure of the
// input: the digests would lie, and the program stops instead.
void require(NTSTATUS status) {
  if (!BCRYPT_SUCCESS(status)) std::abort();
}

template <std::size_t kSize>
std::array<std::uint8_t, kSize> hashWith(BCRYPT_ALG_HANDLE algorithm,
                                         std::span<const std::uint8_t> bytes) {
  BCRYPT_HASH_HANDLE hash = nullptr;
  require(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // CNG takes 32-bit lengths; any file fits in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, bytes.size() - at);
    require(
        BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + at), static_cast<ULONG>(size), 0));
  }
  std::array<std::uint8_t, kSize> out{};
  require(BCryptFinishHash(hash, out.data(), kSize, 0));
  BCryptDestroyHash(hash);
  return out;
}

}  // namespace

std::array<std::uint8_t, 16> md5Of(std::span<const std::uint8_t> bytes) {
  return hashWith<16>(kMd5Algorithm, bytes);
}

std::array<std::uint8_t, 20> sha1Of(std::span<const std::uint8_t> bytes) {
  return hashWith<20>(kSha1Algorithm, bytes);
}

}  // namespace zentrax
