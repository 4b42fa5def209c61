// zentrax-stats info: what a file is, as ROM databases and modders describe a dump.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cli/commands.h"
#include "cli/status_text.h"
#include "patch/digests.h"
#include "stats/dump.h"

namespace zentrax {
namespace {

using Json = nlohmann::ordered_json;

const char* headerName(HeaderKind header) {
  switch (header) {
    case HeaderKind::none:
      return "none";
    case HeaderKind::ines:
      return "ines";
    case HeaderKind::nes2:
      return "nes2";
    case HeaderKind::archaic:
      return "archaic";
  }
  return "none";
}

struct Info {
  DumpShape shape;
  std::optional<StatLayout> layout;
  bool holdsEveryTable = false;
  std::uint64_t size = 0;
  std::uint64_t contentOffset = 0;  // past the end of a file too short for its header and trainer
  Digests file;
  Digests content;
};

Info infoOf(const RomImage& image) {
  Info info;
  info.shape = dumpShape(image);
  info.layout = identify(image);
  info.holdsEveryTable = info.layout && statsEnd(*info.layout) <= image.size();
  info.size = image.size();
  info.contentOffset = std::min<std::uint64_t>(info.shape.contentOffset, image.size());
  info.file = digestsOf(image);
  info.content = digestsOf(std::span(image).subspan(info.contentOffset));
  return info;
}

Json digestsJson(const Digests& digests) {
  return Json{{"crc32", digests.crc32}, {"md5", digests.md5}, {"sha1", digests.sha1}};
}

std::string infoJson(const std::string& path, const Info& info) {
  const bool headered = info.shape.header != HeaderKind::none;
  Json json = Json::object();
  json["file"] = path;
  json["size"] = info.size;
  json["dump"] = describeShape(info.shape);
  json["header"] = headerName(info.shape.header);
  json["trainer"] = info.shape.trainer;
  // A headerless dump states none of these.
  json["mapper"] = headered ? Json(info.shape.mapper) : Json(nullptr);
  json["prg_size"] = headered ? Json(info.shape.prgSize) : Json(nullptr);
  json["chr_size"] = headered ? Json(info.shape.chrSize) : Json(nullptr);
  json["recognised"] = info.layout.has_value();
  json["shift"] = info.layout ? Json(layoutShift(*info.layout)) : Json(nullptr);
  json["holds_every_table"] = info.holdsEveryTable;
  json["content_offset"] = info.contentOffset;
  json["file_digests"] = digestsJson(info.file);
  json["content_digests"] = digestsJson(info.content);
  // A file name need not be UTF-8; its other bytes become U+FFFD, as JSON allows no raw bytes.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string recognisedText(const Info& info) {
  if (!info.layout) return "no";
  if (!info.holdsEveryTable) return "yes, but the file ends before its last stat table";
  const std::string shift = describeShift(*info.layout);
  return shift.empty() ? "yes" : "yes" + shift;
}

void digestLines(std::ostream& out, const char* what, const Digests& digests) {
  out << what << " crc32: " << digests.crc32 << "\n";
  out << what << " md5: " << digests.md5 << "\n";
  out << what << " sha1: " << digests.sha1 << "\n";
}

std::string infoText(const std::string& path, const Info& info) {
  std::ostringstream out;
  out << "file: " << path << "\n";
  out << "size: " << info.size << " bytes\n";
  out << "dump: " << describeShape(info.shape) << "\n";
  if (info.shape.header != HeaderKind::none) {
    out << "mapper: " << info.shape.mapper << "\n";
    out << "PRG size: " << info.shape.prgSize << " bytes\n";
    out << "CHR size: " << info.shape.chrSize << " bytes\n";
  }
  out << "recognised: " << recognisedText(info) << "\n";
  digestLines(out, "file", info.file);
  out << "content offset: " << info.contentOffset << "\n";
  digestLines(out, "content", info.content);
  return out.str();
}

}  // namespace

// Any file that can be read gets its info: an unknown one is "recognised: no", still status 0,
// since telling what a file is matters most when the tool does not know it.
int runInfo(const InfoOptions& options, Console& console) {
  RomImage image;
  if (FileResult r = readInput(options.rom, image, console, kMaxImageSize); !r.ok()) {
    return console.fail(inputName(options.rom), r);
  }
  const Info info = infoOf(image);
  const std::string name = inputName(options.rom);
  console.out << (options.json ? infoJson(name, info) : infoText(name, info));
  return kExitOk;
}

}  // namespace zentrax
