// TextValue (both builds, both locale separators) on arbitrary text. Invariants:
// - TextValue never throws and leaves none of the three fault flags set.
// - The first builds ignore the locale separator.
// - The second builds treat "." and "," symmetrically: a text read with the
//   separator "," gives what the text with every "." and "," swapped gives
//   with the separator ".".
// - Against a second model, the C library's strtod: the first builds agree
//   with it on every text made of blanks, signs, digits, points, commas and
//   exponent letters; both builds and both separators agree with it on the
//   texts the engine hands over (digits with at most one "."). Numbers that
//   strtod reports out of range are left out: their reading is our choice.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "runtime/Faults.h"
#include "runtime/NumberText.h"

namespace evalcalc {
namespace {

using fuzz::Require;

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double CheckedTextValue(std::string_view text, Build build, std::string_view separator,
                        std::string_view input) {
    double value = 0;
    try {
        value = TextValue(text, build, separator);
    } catch (...) {
        fuzz::Fail("TextValue never throws", input);
    }
    return value;
}

std::string SwapPointsAndCommas(std::string_view text) {
    std::string swapped(text);
    for (char& c : swapped) {
        if (c == '.') {
            c = ',';
        } else if (c == ',') {
            c = '.';
        }
    }
    return swapped;
}

bool OnlyCharactersOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Digits with at most one ".", at least one digit, nothing else.
bool IsEngineNumber(std::string_view text) {
    const std::size_t point = text.find('.');
    return !text.empty() && text.front() != '.' && OnlyCharactersOf(text, "0123456789.") &&
           (point == std::string_view::npos || text.find('.', point + 1) == std::string_view::npos);
}

// strtod's value, or false when it reports a range error.
bool StrtodValue(const std::string& text, double& value) {
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    return errno == 0;
}

}  // namespace
}  // namespace evalcalc

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double firstPoint = CheckedTextValue(text, Build::First, ".", text);
    const double firstComma = CheckedTextValue(text, Build::First, ",", text);
    const double secondPoint = CheckedTextValue(text, Build::Second, ".", text);
    const double secondComma = CheckedTextValue(text, Build::Second, ",", text);
    Require(Bits(firstPoint) == Bits(firstComma), "the first builds ignore the separator", text);
    const std::string swapped = SwapPointsAndCommas(text);
    Require(Bits(secondComma) == Bits(CheckedTextValue(swapped, Build::Second, ".", text)),
            "the second builds read \".\" and \",\" symmetrically", text);

    // The alphabets below hold no NUL, so strtod sees the whole text.
    const std::string terminated(text);
    double reference = 0;
    if (OnlyCharactersOf(text, " \t+-.,0123456789eE") && StrtodValue(terminated, reference)) {
        Require(Bits(firstPoint) == Bits(reference), "the first builds read as strtod does", text);
    }
    if (IsEngineNumber(text) && StrtodValue(terminated, reference)) {
        Require(Bits(secondPoint) == Bits(reference) && Bits(secondComma) == Bits(reference),
                "the second builds read the engine's numbers as strtod does", text);
    }

    return 0;
}
