#include "runtime/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "extended/Bits.h"

namespace evalcalc {

namespace {

// A decimal number as written: its sign, the digits on each side of the
// point and the exponent's digits. Views into the caller's text.
struct DecimalText {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool exponentNegative = false;
    std::string_view exponentDigits;
};

struct DecimalValue {
    double value = 0;
    bool overflow = false;
};

// Decimal exponents beyond these bounds are out of the double range whatever
// the digits; the conversion is not even asked.
constexpr int64_t kSurelyOverflows = 400;
constexpr int64_t kSurelyUnderflows = -400;
// Exponent digits beyond this magnitude are saturated; a text has at most a
// few million digits, so the saturation never changes which bound is crossed.
constexpr int64_t kExponentSaturation = 1'000'000'000'000;

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The characters a second build's reading takes before it checks the form.
bool IsNumberCharacter(char c) {
    return IsDecimalDigit(c) || c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' ||
           c == 'E';
}

// The C library's notion of white space, which the first builds' scans skip.
bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipDigits(std::string_view text, std::size_t position) {
    while (position < text.size() && IsDecimalDigit(text[position])) {
        ++position;
    }
    return position;
}

// Reads "e", an optional sign and at least one digit at position; answers the
// position after it, or position itself when no exponent is written there.
std::size_t ReadExponent(std::string_view text, std::size_t position, DecimalText& number) {
    if (position >= text.size() || (text[position] != 'e' && text[position] != 'E')) {
        return position;
    }
    std::size_t digitsStart = position + 1;
    bool negative = false;
    if (digitsStart < text.size() && (text[digitsStart] == '+' || text[digitsStart] == '-')) {
        negative = text[digitsStart] == '-';
        ++digitsStart;
    }
    const std::size_t digitsEnd = SkipDigits(text, digitsStart);
    if (digitsEnd == digitsStart) {
        return position;
    }
    number.exponentNegative = negative;
    number.exponentDigits = text.substr(digitsStart, digitsEnd - digitsStart);
    return digitsEnd;
}

// Digits with a "." or an exponent ("12345e-3"), not all zeros, correctly
// rounded to a double; false when the value lies beyond the double range
// either way. Emscripten's C++ library reads no floating-point value; its C
// library's strtod rounds correctly too, and reads "." in the only locale
// it has.
bool ReadDouble(const char* first, const char* last, double& value) {
#if defined(__EMSCRIPTEN__)
    value = std::strtod(std::string(first, last).c_str(), nullptr);
    return value != 0 && !std::isinf(value);
#else
    const auto [end, error] = std::from_chars(first, last, value);
    return error != std::errc::result_out_of_range;
#endif
}

// value * 2^scale, exact when the result is a normal number: by a power of
// two built from its bits, where the library's ldexp cost a call and its
// cases.
double Scaled(double value, int scale) {
    if (scale < -1022 || scale > 1023) {
        return std::ldexp(value, scale);
    }
    return value * bits::DoubleFromBits(static_cast<std::uint64_t>(scale + 1023) << 52);
}

// value * 2^scale rounded once to 53 bits, to nearest with ties to even;
// inexact tells that value was cut short of a true value just above it. The
// result must be a normal number, where scaling by a power of two is exact.
double RoundedToDouble(bits::U128 value, bool inexact, int scale) {
    const int width = 128 - bits::LeadingZeros(value);
    if (width <= 53) {
        return Scaled(static_cast<double>(static_cast<std::uint64_t>(value)), scale);
    }
    const int dropped = width - 53;
    auto kept = static_cast<std::uint64_t>(value >> dropped);
    const bits::U128 rest = value & ((bits::U128{1} << dropped) - 1);
    const bits::U128 half = bits::U128{1} << (dropped - 1);
    if (bits::RoundsUpToEven(rest, half, (kept & 1) != 0, inexact)) {
        ++kept;  // 2^53 at most, still exact
    }
    return Scaled(static_cast<double>(kept), scale + dropped);
}

// integer * 10^exponent, integer not zero and |exponent| at most 19 (10^19
// fits in 64 bits), correctly rounded: the exact 128-bit product, or a
// quotient of 63 or 64 bits and whether a remainder was left. The 16- to
// 19-digit numbers beyond 2^53 would otherwise go to the library's general
// conversion, several times slower.
constexpr int kWidePowerOfTen = 19;
double WideScaled(std::uint64_t integer, int64_t exponent) {
    static_assert(bits::kPowersOfTen.size() == kWidePowerOfTen + 1);
    constexpr const auto& kPowers = bits::kPowersOfTen;
    if (exponent >= 0) {
        return RoundedToDouble(
            bits::FullProduct(integer, kPowers[static_cast<std::size_t>(exponent)]), false, 0);
    }
    const std::uint64_t divisor = kPowers[static_cast<std::size_t>(-exponent)];
    // Shifted so that the quotient has 63 or 64 bits: enough for 53 and a
    // rounding bit, and no more than 64.
    const int shift = 63 - std::bit_width(integer) + std::bit_width(divisor);
    const bits::U128 scaled = bits::U128{integer} << shift;
    const bits::U128 quotient = scaled / divisor;
    return RoundedToDouble(quotient, quotient * divisor != scaled, -shift);
}

constexpr int kExactDigits = 19;

// The third route: a number of more than 19 significant digits, from its
// first 19 (w) and
// whether any digit after them is not a zero: its value lies in
// [w, w + 1) × 10^e, e the exponent of w's last digit, and where both ends
// round to one double (nearly always), so does the value. Nothing where they
// do not, or e lies beyond what WideScaled takes: the library decides then.
// Out of line: inlined, its registers were saved and restored on every
// number read. Held against strtod by
// TextValueTest.AgreesWithStrtodOnHalfwayCasesOfMoreDigits.
[[gnu::noinline]] std::optional<double> TruncatedValue(const DecimalText& number,
                                                       int64_t exponent) {
    uint64_t first = 0;
    int kept = 0;
    int64_t dropped = 0;
    bool restNotZero = false;
    for (const std::string_view digits : {number.integerDigits, number.fractionDigits}) {
        for (const char digit : digits) {
            if (kept < kExactDigits) {
                if (first != 0 || digit != '0') {
                    first = first * 10 + static_cast<uint64_t>(digit - '0');
                    ++kept;
                }
            } else {
                restNotZero = restNotZero || digit != '0';
                ++dropped;
            }
        }
    }
    const int64_t lastExponent =
        exponent - static_cast<int64_t>(number.fractionDigits.size()) + dropped;
    if (kept < kExactDigits || lastExponent < -kWidePowerOfTen || lastExponent > kWidePowerOfTen) {
        return std::nullopt;
    }
    const double low = WideScaled(first, lastExponent);
    if (!restNotZero) {
        return low;
    }
    if (WideScaled(first + 1, lastExponent) != low) {
        return std::nullopt;
    }
    return low;
}

// The exponent as written, saturated, with its sign.
int64_t WrittenExponent(const DecimalText& number) {
    int64_t exponent = 0;
    for (char digit : number.exponentDigits) {
        exponent = std::min(exponent * 10 + (digit - '0'), kExponentSaturation);
    }
    return number.exponentNegative ? -exponent : exponent;
}

// Up to 19 significant digits gathered in 64 bits without overflow, their
// count in significantCount; false when there are more. Leading zeros are no
// significant digits; trailing ones are.
bool GatheredDigits(const DecimalText& number, uint64_t& integer, int& significantCount) {
    const auto take = [&](std::string_view digits) {
        std::size_t first = 0;
        while (integer == 0 && first < digits.size() && digits[first] == '0') {
            ++first;
        }
        // Counted before they are read, so that the loop below does nothing
        // but gather digits.
        significantCount += static_cast<int>(digits.size() - first);
        if (significantCount > kExactDigits) {
            return false;
        }
        for (const char digit : digits.substr(first)) {
            integer = integer * 10 + static_cast<uint64_t>(digit - '0');
        }
        return true;
    };
    return take(number.integerDigits) && take(number.fractionDigits);
}

// The first route: an integer up to 2^53 is held exactly by a double, and
// so is a power of ten up to 10^22, so one multiplication or division,
// rounded once, is already the correctly rounded value (0.15 is 15 / 10^2).
// Most numbers typed take it. Held against strtod by
// TextValueTest.AgreesWithStrtodOnRandomDigits and
// AgreesWithStrtodAroundTheLargestExactInteger.
std::optional<double> ExactQuotientValue(uint64_t integer, int64_t lastDigitExponent) {
    constexpr uint64_t kExactInteger = uint64_t{1} << 53;
    constexpr int64_t kExactPowerOfTen = 22;
    if (integer > kExactInteger || lastDigitExponent < -kExactPowerOfTen ||
        lastDigitExponent > kExactPowerOfTen) {
        return std::nullopt;
    }
    const auto mantissa = static_cast<double>(integer);
    return lastDigitExponent >= 0 ? mantissa * bits::kExactPowersOfTen[lastDigitExponent]
                                  : mantissa / bits::kExactPowersOfTen[-lastDigitExponent];
}

// The second route: up to 19 digits beyond 2^53 (16-digit numbers below it
// are common too) with a power of ten up to 10^19, rounded from a 128-bit
// product or quotient (WideScaled). Held against strtod by
// TextValueTest.AgreesWithStrtodOnHalfwayCasesOfNineteenDigits and
// AgreesWithStrtodAroundTheLargestExactInteger.
std::optional<double> WideQuotientValue(uint64_t integer, int64_t lastDigitExponent) {
    if (lastDigitExponent < -kWidePowerOfTen || lastDigitExponent > kWidePowerOfTen) {
        return std::nullopt;
    }
    return WideScaled(integer, lastDigitExponent);
}

// The fourth route: without an exponent, a number of a few dozen digits lies
// far inside the double range (10^-40 to 10^40), so the library's correctly
// rounded conversion reads it as written, without the work of the fifth
// route that keeps texts of any length and exponent in range. Held against
// strtod by TextValueTest.AgreesWithStrtodOnRandomDigits (its texts of many
// zeros after the point).
std::optional<double> PlainLibraryValue(const DecimalText& number) {
    constexpr std::size_t kPlainDigits = 40;
    if (!number.exponentDigits.empty() || number.integerDigits.empty() ||
        number.integerDigits.size() + number.fractionDigits.size() > kPlainDigits) {
        return std::nullopt;
    }
    char plain[kPlainDigits + 1];
    char* plainEnd = std::copy(number.integerDigits.begin(), number.integerDigits.end(), plain);
    if (!number.fractionDigits.empty()) {
        *plainEnd++ = '.';
        plainEnd = std::copy(number.fractionDigits.begin(), number.fractionDigits.end(), plainEnd);
    }
    double magnitude = 0;
    ReadDouble(plain, plainEnd, magnitude);
    return magnitude;
}

// The fifth route, for every text: the digits from the first non-zero one to
// the last, point removed, then "e" and the last digit's exponent, read by
// the library; written into a buffer on the stack when they fit (a number of
// 16 to 60-odd digits would otherwise allocate), into storage when they do
// not. std::from_chars answers "out of range" without a value, so the
// direction is decided here from the exponent of the first significant
// digit: 1E400 and 0.0…01E700 overflow, 1E-400 and 1000E-330 underflow to
// zero. Held against strtod by TextValueTest.VeryLongDigitStrings and the
// exponents of TextValueTest.TableInBothBuildsAndLocales.
DecimalValue ScientificLibraryValue(const DecimalText& number, int64_t exponent) {
    const double zero = number.negative ? -0.0 : 0.0;
    const double infinity = number.negative ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();
    std::string_view integerPart;
    std::string_view fractionPart;
    int64_t leadingZeros = 0;
    const std::size_t integerStart = number.integerDigits.find_first_not_of('0');
    if (integerStart != std::string_view::npos) {
        leadingZeros = static_cast<int64_t>(integerStart);
        integerPart = number.integerDigits.substr(integerStart);
        fractionPart = number.fractionDigits;
    } else {
        const std::size_t fractionStart = number.fractionDigits.find_first_not_of('0');
        if (fractionStart == std::string_view::npos) {
            return {zero, false};
        }
        leadingZeros = static_cast<int64_t>(number.integerDigits.size() + fractionStart);
        fractionPart = number.fractionDigits.substr(fractionStart);
    }
    // Trailing zeros are dropped, from the fraction first, then from the
    // integer part when the fraction was all zeros.
    const std::size_t fractionEnd = fractionPart.find_last_not_of('0');
    if (fractionEnd == std::string_view::npos) {
        fractionPart = {};
        integerPart = integerPart.substr(0, integerPart.find_last_not_of('0') + 1);
    } else {
        fractionPart = fractionPart.substr(0, fractionEnd + 1);
    }
    const std::size_t digitCount = integerPart.size() + fractionPart.size();

    // 123.45E2 has the significant digits 12345 and its first digit at 10^4.
    const int64_t firstDigitExponent =
        static_cast<int64_t>(number.integerDigits.size()) - leadingZeros - 1 + exponent;
    if (firstDigitExponent > kSurelyOverflows) {
        return {infinity, true};
    }
    if (firstDigitExponent < kSurelyUnderflows) {
        return {zero, false};
    }

    const int64_t lastDigitExponent = firstDigitExponent - static_cast<int64_t>(digitCount) + 1;
    // "e", a sign and the digits of a 64-bit exponent.
    constexpr std::size_t kExponentRoom = 24;
    char local[96];
    std::string storage;
    char* text = local;
    if (digitCount + kExponentRoom > sizeof local) {
        storage.resize(digitCount + kExponentRoom);
        text = storage.data();
    }
    char* end = std::copy(integerPart.begin(), integerPart.end(), text);
    end = std::copy(fractionPart.begin(), fractionPart.end(), end);
    *end++ = 'e';
    end = std::to_chars(end, text + digitCount + kExponentRoom, lastDigitExponent).ptr;
    double magnitude = 0;
    if (!ReadDouble(text, end, magnitude)) {
        return firstDigitExponent > 0 ? DecimalValue{infinity, true} : DecimalValue{zero, false};
    }
    return {number.negative ? -magnitude : magnitude, false};
}

// The value of a decimal text, correctly rounded to a double, by the first
// of five routes that takes it.
DecimalValue ValueOf(const DecimalText& number) {
    const int64_t exponent = WrittenExponent(number);
    const auto withSign = [&number](double magnitude) {
        return DecimalValue{number.negative ? -magnitude : magnitude, false};
    };
    uint64_t integer = 0;
    int significantCount = 0;
    if (GatheredDigits(number, integer, significantCount)) {
        if (integer == 0) {
            return withSign(0.0);
        }
        const int64_t lastDigitExponent =
            exponent - static_cast<int64_t>(number.fractionDigits.size());
        if (const std::optional<double> magnitude =
                ExactQuotientValue(integer, lastDigitExponent)) {
            return withSign(*magnitude);
        }
        if (const std::optional<double> magnitude = WideQuotientValue(integer, lastDigitExponent)) {
            return withSign(*magnitude);
        }
    } else if (const std::optional<double> magnitude = TruncatedValue(number, exponent)) {
        return withSign(*magnitude);
    }
    if (const std::optional<double> magnitude = PlainLibraryValue(number)) {
        return withSign(*magnitude);
    }
    return ScientificLibraryValue(number, exponent);
}

// An optional sign, then digits, then the point (when it is not empty) and
// further digits, from position on; answers the position after them.
std::size_t ReadMantissa(std::string_view text, std::size_t position, std::string_view point,
                         DecimalText& number) {
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        number.negative = text[position] == '-';
        ++position;
    }
    const std::size_t integerEnd = SkipDigits(text, position);
    number.integerDigits = text.substr(position, integerEnd - position);
    position = integerEnd;
    if (!point.empty() && text.substr(position).starts_with(point)) {
        const std::size_t fractionStart = position + point.size();
        const std::size_t fractionEnd = SkipDigits(text, fractionStart);
        number.fractionDigits = text.substr(fractionStart, fractionEnd - fractionStart);
        position = fractionEnd;
    }
    return position;
}

// The first builds' "%lg": optional white space and sign, digits with an
// optional "." (digits on at least one side), optional exponent. Only "."
// is a point; the longest prefix of this form is read.
double ScanFloat(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && IsScanSpace(text[position])) {
        ++position;
    }
    DecimalText number;
    position = ReadMantissa(text, position, ".", number);
    if (number.integerDigits.empty() && number.fractionDigits.empty()) {
        return 0;
    }
    ReadExponent(text, position, number);
    return ValueOf(number).value;
}

int DigitValue(char c, int radix) {
    int digit = radix;
    if (IsDecimalDigit(c)) {
        digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
    }
    return digit < radix ? digit : -1;
}

// The first builds' "%x" and "%o" into a 32-bit integer: white space, an
// optional sign, for hexadecimal an optional "0x", then digits of the radix;
// the low 32 bits of the value are kept.
int32_t ScanInteger(std::string_view text, int radix) {
    std::size_t position = 0;
    while (position < text.size() && IsScanSpace(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    if (radix == 16 && position + 2 < text.size() && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X') &&
        DigitValue(text[position + 2], 16) >= 0) {
        position += 2;
    }
    uint32_t value = 0;
    for (; position < text.size(); ++position) {
        const int digit = DigitValue(text[position], radix);
        if (digit < 0) {
            break;
        }
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(digit);
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int32_t>(value);
}

double FirstBuildTextValue(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) {
        ++position;
    }
    text.remove_prefix(position);
    if (!text.empty() && text[0] == '&') {
        const char marker = text.size() > 1 ? text[1] : '\0';
        if (marker == 'h' || marker == 'H') {
            return ScanInteger(text.substr(2), 16);
        }
        if (marker == 'o' || marker == 'O') {
            return ScanInteger(text.substr(2), 8);
        }
        return ScanInteger(text.substr(1), 8);
    }
    return ScanFloat(text);
}

// The second builds' hexadecimal conversion of "0x" and the digits: it stops
// at the first character that is not a hexadecimal digit, and before a digit
// that would carry the value beyond 32 bits (&H123456789 reads 0x12345678).
int32_t HexDigitsValue(std::string_view digits) {
    uint32_t value = 0;
    for (char c : digits) {
        const int digit = DigitValue(c, 16);
        if (digit < 0 || value > (std::numeric_limits<uint32_t>::max() >> 4)) {
            break;
        }
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

constexpr std::size_t kRadixDigitsTaken = 33;

// Parses the strict form; answers nothing when the whole text is not of it.
std::optional<DecimalValue> StrictValue(std::string_view text, std::string_view localeSeparator) {
    DecimalText number;
    std::size_t position = ReadMantissa(text, 0, localeSeparator, number);
    if (number.integerDigits.empty() && number.fractionDigits.empty()) {
        return std::nullopt;
    }
    position = ReadExponent(text, position, number);
    if (position != text.size()) {
        return std::nullopt;
    }
    return ValueOf(number);
}

double SecondBuildTextValue(std::string_view text, std::string_view localeSeparator) {
    std::size_t position = 0;
    while (position < text.size() && static_cast<unsigned char>(text[position]) <= 32) {
        ++position;
    }
    text.remove_prefix(position);
    if (text.empty()) {
        return 0;
    }
    if (text[0] == '&') {
        const char marker = text.size() > 1 ? text[1] : '\0';
        if (marker == 'h' || marker == 'H') {
            return HexDigitsValue(text.substr(2, kRadixDigitsTaken));
        }
        const std::size_t start = (marker == 'o' || marker == 'O') ? 2 : 1;
        return OctalDigitsValue(text.substr(start, kRadixDigitsTaken));
    }

    // A plain character test: find_first_not_of asks memchr about the set
    // once per character.
    std::size_t prefixLength = 0;
    while (prefixLength < text.size() && IsNumberCharacter(text[prefixLength])) {
        ++prefixLength;
    }
    std::string prefix(text.substr(0, prefixLength));
    if (localeSeparator == "," || localeSeparator == ".") {
        const char other = localeSeparator == "," ? '.' : ',';
        const std::size_t first = prefix.find(other);
        if (first != std::string::npos) {
            prefix[first] = localeSeparator[0];
        }
    }
    // Beyond the double range the reading gives an infinity rather than the
    // refusal's 0, as the first builds do.
    const std::optional<DecimalValue> number = StrictValue(prefix, localeSeparator);
    return number ? number->value : 0;
}

}  // namespace

double TextValue(std::string_view text, Build build, std::string_view localeSeparator) {
    return build == Build::First ? FirstBuildTextValue(text)
                                 : SecondBuildTextValue(text, localeSeparator);
}

double DigitsValue(std::string_view integerDigits, std::string_view fractionDigits) {
    DecimalText number;
    number.integerDigits = integerDigits;
    number.fractionDigits = fractionDigits;
    return ValueOf(number).value;
}

int32_t OctalDigitsValue(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7') {
            break;
        }
        value = value * 8 + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int32_t>(value);
}

std::optional<double> StrictTextToNumber(std::string_view text, std::string_view localeSeparator) {
    const std::optional<DecimalValue> number = StrictValue(text, localeSeparator);
    if (!number || number->overflow) {
        return std::nullopt;
    }
    return number->value;
}

}  // namespace evalcalc
