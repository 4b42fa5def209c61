#include "document/stats_document.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

namespace zentrax {
namespace {

using Json = nlohmann::ordered_json;

Json statsObject(const StatValues& values, const StatSelection& selection = kAllStats) {
  Json stats = Json::object();
  for (int i = 0; i < kStatCount; ++i) {
    if (selection[i]) stats[statName(i)] = values[i];
  }
  return stats;
}

ImportedStats rejected(std::string error) {
  ImportedStats result;
  result.error = std::move(error);
  return result;
}

// What a message quotes of the user's input: a short prefix, never the whole of a huge value.
std::string shortened(std::string text) {
  constexpr std::size_t kQuoted = 32;
  if (text.size() <= kQuoted) return text;
  std::size_t cut = kQuoted;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "\u2026";
}

std::string jsonString(std::string_view text) {
  return shortened(Json(std::string(text)).dump());
}

std::string shownValue(const Json& value) {
  return shortened(value.dump());
}

bool isIntegerLiteral(std::string_view token) {
  if (token.starts_with('-')) token.remove_prefix(1);
  return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

// A cheap look over the text before the parser, which recurses once per level of nesting: how
// deep it nests, and each number as written, in order.
struct Scan {
  int depth = 0;
  std::vector<std::string_view> numbers;
};

Scan scanDocument(std::string_view text) {
  Scan scan;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      scan.depth = std::max(scan.depth, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      scan.numbers.push_back(text.substr(i, stop - i));
      i = stop - 1;
    }
  }
  return scan;
}

// The parser's message without its "[json.exception.parse_error.101] " tag; it names the line and
// column.
std::string parseMessage(const Json::exception& e) {
  std::string message = e.what();
  const std::size_t tag = message.find("] ");
  if (message.starts_with("[json.exception.") && tag != std::string::npos) {
    message.erase(0, tag + 2);
  }
  // The parser quotes the whole token it stopped in.
  constexpr std::string_view kLastRead = "last read: '";
  const std::size_t quote = message.find(kLastRead);
  const std::size_t end = message.rfind('\'');
  if (quote != std::string::npos && end != std::string::npos && end >= quote + kLastRead.size()) {
    const std::size_t from = quote + kLastRead.size();
    message.replace(from, end - from, shortened(message.substr(from, end - from)));
  }
  return message;
}

}  // namespace

std::string statsJson(const StatValues& values) {
  return statsObject(values).dump(2) + "\n";
}

std::string statsDocument(const StatValues& values, const StatSelection& selection) {
  Json document = Json::object();
  document["format"] = kDocumentFormat;
  document["stats"] = statsObject(values, selection);
  return document.dump(2) + "\n";
}

ImportedStats parseStatsDocument(std::string_view text) {
  if (text.size() > kMaxDocumentSize) {
    return rejected("the document is larger than " + std::to_string(kMaxDocumentSize) + " bytes");
  }
  // The parser takes a NUL byte for the end of the input and would accept what follows it; JSON
  // allows none anywhere, not even inside a string.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return rejected("syntax error at byte " + std::to_string(nul + 1) + ": a NUL byte");
  }
  const Scan scan = scanDocument(text);
  if (scan.depth > kMaxDocumentDepth) {
    return rejected("the document nests deeper than " + std::to_string(kMaxDocumentDepth) +
                    " levels");
  }

  // The DOM keeps only the last of two equal keys, so repeats are caught while parsing: a key
  // at depth d + 1 belongs to the object that started at depth d. path[d] names the member or
  // array element at depth d.
  std::vector<std::set<std::string>> keys;
  std::vector<std::string> path(1);
  std::string repeated;
  std::string repeatedPath;
  bool repeatedStat = false;
  // Numbers written as integers that the parser could only take as floating point: past 64 bits.
  std::map<std::string, std::string_view> outOfRange;
  std::size_t numbersSeen = 0;
  const auto inStats = [&](int depth) {
    return depth == 2 && path.size() > 1 && path[1] == "\"stats\"";
  };
  const Json::parser_callback_t noteKeys = [&](int depth, Json::parse_event_t event, Json& parsed) {
    const auto level = static_cast<std::size_t>(depth);
    if (path.size() < level + 2) path.resize(level + 2);
    if (event == Json::parse_event_t::object_start) {
      if (keys.size() < level + 2) keys.resize(level + 2);
      keys[level + 1].clear();
    } else if (event == Json::parse_event_t::array_start) {
      path[level + 1] = "[]";
    } else if (event == Json::parse_event_t::key) {
      if (keys.size() < level + 1) keys.resize(level + 1);
      const std::string key = parsed.get<std::string>();
      path[level] = jsonString(key);
      if (!keys[level].insert(key).second && repeated.empty()) {
        repeated = key;
        repeatedStat = inStats(depth);
        for (std::size_t d = 1; d <= level; ++d) {
          repeatedPath += (d > 1 ? "." : "") + path[d];
        }
      }
    } else if (event == Json::parse_event_t::value && parsed.is_number()) {
      const std::size_t n = numbersSeen++;
      if (parsed.is_number_float() && n < scan.numbers.size() &&
          isIntegerLiteral(scan.numbers[n]) && inStats(depth)) {
        outOfRange.emplace(path[level].substr(1, path[level].size() - 2), scan.numbers[n]);
      }
    }
    return true;
  };

  Json document;
  try {
    document = Json::parse(text.begin(), text.end(), noteKeys);
  } catch (const Json::exception& e) {
    // A syntax error, and also a number too large for a double ("1e400"), which the parser
    // reports as out of range.
    return rejected(parseMessage(e));
  }
  if (!document.is_object()) return rejected("the document is not a JSON object");
  if (!repeated.empty()) {
    if (repeatedStat) return rejected("stat " + shortened(repeated) + " is given twice");
    return rejected("key " + repeatedPath + " is given twice");
  }

  const std::string expected = "expected " + jsonString(kDocumentFormat);
  for (const auto& [key, value] : document.items()) {
    if (key != "format" && key != "stats") {
      return rejected("unknown key " + jsonString(key) + "; expected \"format\" and \"stats\"");
    }
  }
  if (!document.contains("format")) return rejected("\"format\" is missing; " + expected);
  const Json& format = document["format"];
  if (!format.is_string() || format.get<std::string>() != kDocumentFormat) {
    return rejected("\"format\" is " + shownValue(format) + "; " + expected);
  }
  if (!document.contains("stats")) return rejected("\"stats\" is missing");
  const Json& stats = document["stats"];
  if (!stats.is_object()) return rejected("\"stats\" is not an object");

  ImportedStats result;
  for (const auto& [name, value] : stats.items()) {
    const std::optional<int> found = findStat(name);
    if (!found) return rejected("unknown stat " + jsonString(name));
    const int i = *found;
    if (const auto big = outOfRange.find(name); big != outOfRange.end()) {
      return rejected("stat " + name + ": " + shortened(std::string(big->second)) +
                      " is out of range");
    }
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
      return rejected("stat " + name + ": " + value.dump() + " is out of range");
    }
    if (!value.is_number_integer()) {
      return rejected("stat " + name + ": " + shownValue(value) + " is not an integer");
    }
    const std::uint32_t max = slotMax(i);
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= max
                          : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= max;
    if (!fits) {
      return rejected("stat " + name + ": " + value.dump() + " does not fit 0.." +
                      std::to_string(max));
    }
    result.values[i] = value.get<std::int64_t>();
    result.selection.set(static_cast<std::size_t>(i));
  }
  result.ok = true;
  return result;
}

}  // namespace zentrax
