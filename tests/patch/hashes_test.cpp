// The portable MD5 and SHA-1 of the web build: the published test vectors, and the same results
// as the platform's own hashes (nettle, CNG) at every length around the block edges.
#include "patch/hashes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "patch/hashes_portable.h"

namespace zentrax {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& digest) {
  std::string text;
  char pair[3];
  for (const std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string eightTimes(const std::string& text) {
  std::string result;
  for (int i = 0; i < 8; ++i) result += text;
  return result;
}

struct Vector {
  std::string message;
  const char* md5;
  const char* sha1;
};

TEST(PortableHashes, GiveThePublishedTestVectors) {
  // RFC 1321's suite for MD5, FIPS 180's and RFC 3174's messages for SHA-1.
  const std::vector<Vector> vectors = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
       "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
       "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f", "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
      {eightTimes("1234567890"), "57edf4a22be3c955ac49da2e2107b67a",
       "50abf5706a150990a08b2c5ea40fa0e585554732"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(vector.message.substr(0, 40));
    EXPECT_EQ(hex(portable::md5Of(bytesOf(vector.message))), vector.md5);
    EXPECT_EQ(hex(portable::sha1Of(bytesOf(vector.message))), vector.sha1);
  }
}

TEST(PortableHashes, AgreeWithThePlatformsAtEveryLengthAroundTheBlockEdges) {
  // 55, 56 and 64 bytes are where the padding takes one block more.
  std::string message;
  for (std::size_t length = 0; length <= 200; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(hex(portable::md5Of(bytesOf(message))), hex(md5Of(bytesOf(message))));
    EXPECT_EQ(hex(portable::sha1Of(bytesOf(message))), hex(sha1Of(bytesOf(message))));
    message += static_cast<char>((length * 131 + 7) & 0xFF);
  }
}

}  // namespace
}  // namespace zentrax
