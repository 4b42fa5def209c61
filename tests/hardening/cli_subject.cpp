#include <sstream>

#include "cli/zentrax_stats.h"
#include "patch_subject.h"
#include "rom_fixture.h"

namespace zentrax::test {
namespace {

struct Assignment {
  const char* name;
  std::int64_t value;
};

// One statistic of every written table, so that a set makes several writes.
constexpr Assignment kAssignments[] = {
    {"base_top_speed", 1},        {"motor_accel.black", 0x1234},  {"tires.normal.skinny", 0x0201},
    {"top_speed.car2.gold", 200}, {"ai_accel.car3.mega", 0x4321},
};

}  // namespace

PatchSubject cliSetSubject() {
  return {
      .name = "zentrax_stats_set",
      .expected =
          [](const RomImage& original) {
            StatValues values = decode(original, kRecognisedLayout);
            StatSelection selection;
            for (const Assignment& a : kAssignments) {
              const int i = findStat(a.name).value();
              values[i] = a.value;
              selection.set(static_cast<std::size_t>(i));
            }
            RomImage image = original;
            encodeInto(image, values, kRecognisedLayout, selection);
            return image;
          },
      .patch =
          [](const std::string& path, FileIo& io) {
            const StatValues was = decode(readFile(path), kRecognisedLayout);
            std::vector<std::string> args = {"set", path};
            for (const Assignment& a : kAssignments) {
              args.push_back(std::string(a.name) + "=" + std::to_string(a.value));
            }
            std::ostringstream out;
            std::ostringstream err;
            const int status = runZentraxStats(args, out, err, io);
            // A failure the user is not told about is no better than a silent one.
            if (status != 0) {
              EXPECT_FALSE(err.str().empty()) << "exit status " << status;
              // Back as it was, or every stat that differs now is named with what it holds.
              const StatValues now = decode(readFile(path), kRecognisedLayout);
              for (int i = 0; i < kStatCount; ++i) {
                if (was[i] == now[i]) continue;
                const std::string named = "  " + statName(i) + ": " + std::to_string(now[i]) + "\n";
                EXPECT_NE(err.str().find(named), std::string::npos)
                    << statName(i) << " changed to " << now[i]
                    << " and is not named: " << err.str();
              }
            }
            // The stats written but the restore point left interrupted is done with a warning,
            // which tells the user that not all went well.
            return status == 0 && err.str().find("warning:") == std::string::npos;
          },
      .stateKept = {},
  };
}

}  // namespace zentrax::test
