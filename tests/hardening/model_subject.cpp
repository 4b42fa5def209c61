#include <algorithm>

#include "io/rom_stats.h"
#include "patch_subject.h"
#include "rom_fixture.h"

namespace zentrax::test {
namespace {

// Every statistic moved away from its decoded value, so that every write run changes bytes and
// a write that never happened shows.
StatValues editedValues(const RomImage& original) {
  StatValues values = decode(original, kRecognisedLayout);
  for (int i = 0; i < kStatCount; ++i) values[i] += 0x1111 * (i + 1);
  return values;
}

}  // namespace

PatchSubject modelPatchSubject() {
  return {
      .name = "patchRom",
      .expected =
          [](const RomImage& original) {
            RomImage image = original;
            encodeInto(image, editedValues(original), kRecognisedLayout);
            return image;
          },
      // With a restore point, as the front ends write; the state folder is the test's own.
      .patch =
          [](const std::string& path, FileIo& io) {
            const RomImage before = readFile(path);
            const RestorePointStore store = RestorePointStore::fromEnvironment(systemFileIo());
            std::vector<RestorePoint> pointsBefore;
            EXPECT_TRUE(
                store.list(romKey(path, systemFileIo()), pointsBefore, systemFileIo()).ok());
            WriteOptions options;
            options.program = "zentrax-stats";
            options.kind = PointKind::set;
            const WriteOutcome outcome =
                patchRom(path, editedValues(before), kAllStats, options, io);
            if (outcome.result.status == FileStatus::restorePointFailed) {
              // A refused write leaves no point behind.
              std::vector<RestorePoint> pointsAfter;
              EXPECT_TRUE(
                  store.list(romKey(path, systemFileIo()), pointsAfter, systemFileIo()).ok());
              EXPECT_EQ(pointsAfter.size(), pointsBefore.size());
            }
            if (!outcome.ok()) {
              // Back as it was, or every stat that differs now is named with what it holds.
              const StatValues was = decode(before, kRecognisedLayout);
              const StatValues now = decode(readFile(path), kRecognisedLayout);
              for (int i = 0; i < kStatCount; ++i) {
                if (was[i] == now[i]) continue;
                const auto named =
                    std::find_if(outcome.nowHolding.begin(), outcome.nowHolding.end(),
                                 [&](const auto& holding) { return holding.first == i; });
                EXPECT_TRUE(named != outcome.nowHolding.end() && named->second == now[i])
                    << statName(i) << " changed to " << now[i] << " and is not named";
              }
            }
            // A write whose point could not be marked complete is not reported as done.
            return outcome.ok() && (outcome.restorePoint == 0 || outcome.pointComplete);
          },
      .stateKept = {},
  };
}

}  // namespace zentrax::test
