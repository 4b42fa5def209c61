// The file seam of the web build: files named by the page's keys, and the fingerprint that names
// a file without a handle. Both end up in journal names a browser keeps, so their values are
// pinned here.
#include "io/web/web_file_io.h"

#include <gtest/gtest.h>

#include "io/restore_points.h"
#include "io/rom_stats.h"
#include "rom_fixture.h"

namespace zentrax {
namespace {

using test::makeRom;
using test::TempDir;
using test::writeFile;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PageFileIdentity, IsTheSameForAKeyOnEveryRunAndDiffersBetweenKeys) {
  struct Case {
    const char* key;
    const char* identityKey;
  };
  const Case cases[] = {
      {"name:zentrax.nes:4845403703bcbe0a189bb798d4458e6599bbb479",
       "776562-9b5b57409f8fd6cd12affbdd79c75131"},
      {"handle:0b7d3a46-7f0e-4c39-9d2c-6f1f8a2b9e10", "776562-61b8b1856be55e60351e17c9e9f1c6b1"},
      {"", "776562-da39a3ee5e6b4b0d3255bfef95601890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(pageFileIdentity(c.key).key(), c.identityKey);
    EXPECT_EQ(pageFileIdentity(c.key), pageFileIdentity(c.key));
  }
  EXPECT_NE(pageFileIdentity("name:a.nes:00"), pageFileIdentity("name:b.nes:00"));
  EXPECT_EQ(pageJournalName("name:zentrax.nes:4845403703bcbe0a189bb798d4458e6599bbb479"),
            "776562-9b5b57409f8fd6cd12affbdd79c75131");
}

TEST(PageFileFingerprint, LeavesTheStatsOutAndTakesEveryOtherByte) {
  const RomImage rom = makeRom();
  const std::string fingerprint = pageFileFingerprint(rom);
  // The SHA-1 of the fixture with the 148 bytes of its stats set to zero, as made apart.
  EXPECT_EQ(fingerprint, "4845403703bcbe0a189bb798d4458e6599bbb479");

  // Any stat patched: the same fingerprint.
  RomImage patched = rom;
  StatValues values = decode(rom, kRecognisedLayout);
  for (std::int64_t& value : values) value = (value * 7 + 3) & 0xFF;
  ASSERT_TRUE(encodeInto(patched, values, kRecognisedLayout));
  ASSERT_NE(patched, rom);
  EXPECT_EQ(pageFileFingerprint(patched), fingerprint);

  // A byte outside the stats, or the length: another fingerprint.
  RomImage other = rom;
  other[100] ^= 1;
  EXPECT_NE(pageFileFingerprint(other), fingerprint);
  other = rom;
  other.push_back(0);
  EXPECT_NE(pageFileFingerprint(other), fingerprint);

  // A file that is not the recognised revision: the SHA-1 of all of it.
  EXPECT_EQ(pageFileFingerprint(bytesOf("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(WebFileIo, AFileNamedAgainAfterAReloadHasItsRestorePoints) {
  TempDir dir;
  const RestorePointStore store(dir.file("state"));
  auto& io = static_cast<WebFileIo&>(systemFileIo());
  const std::string first = dir.file("first.nes").string();
  const std::string again = dir.file("again.nes").string();
  const std::string other = dir.file("other.nes").string();
  for (const std::string& path : {first, again, other}) writeFile(path, makeRom());
  ASSERT_TRUE(io.nameFile(first, "name:zentrax.nes:1").ok());
  ASSERT_TRUE(io.nameFile(again, "name:zentrax.nes:1").ok());
  ASSERT_TRUE(io.nameFile(other, "name:zentrax.nes:2").ok());
  EXPECT_EQ(io.nameFile(dir.file("missing.nes").string(), "x").error, IoError::notFound);

  const InfoResult info = io.pathInfo(first, true);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.info.identity, pageFileIdentity("name:zentrax.nes:1"));
  EXPECT_EQ(io.pathInfo(again, true).info.identity, info.info.identity);
  EXPECT_NE(io.pathInfo(other, true).info.identity, info.info.identity);

  WriteOptions options;
  options.program = "zentrax-editor";
  options.kind = PointKind::patch;
  options.store = store;
  StatValues values = decode(makeRom(), kRecognisedLayout);
  values[0] = 17;
  StatSelection selection;
  selection.set(0);
  ASSERT_TRUE(patchRom(first, values, selection, options, io).result.ok());

  std::vector<RestorePoint> points;
  ASSERT_TRUE(store.list(romKey(again, io), points, io).ok());
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].changes.at(0).after, 17u);
  ASSERT_TRUE(store.list(romKey(other, io), points, io).ok());
  EXPECT_TRUE(points.empty());
}

}  // namespace
}  // namespace zentrax
