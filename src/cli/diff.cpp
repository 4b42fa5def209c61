// zentrax-stats diff: the stats that differ between two images, or that a patch changes.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/status_text.h"
#include "io/rom_image.h"
#include "io/rom_stats.h"
#include "patch/apply.h"
#include "stats/dump.h"

namespace zentrax {
namespace {

std::string hexOffset(std::uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
  return text;
}

// Names the changed ranges, the first few of them: "0x7, 0x100-0x101".
std::string rangeList(const std::vector<ByteRun>& ranges) {
  constexpr std::size_t kNamed = 8;
  std::string list;
  for (std::size_t i = 0; i < ranges.size() && i < kNamed; ++i) {
    if (i > 0) list += ", ";
    list += hexOffset(ranges[i].first);
    if (ranges[i].last != ranges[i].first) {
      list += '-';
      list += hexOffset(ranges[i].last);
    }
  }
  if (ranges.size() > kNamed) {
    list += " and " + std::to_string(ranges.size() - kNamed) + " more ranges";
  }
  return list;
}

// "outside the stats: 3 bytes change, 1 of them in the header: 0x7, 0x100-0x101; the length
// changes from 262160 to 262176 bytes".
std::string outsideLine(const RomImage& before, const StatLayout& beforeLayout,
                        const RomImage& after, const StatLayout& afterLayout) {
  const OutsideChanges outside = outsideChanges(before, beforeLayout, after, afterLayout);
  const std::uint64_t changed = outside.changed;
  std::string line = "outside the stats: ";
  if (changed == 0) {
    line += "no byte changes";
  } else {
    line += std::to_string(changed) + (changed == 1 ? " byte changes" : " bytes change");
    line += outside.inHeader == 0
                ? ", none in the header"
                : ", " + std::to_string(outside.inHeader) + " of them in the header";
    line += ": " + rangeList(outside.runs);
  }
  if (outside.lengthBefore != outside.lengthAfter) {
    line += "; the length changes from " + std::to_string(outside.lengthBefore) + " to " +
            std::to_string(outside.lengthAfter) + " bytes";
  }
  return line + "\n";
}

int printDiff(const RomStats& first, const RomStats& second, Console& console) {
  int status = kExitOk;
  for (int i = 0; i < kStatCount; ++i) {
    if (first.values[i] == second.values[i]) continue;
    console.out << statName(i) << ": " << first.values[i] << " -> " << second.values[i] << "\n";
    status = kExitDiffer;
  }
  return status;
}

int diffPatch(const DiffOptions& options, const RomImage& image, const RomStats& stats,
              const RomImage& patch, PatchFormat format, Console& console) {
  const Applied applied = applyPatch(format, patch, image);
  if (applied.status != ApplyStatus::ok) {
    console.usage(inputName(options.second) + ": " + applied.message);
    return kExitUsage;
  }
  RomStats patched;
  if (FileResult r = statsOfImage(applied.image, patched); !r.ok()) {
    console.usage(inputName(options.second) + ": the patched image is " +
                  (r.status == FileStatus::tooShort ? "too short to hold every stat table"
                                                    : "not a recognised Zentrax image"));
    return kExitUsage;
  }
  // Said only once the result is known, so that a failure stays one line.
  noteShift(inputName(options.first), stats.layout, console);
  if (patched.layout != stats.layout)
    noteShift(inputName(options.second) + " applied", patched.layout, console);
  const int status = printDiff(stats, patched, console);
  console.out << outsideLine(image, stats.layout, applied.image, patched.layout);
  return status;
}

}  // namespace

// Any trouble is 2, as with diff(1), so that 1 always means "the stats differ". Bytes a patch
// changes that no stat holds are told but do not make the status 1: it is about stats.
int runDiff(const DiffOptions& options, Console& console) {
  // Each file is read whole once: B is only known to be a patch or an image from its bytes.
  if (options.first == kStandardStream && options.second == kStandardStream) {
    console.usage("standard input can be read only once: give A or B as a file");
    return kExitUsage;
  }
  RomImage image;
  RomStats first;
  FileResult r = readInput(options.first, image, console, kMaxImageSize);
  if (r.ok()) r = statsOfImage(image, first);
  if (!r.ok() && r.status == FileStatus::notRecognised && patchFormatOf(image)) {
    console.usage(inputName(options.first) +
                  ": a patch, not an image; give the image first: " + kProgram + " diff ROM PATCH");
    return kExitUsage;
  }
  if (!r.ok()) {
    console.fail(inputName(options.first), r);
    return kExitUsage;
  }
  RomImage other;
  if (r = readInput(options.second, other, console, kMaxImageSize); !r.ok()) {
    console.fail(inputName(options.second), r);
    return kExitUsage;
  }
  if (const std::optional<PatchFormat> format = patchFormatOf(other)) {
    return diffPatch(options, image, first, other, *format, console);
  }
  RomStats second;
  if (r = statsOfImage(other, second); !r.ok()) {
    console.fail(inputName(options.second), r);
    return kExitUsage;
  }
  noteShift(inputName(options.first), first.layout, console);
  noteShift(inputName(options.second), second.layout, console);
  return printDiff(first, second, console);
}

}  // namespace zentrax
