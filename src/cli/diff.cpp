// zentrax-stats diff: the stats that differ between two images, or that a patch changes.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/status_text.h"
#include "io/rom_stats.h"
#include "patch/apply.h"
#include "stats/dump.h"

namespace zentrax {
namespace {

// A run of changed bytes, first to last inclusive.
struct ByteSpan {
  std::uint64_t first;
  std::uint64_t last;
};

// The offsets of every byte a stat holds, and of the signature, in either layout, sorted: the
// bytes a patch may change without touching anything but stats.
std::vector<std::uint64_t> statHeldBytes(const StatLayout& before, const StatLayout& after) {
  std::vector<std::uint64_t> held;
  for (const StatLayout* layout : {&before, &after}) {
    for (int stat = 0; stat < kStatCount; ++stat) {
      for (const StatByte& byte : statBytes(stat, *layout)) held.push_back(byte.offset);
    }
    for (std::uint32_t k = 0; k < kSignatureSize; ++k) held.push_back(signatureOffset(*layout) + k);
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return held;
}

std::string hexOffset(std::uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
  return text;
}

// Names the changed ranges, the first few of them: "0x7, 0x100-0x101".
std::string rangeList(const std::vector<ByteSpan>& ranges) {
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
// changes from 262160 to 262176 bytes". Every changed byte that no stat holds counts, those
// between the top speeds of a record too; bytes past the end of the shorter image count as
// changed.
std::string outsideLine(const RomImage& before, const StatLayout& beforeLayout,
                        const RomImage& after, const StatLayout& afterLayout) {
  const bool headered = dumpShape(before).header != HeaderKind::none;
  const std::vector<std::uint64_t> held = statHeldBytes(beforeLayout, afterLayout);
  const std::size_t length = std::max(before.size(), after.size());
  std::uint64_t changed = 0;
  std::uint64_t inHeader = 0;
  std::vector<ByteSpan> ranges;
  for (std::size_t i = 0; i < length; ++i) {
    const bool same = i < before.size() && i < after.size() && before[i] == after[i];
    if (same || std::binary_search(held.begin(), held.end(), i)) continue;
    ++changed;
    if (headered && i < kInesHeaderSize) ++inHeader;
    if (!ranges.empty() && ranges.back().last + 1 == i) {
      ranges.back().last = i;
    } else {
      ranges.push_back({i, i});
    }
  }
  std::string line = "outside the stats: ";
  if (changed == 0) {
    line += "no byte changes";
  } else {
    line += std::to_string(changed) + (changed == 1 ? " byte changes" : " bytes change");
    line += inHeader == 0 ? ", none in the header"
                          : ", " + std::to_string(inHeader) + " of them in the header";
    line += ": " + rangeList(ranges);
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
