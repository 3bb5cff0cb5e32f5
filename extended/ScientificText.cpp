// The exact decimal digits of an 80-bit value, rounded once to the precision
// asked for, ties to even, as std::to_chars writes a long double on amd64:
// big-number arithmetic in 32-bit limbs, so the digits carry no error at all.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "extended/SoftExtended.h"
#include "extended/Unpacked.h"

namespace evalcalc::soft {
namespace {

using namespace detail;

// The exact decimal expansion of m * 2^e (m nonzero), read one digit at a
// time from the most significant, in 32-bit limbs on the stack. Digits come
// nine at a time, the most that a product of a limb and 10^9 carries out.
//
// An integer (e >= 0) is divided down by 10^9, its digits all known before
// the first is read: below 2^16384 it has at most 4933 of them.
// Otherwise the value is first multiplied by 10^n, n just short of its
// leading zeros, so that little more than the digits asked for is made: as
// m * 5^n over 2^(s - n), with the binary point moved to a limb boundary.
// Its whole part, below 2^64, gives the first digits; the fraction, times
// 10^9 each round, gives the rest, and ends once it is zero: a binary
// fraction's decimal expansion terminates.
class DecimalDigits {
  public:
    // `wanted` digits are to be read, and whether the rest is zero.
    DecimalDigits(std::uint64_t m, std::int32_t e, std::int64_t wanted) {
        if (e >= 0) {
            Integer(m, e, wanted);
        } else {
            Fraction(m, -e);
        }
    }

    // The decimal exponent of the first digit.
    std::int32_t Exponent() const { return exponent; }

    // The next digit, 0 once the expansion has ended.
    int Next() {
        if (position == kChunkDigits && !Refill()) {
            return 0;
        }
        return text[position++] - '0';
    }

    // Whether any digit after those read is nonzero.
    bool RestNonZero() const {
        for (int i = position; i < kChunkDigits; ++i) {
            if (text[i] != '0') {
                return true;
            }
        }
        for (int i = nextChunk; i >= 0; --i) {
            if (chunks[i] != 0) {
                return true;
            }
        }
        return dropped || (!integer && low < fractionLimbs);
    }

  private:
    static constexpr std::uint32_t kChunk = 1000000000u;
    static constexpr int kChunkDigits = 9;
    // m * 2^16320 takes 513 limbs; a fraction of at most 16445 bits takes
    // 514, and the whole part two more.
    static constexpr int kLimbs = 520;
    // 4933 digits of the largest integer.
    static constexpr int kMaxChunks = 552;

    void Integer(std::uint64_t m, std::int32_t e, std::int64_t wanted) {
        integer = true;
        // Of the digits past those wanted only whether one is nonzero
        // matters, so the value is first divided by 10^t, t no more than
        // that many, keeping the remainders' say: as m * 2^(e - t) over
        // 5^t, which shrinks it by t bits before the divisions by 5^13, each
        // fewer and shorter than by 10^9. The value has at least `digits`.
        const auto digits =
            static_cast<std::int64_t>(std::floor((e + 63) * 0.30102999566398120)) + 1;
        std::int64_t t = digits - wanted - 1;
        t = t < 0 || t > e ? 0 : t;
        const std::int32_t shift = e - static_cast<std::int32_t>(t);
        const int word = shift / 32;
        const U128 shifted = static_cast<U128>(m) << (shift % 32);
        std::memset(limbs, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(word));
        limbs[word] = static_cast<std::uint32_t>(shifted);
        limbs[word + 1] = static_cast<std::uint32_t>(shifted >> 32);
        limbs[word + 2] = static_cast<std::uint32_t>(shifted >> 64);
        int size = word + 3;
        // A constant divisor is a multiplication, not a division.
        constexpr auto kFivePower13 = static_cast<std::uint32_t>(bits::kPowersOfFive[13]);
        for (std::int64_t i = 0; i < t / 13; ++i) {
            size = Trim(size);
            dropped = DivideSmall(size, kFivePower13) != 0 || dropped;
        }
        dropped = DivideSmall(size, FivePower(static_cast<int>(t % 13))) != 0 || dropped;
        int count = 0;
        while ((size = Trim(size)) > 0) {
            chunks[count++] = DivideSmall(size, kChunk);
        }
        nextChunk = count - 2;
        const int length = Leading(chunks[count - 1]);
        exponent = static_cast<std::int32_t>(t) + (count - 1) * kChunkDigits + length - 1;
    }

    void Fraction(std::uint64_t m, std::int32_t s) {
        integer = false;
        // The value lies below 2^bits; 10^n no more than 2^-bits keeps the
        // scaled value below 1. One short of the largest such n leaves room
        // for the rounding of the logarithm.
        const std::int32_t bits = 64 - std::countl_zero(m) - s;
        std::int32_t n = 0;
        if (bits < 0) {
            n = static_cast<std::int32_t>(std::floor(-bits * 0.30102999566398120)) - 1;
            n = n < 0 ? 0 : n;
        }
        const std::int32_t point = s - n;  // binary digits after the point
        const int pad = (32 - point % 32) % 32;
        fractionLimbs = (point + pad) / 32;
        std::memset(limbs, 0, sizeof(std::uint32_t) * static_cast<std::size_t>(fractionLimbs + 3));
        limbs[0] = static_cast<std::uint32_t>(m);
        limbs[1] = static_cast<std::uint32_t>(m >> 32);
        int size = 2;
        for (std::int32_t i = 0; i < n / 13; ++i) {
            size = MultiplySmall(size, FivePower(13));
        }
        size = MultiplySmall(size, FivePower(n % 13));
        if (pad != 0) {
            limbs[size] = 0;
            for (int i = size; i > 0; --i) {
                limbs[i] = (limbs[i] << pad) | (limbs[i - 1] >> (32 - pad));
            }
            limbs[0] <<= pad;
        }
        const std::uint64_t whole =
            limbs[fractionLimbs] | (static_cast<std::uint64_t>(limbs[fractionLimbs + 1]) << 32);
        limbs[fractionLimbs] = 0;
        limbs[fractionLimbs + 1] = 0;
        low = 0;
        SkipZeroLimbs();
        if (whole != 0) {
            // Only when n is 0: the scaled value is below 1 otherwise.
            Whole(whole);
            return;
        }
        exponent = -n;
        do {
            Refill();
            exponent -= kChunkDigits;
        } while (Chunk() == 0);
        const int length = Leading(Chunk());
        exponent += length - 1;
    }

    // A whole part below 2^64 is read, as an integer's digits are, from
    // chunks, before the fraction.
    void Whole(std::uint64_t whole) {
        int count = 0;
        while (whole != 0) {
            chunks[count++] = static_cast<std::uint32_t>(whole % kChunk);
            whole /= kChunk;
        }
        nextChunk = count - 2;
        const int length = Leading(chunks[count - 1]);
        exponent = (count - 1) * kChunkDigits + length - 1;
    }

    std::uint32_t Chunk() const {
        std::uint32_t value = 0;
        for (int i = 0; i < kChunkDigits; ++i) {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
        }
        return value;
    }

    // Sets the text to a chunk's digits, to be read from its first nonzero
    // one, and returns how many that leaves.
    int Leading(std::uint32_t chunk) {
        SetText(chunk);
        while (text[position] == '0') {
            ++position;
        }
        return kChunkDigits - position;
    }

    void SetText(std::uint32_t chunk) {
        for (int i = kChunkDigits - 1; i >= 0; --i) {
            text[i] = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
        position = 0;
    }

    // The next nine digits: the integer's or the whole part's next chunk,
    // else the fraction's; false once there are none.
    bool Refill() {
        if (nextChunk >= 0) {
            SetText(chunks[nextChunk--]);
            return true;
        }
        if (integer || low == fractionLimbs) {
            return false;
        }
        std::uint64_t carry = 0;
        for (int i = low; i < fractionLimbs; ++i) {
            const std::uint64_t current = static_cast<std::uint64_t>(limbs[i]) * kChunk + carry;
            limbs[i] = static_cast<std::uint32_t>(current);
            carry = current >> 32;
        }
        SkipZeroLimbs();
        SetText(static_cast<std::uint32_t>(carry));
        return true;
    }

    void SkipZeroLimbs() {
        while (low < fractionLimbs && limbs[low] == 0) {
            ++low;
        }
    }

    int Trim(int size) const {
        while (size > 0 && limbs[size - 1] == 0) {
            --size;
        }
        return size;
    }

    // Divides limbs [0, size) in place, returning the remainder.
    std::uint32_t DivideSmall(int size, std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (int i = size - 1; i >= 0; --i) {
            const std::uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        return static_cast<std::uint32_t>(remainder);
    }

    int MultiplySmall(int size, std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint64_t current = static_cast<std::uint64_t>(limbs[i]) * factor + carry;
            limbs[i] = static_cast<std::uint32_t>(current);
            carry = current >> 32;
        }
        if (carry != 0) {
            limbs[size++] = static_cast<std::uint32_t>(carry);
        }
        return size;
    }

    // 5^n for n up to 13, the most that 32 bits hold.
    static std::uint32_t FivePower(int n) {
        return static_cast<std::uint32_t>(bits::kPowersOfFive[static_cast<std::size_t>(n)]);
    }

    std::uint32_t limbs[kLimbs];
    std::uint32_t chunks[kMaxChunks];
    char text[kChunkDigits] = {};
    int position = kChunkDigits;
    bool integer = false;
    int nextChunk = -1;    // the next chunk to read, counting down
    bool dropped = false;  // whether the integer's digits divided off held a nonzero one
    int fractionLimbs = 0;
    int low = 0;  // the fraction's lowest limb that may be nonzero
    std::int32_t exponent = 0;
};

// The digits of a nonzero x from lead on: the first, the point and precision
// more, rounded to nearest by the next digit and whether any after it is
// nonzero (a carry out of the first digit makes it a 1 of the next power of
// ten). Answers the end of the digits; exponent becomes the first's.
char* WriteDigits(char* lead, Extended80 x, int precision, std::int32_t& exponent) {
    const std::int32_t field = Field(x);
    DecimalDigits digits(x.significand, (field == 0 ? 1 : field) - kBias - 63,
                         std::int64_t{precision} + 2);
    exponent = digits.Exponent();
    char* out = lead;
    *out++ = static_cast<char>('0' + digits.Next());
    if (precision > 0) {
        *out++ = '.';
        for (int i = 0; i < precision; ++i) {
            *out++ = static_cast<char>('0' + digits.Next());
        }
    }
    const int next = digits.Next();
    const bool odd = ((out[-1] - '0') & 1) != 0;
    if (next > 5 || (next == 5 && (odd || digits.RestNonZero()))) {
        for (char* c = out - 1;; --c) {
            if (*c == '.') {
                continue;
            }
            if (*c != '9') {
                ++*c;
                break;
            }
            *c = '0';
            if (c == lead) {
                *c = '1';
                ++exponent;
                break;
            }
        }
    }
    return out;
}

// "e", the sign and at least two digits of the exponent.
std::to_chars_result WriteExponent(char* out, char* last, std::int32_t exponent) {
    char reversed[8];
    int length = 0;
    std::uint32_t magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
    do {
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 || length < 2);
    if (last - out < 2 + length) {
        return {last, std::errc::value_too_large};
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    while (length > 0) {
        *out++ = reversed[--length];
    }
    return {out, std::errc{}};
}

}  // namespace

std::to_chars_result ToScientificChars(char* first, char* last, Extended80 x, int precision) {
    if (precision < 0) {
        precision = 6;
    }
    const bool negative = SignBit(x);
    const std::ptrdiff_t room = last - first;
    if (!IsFinite(x)) {
        const char* const text =
            IsNaN(x) ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
        const auto length = static_cast<std::ptrdiff_t>(std::strlen(text));
        if (room < length) {
            return {last, std::errc::value_too_large};
        }
        std::memcpy(first, text, static_cast<std::size_t>(length));
        return {first + length, std::errc{}};
    }
    // Sign, digits and point; then at least "e+dd".
    const std::ptrdiff_t mantissa = (negative ? 1 : 0) + 1 + (precision > 0 ? precision + 1 : 0);
    if (room < mantissa + 4) {
        return {last, std::errc::value_too_large};
    }
    char* out = first;
    if (negative) {
        *out++ = '-';
    }
    std::int32_t exponent = 0;
    if (x.significand == 0) {
        *out++ = '0';
        if (precision > 0) {
            *out++ = '.';
            std::memset(out, '0', static_cast<std::size_t>(precision));
            out += precision;
        }
    } else {
        out = WriteDigits(out, x, precision, exponent);
    }
    return WriteExponent(out, last, exponent);
}

}  // namespace evalcalc::soft
