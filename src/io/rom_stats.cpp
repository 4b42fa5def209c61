#include "io/rom_stats.h"

#include <algorithm>
#include <vector>

#include "stats/dump.h"

namespace zentrax {
namespace {

// Ranges of the file closer than this are read as one: a read costs more than a few hundred
// bytes more of it.
constexpr std::uint64_t kReadGap = 512;

// The bytes around the signature and the tables, read once each.
struct StatAreas {
  std::vector<std::uint32_t> offsets;
  std::vector<std::vector<std::uint8_t>> bytes;

  std::vector<ReadArea> view() const {
    std::vector<ReadArea> areas;
    for (std::size_t i = 0; i < offsets.size(); ++i) areas.push_back({offsets[i], bytes[i]});
    return areas;
  }
  std::uint8_t at(std::uint32_t offset) const {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (offset >= offsets[i] && offset - offsets[i] < bytes[i].size()) {
        return bytes[i][offset - offsets[i]];
      }
    }
    return 0;
  }
};

std::vector<ByteRange> readRanges(const StatLayout& layout) {
  std::vector<ByteRange> ranges{{signatureOffset(layout), kSignatureSize}};
  for (const ByteRange& table : tableRanges(layout)) ranges.push_back(table);
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> merged;
  for (const ByteRange& range : ranges) {
    if (!merged.empty() && range.offset <= merged.back().end() + kReadGap) {
      const std::uint64_t end = std::max(merged.back().end(), range.end());
      merged.back().size = static_cast<std::uint32_t>(end - merged.back().offset);
    } else {
      merged.push_back(range);
    }
  }
  return merged;
}

// Checks the signature of the open file and reads the bytes of its stats.
FileResult readStatAreas(LockedFile& file, const StatLayout& layout, StatAreas& areas) {
  const std::uint64_t signatureEnd = std::uint64_t{signatureOffset(layout)} + kSignatureSize;
  if (file.size() < signatureEnd) return {FileStatus::notRecognised, 0};
  if (file.size() < statsEnd(layout)) {
    // Too short for the tables: say which, once the signature tells whether it is the game.
    std::uint8_t signature[kSignatureSize];
    if (FileResult r = file.readAt(signatureOffset(layout), signature); !r.ok()) return r;
    return {isSignature(signature) ? FileStatus::tooShort : FileStatus::notRecognised, 0};
  }
  for (const ByteRange& range : readRanges(layout)) {
    std::vector<std::uint8_t> bytes(range.size);
    if (FileResult r = file.readAt(range.offset, bytes); !r.ok()) return r;
    areas.offsets.push_back(range.offset);
    areas.bytes.push_back(std::move(bytes));
  }
  const std::uint32_t at = signatureOffset(layout);
  const std::uint8_t signature[kSignatureSize] = {areas.at(at), areas.at(at + 1), areas.at(at + 2),
                                                  areas.at(at + 3)};
  if (!isSignature(signature)) return {FileStatus::notRecognised, 0};
  return {};
}

// Where the open file's tables lie: at the recognised offsets, else where its header says they
// may be moved to (a trainer, no header at all).
FileResult identifyOpenFile(LockedFile& file, StatLayout& layout, StatAreas& areas) {
  layout = kRecognisedLayout;
  const FileResult own = readStatAreas(file, layout, areas);
  if (own.status != FileStatus::notRecognised) return own;
  std::vector<std::uint8_t> header(std::min<std::uint64_t>(file.size(), kInesHeaderSize));
  if (FileResult r = file.readAt(0, header); !r.ok()) return r;
  const std::optional<StatLayout> other = alternativeLayout(dumpShape(header));
  if (!other) return own;
  areas = {};
  layout = *other;
  return readStatAreas(file, layout, areas);
}

FileResult readOpenStats(LockedFile& file, RomStats& stats, StatAreas& areas) {
  StatLayout layout;
  if (FileResult r = identifyOpenFile(file, layout, areas); !r.ok()) return r;
  const std::vector<ReadArea> view = areas.view();
  stats.layout = layout;
  stats.values = decodeAreas(view, layout);
  return {};
}

}  // namespace

FileResult readRomStats(const std::string& path, RomStats& stats, FileIo& io) {
  LockedFile file(io);
  if (FileResult r = file.open(path, OpenMode::read); !r.ok()) return r;
  StatAreas areas;
  RomStats read;
  if (FileResult r = readOpenStats(file, read, areas); !r.ok()) return r;
  if (FileResult r = file.close(); !r.ok()) return r;
  stats = read;
  return {};
}

FileResult writeRomStats(const std::string& path, const WriteDecision& decide, FileIo& io) {
  LockedFile file(io);
  if (FileResult r = file.open(path, OpenMode::readWrite); !r.ok()) return r;
  StatAreas areas;
  RomStats onDisk;
  if (FileResult r = readOpenStats(file, onDisk, areas); !r.ok()) return r;
  const std::optional<StatsWrite> wanted = decide(onDisk);
  if (wanted) {
    std::vector<WriteRun> runs = planWrites(wanted->values, onDisk.layout, wanted->selection);
    // The bytes between the written ones keep what the file holds.
    for (WriteRun& run : runs) {
      for (std::size_t i = 0; i < run.bytes.size(); ++i) {
        if (run.keep[i]) run.bytes[i] = areas.at(run.offset + static_cast<std::uint32_t>(i));
      }
    }
    for (const WriteRun& run : runs) {
      if (FileResult r = file.writeAt(run.offset, run.bytes); !r.ok()) return r;
    }
    if (FileResult r = file.flush(); !r.ok()) return r;
  }
  return file.close();
}

FileResult patchRom(const std::string& path, const StatValues& values,
                    const StatSelection& selection, FileIo& io) {
  return writeRomStats(
      path,
      [&](const RomStats&) {
        return StatsWrite{values, selection};
      },
      io);
}

}  // namespace zentrax
