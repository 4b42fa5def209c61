// The editor works in UTF-8; Windows' own calls take UTF-16. Text is converted at this edge only.
#pragma once

#include <string>
#include <string_view>

namespace zentrax::win32 {

// Invalid sequences become U+FFFD; neither direction fails.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace zentrax::win32
