#pragma once

#include <string>
#include <string_view>

namespace evalcalc {

// The length of the well-formed UTF-8 character at text[at] and its code
// point, or 0 when the bytes there are not one (overlong forms, surrogates
// and values beyond U+10FFFF included).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);

// The engine works on 8-bit Latin-1 text. A UTF-8 character within Latin-1
// becomes its byte; one beyond it becomes "?", and one beyond the basic
// plane "??", as the window's 16-bit text turns each of its units into "?".
// A byte that does not begin a well-formed UTF-8 character is taken as the
// Latin-1 character of that byte, so 8-bit text passes unchanged.
std::string Latin1FromUtf8(std::string_view text);

// The same text as a view: text itself when it is all ASCII, else its
// conversion, kept in storage.
std::string_view Latin1View(std::string_view text, std::string& storage);

}  // namespace evalcalc
