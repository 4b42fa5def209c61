/*
 * Picks a patch format from a file name and names each format. A stats patch is built by copying
 * the image, storing the selected values into the copy with encodeInto, and diffing the original
 * against the copy with the chosen format's writer.
 */
#include "patch/stats_patch.h"

#include <algorithm>
#include <cctype>

#include "patch/bps.h"
#include "patch/ips.h"
#include "patch/ups.h"

namespace zentrax {

PatchFormat patchFormatFor(std::string_view fileName) {
  // A name shorter than four characters cannot hold an extension, so it gets BPS.
  if (fileName.size() < 4) return PatchFormat::bps;
  std::string extension(fileName.substr(fileName.size() - 4));
  // Each char goes through unsigned char because tolower is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".ips") return PatchFormat::ips;
  if (extension == ".ups") return PatchFormat::ups;
  return PatchFormat::bps;
}

std::string_view patchFormatName(PatchFormat format) {
  // BPS falls through to the return below, which also catches any value outside the enumeration.
  switch (format) {
    case PatchFormat::ips:
      return "IPS";
    case PatchFormat::ups:
      return "UPS";
    case PatchFormat::bps:
      break;
  }
  return "BPS";
}

Patch makeStatsPatch(std::span<const std::uint8_t> image, const StatLayout& layout,
                     const StatValues& values, const StatSelection& selection, PatchFormat format) {
  // As in place, the image must hold every table, not only the bytes of the edited stats.
  if (image.size() < statsEnd(layout)) return {PatchStatus::sizeMismatch, {}};
  RomImage edited(image.begin(), image.end());
  // A failed encodeInto is reported with the same sizeMismatch status as a short image.
  if (!encodeInto(edited, values, layout, selection)) return {PatchStatus::sizeMismatch, {}};
  // The image and its edited copy start equal, so the writer's noChange comes back when storing
  // the values altered no byte.
  switch (format) {
    case PatchFormat::ips:
      return makeIpsPatch(image, edited);
    case PatchFormat::ups:
      return makeUpsPatch(image, edited);
    case PatchFormat::bps:
      break;
  }
  return makeBpsPatch(image, edited);
}

}  // namespace zentrax
