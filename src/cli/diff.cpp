// zentrax-stats diff: the stats that differ between two images, or that a patch changes.
#include <algorithm>
#include <optional>

#include "cli/commands.h"
#include "cli/status_text.h"
#include "io/rom_stats.h"
#include "patch/apply.h"
#include "stats/dump.h"

namespace zentrax {
namespace {

// The layout and stats of an image in memory, with the statuses the file readers give.
FileResult statsOf(const RomImage& image, RomStats& stats) {
  const std::optional<StatLayout> layout = identify(image);
  if (!layout) return {FileStatus::notRecognised};
  if (statsEnd(*layout) > image.size()) return {FileStatus::tooShort};
  stats.layout = *layout;
  stats.values = decode(image, *layout);
  return {};
}

bool inside(std::uint64_t offset, const StatLayout& layout) {
  const std::uint64_t signature = signatureOffset(layout);
  if (offset >= signature && offset < signature + kSignatureSize) return true;
  for (const ByteRange& range : tableRanges(layout)) {
    if (offset >= range.offset && offset < range.end()) return true;
  }
  return false;
}

// "outside the stat tables: 3 bytes change, 1 of them in the header; the length changes from
// 262160 to 262176 bytes". Bytes past the end of the shorter image count as changed. A byte is
// inside when it lies in a table or the signature of either image's layout.
std::string outsideLine(const RomImage& before, const StatLayout& beforeLayout,
                        const RomImage& after, const StatLayout& afterLayout) {
  const bool headered = dumpShape(before).header != HeaderKind::none;
  const std::size_t length = std::max(before.size(), after.size());
  std::uint64_t changed = 0;
  std::uint64_t inHeader = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const bool same = i < before.size() && i < after.size() && before[i] == after[i];
    if (same || inside(i, beforeLayout) || inside(i, afterLayout)) continue;
    ++changed;
    if (headered && i < kInesHeaderSize) ++inHeader;
  }
  std::string line = "outside the stat tables: ";
  if (changed == 0) {
    line += "no byte changes";
  } else {
    line += std::to_string(changed) + (changed == 1 ? " byte changes" : " bytes change");
    line += inHeader == 0 ? ", none in the header"
                          : ", " + std::to_string(inHeader) + " of them in the header";
  }
  if (before.size() != after.size()) {
    line += "; the length changes from " + std::to_string(before.size()) + " to " +
            std::to_string(after.size()) + " bytes";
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
  const Applied applied =
      format == PatchFormat::ips ? applyIps(patch, image) : applyBps(patch, image);
  if (applied.status != ApplyStatus::ok) {
    console.usage(options.second + ": " + applied.message);
    return kExitUsage;
  }
  RomStats patched;
  if (FileResult r = statsOf(applied.image, patched); !r.ok()) {
    console.usage(options.second + ": the patched image is " +
                  (r.status == FileStatus::tooShort ? "too short to hold every stat table"
                                                    : "not a recognised Zentrax image"));
    return kExitUsage;
  }
  // Said only once the result is known, so that a failure stays one line.
  noteShift(options.first, stats.layout, console);
  if (patched.layout != stats.layout)
    noteShift(options.second + " applied", patched.layout, console);
  const int status = printDiff(stats, patched, console);
  console.out << outsideLine(image, stats.layout, applied.image, patched.layout);
  return status;
}

}  // namespace

// Any trouble is 2, as with diff(1), so that 1 always means "the stats differ". Bytes a patch
// changes outside the stat tables are told but do not make the status 1: it is about stats.
int runDiff(const DiffOptions& options, Console& console) {
  // Each file is read whole once: B is only known to be a patch or an image from its bytes.
  RomImage image;
  RomStats first;
  FileResult r = readWholeFile(options.first, image, console.io);
  if (r.ok()) r = statsOf(image, first);
  if (!r.ok() && r.status == FileStatus::notRecognised && patchFormatOf(image)) {
    console.usage(options.first + ": a patch, not an image; give the image first: " + kProgram +
                  " diff ROM PATCH");
    return kExitUsage;
  }
  if (!r.ok()) {
    console.fail(options.first, r);
    return kExitUsage;
  }
  RomImage other;
  if (r = readWholeFile(options.second, other, console.io); !r.ok()) {
    console.fail(options.second, r);
    return kExitUsage;
  }
  if (const std::optional<PatchFormat> format = patchFormatOf(other)) {
    return diffPatch(options, image, first, other, *format, console);
  }
  RomStats second;
  if (r = statsOf(other, second); !r.ok()) {
    console.fail(options.second, r);
    return kExitUsage;
  }
  noteShift(options.first, first.layout, console);
  noteShift(options.second, second.layout, console);
  return printDiff(first, second, console);
}

}  // namespace zentrax
