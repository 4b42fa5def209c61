// Text between the program's UTF-8 and Windows' UTF-16, at the edges where Windows takes or gives
// wide strings: paths, arguments, the console, the system's messages.
#pragma once

#include <string>
#include <string_view>

namespace zentrax {

// Invalid input (an unpaired surrogate, a broken UTF-8 sequence) becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace zentrax
