#include "runtime/SoftExtended.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "runtime/Wide128.h"

namespace evalcalc::soft {
namespace {

// std::bit_cast is missing from the libc++ that emscripten's clang 14 ships.
template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr std::int32_t kBias = 16383;
constexpr std::int32_t kMaxField = 0x7FFF;
constexpr std::uint64_t kQuietBit = 0x4000000000000000u;
constexpr std::uint64_t kHalf = 0x8000000000000000u;

// A finite nonzero value as (-1)^negative * significand * 2^(exponent - 63),
// the significand's bit 63 set. Subnormal inputs come out normalized, with
// an exponent below the format's smallest.
struct Unpacked {
    bool negative;
    std::int32_t exponent;
    std::uint64_t significand;
};

constexpr std::int32_t Field(Extended80 x) {
    return x.signExponent & kExtendedExponentMask;
}

Unpacked Unpack(Extended80 x) {
    const std::int32_t field = Field(x);
    if (field == 0) {
        const int shift = std::countl_zero(x.significand);
        return {SignBit(x), 1 - kBias - shift, x.significand << shift};
    }
    return {SignBit(x), field - kBias, x.significand};
}

constexpr Extended80 Make(bool negative, std::int32_t field, std::uint64_t significand) {
    return {significand, static_cast<std::uint16_t>((negative ? kExtendedSignBit : 0) | field)};
}

constexpr Extended80 Infinity(bool negative) {
    return Make(negative, kMaxField, kExtendedIntegerBit);
}
constexpr Extended80 Zero(bool negative) {
    return Make(negative, 0, 0);
}
constexpr Extended80 Quiet(Extended80 x) {
    return {x.significand | kQuietBit, x.signExponent};
}

// The x87's choice between operands of which at least one is not-a-number:
// a quiet one before a signalling one, else the larger significand, else
// the positive one; made quiet in every case.
Extended80 PropagateNaN(Extended80 a, Extended80 b) {
    if (!IsNaN(a)) {
        return Quiet(b);
    }
    if (!IsNaN(b)) {
        return Quiet(a);
    }
    const bool aQuiet = (a.significand & kQuietBit) != 0;
    const bool bQuiet = (b.significand & kQuietBit) != 0;
    if (aQuiet != bQuiet) {
        return aQuiet ? a : b;
    }
    if (a.significand != b.significand) {
        return Quiet(a.significand > b.significand ? a : b);
    }
    return Quiet(a.signExponent < b.signExponent ? a : b);
}

// Rounds (-1)^negative * (significand + rest / 2^64) * 2^(exponent - 63) to
// the format, significand's bit 63 set. Only whether rest is below, at or
// above one half matters, and whether it is zero. Below the smallest normal
// exponent the exact value is first shifted to the subnormal position and
// rounded there once, which is what the x87 does with underflow masked.
Extended80 RoundPack(bool negative, std::int32_t exponent, std::uint64_t significand,
                     std::uint64_t rest) {
    std::int32_t field = exponent + kBias;
    if (field <= 0) {
        const std::int32_t shift = 1 - field;
        U128 whole = (static_cast<U128>(significand) << 64) | rest;
        if (shift >= 128) {
            whole = 1;  // below half the smallest subnormal, but not zero
        } else {
            whole = (whole >> shift) | ((whole << (128 - shift)) != 0 ? 1 : 0);
        }
        significand = static_cast<std::uint64_t>(whole >> 64);
        rest = static_cast<std::uint64_t>(whole);
        if (rest > kHalf || (rest == kHalf && (significand & 1) != 0)) {
            ++significand;
        }
        // Rounded up to the smallest normal, the integer bit says so.
        return Make(negative, significand >> 63 != 0 ? 1 : 0, significand);
    }
    if (rest > kHalf || (rest == kHalf && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = kExtendedIntegerBit;
            ++field;
        }
    }
    if (field >= kMaxField) {
        return Infinity(negative);
    }
    return Make(negative, field, significand);
}

int CountLeadingZeros(U128 x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? std::countl_zero(high)
                     : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// For a rest known only through a remainder: none, below half, exactly half
// or above half of the divisor.
std::uint64_t RestFromRemainder(U128 remainder, U128 divisor) {
    if (remainder == 0) {
        return 0;
    }
    const U128 other = divisor - remainder;
    if (remainder < other) {
        return 1;
    }
    return remainder == other ? kHalf : kHalf | 1;
}

Extended80 AddMagnitudes(Extended80 a, Extended80 b) {
    // a and b finite and nonzero, signs already applied.
    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
        std::swap(x, y);
    }
    // Bit 127 is left free for the carry; the 63 bits below the significand
    // hold all of the smaller operand when the exponents are within one of
    // each other, which is where cancellation needs them, and a sticky bit
    // keeps the rest otherwise.
    const U128 larger = static_cast<U128>(x.significand) << 63;
    U128 smaller = static_cast<U128>(y.significand) << 63;
    const std::int32_t distance = x.exponent - y.exponent;
    if (distance >= 127) {
        smaller = 1;
    } else if (distance > 0) {
        smaller = (smaller >> distance) | ((smaller << (128 - distance)) != 0 ? 1 : 0);
    }
    const U128 sum = x.negative == y.negative ? larger + smaller : larger - smaller;
    if (sum == 0) {
        return Zero(false);
    }
    const int shift = CountLeadingZeros(sum);
    const U128 normalized = sum << shift;
    return RoundPack(x.negative, x.exponent + 1 - shift,
                     static_cast<std::uint64_t>(normalized >> 64),
                     static_cast<std::uint64_t>(normalized));
}

Extended80 AddSigned(Extended80 a, Extended80 b, bool negateB) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    if (negateB) {
        b = Negate(b);
    }
    if (IsInf(a)) {
        if (IsInf(b) && SignBit(a) != SignBit(b)) {
            return kDefaultNaN;
        }
        return a;
    }
    if (IsInf(b)) {
        return b;
    }
    if (IsZero(a)) {
        if (IsZero(b)) {
            return Zero(SignBit(a) && SignBit(b));
        }
        return b;
    }
    if (IsZero(b)) {
        return a;
    }
    return AddMagnitudes(a, b);
}

// floor(sqrt(x)) for x in [2^62, 2^64), by Newton's iteration from above,
// started from a table of the top eight bits.
constexpr std::uint64_t FloorSqrtSlow(std::uint64_t x) {
    std::uint64_t low = 0;
    std::uint64_t high = 0x100000000u;
    while (high - low > 1) {
        const std::uint64_t middle = (low + high) / 2;
        if (middle * middle <= x) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

constexpr std::array<std::uint32_t, 192> MakeRootTable() {
    std::array<std::uint32_t, 192> table{};
    for (std::uint64_t top = 64; top < 256; ++top) {
        // Above the root of everything that begins with these eight bits.
        const std::uint64_t bound = top == 255 ? ~std::uint64_t{0} : ((top + 1) << 56) - 1;
        const std::uint64_t root = FloorSqrtSlow(bound) + 1;
        table[top - 64] = static_cast<std::uint32_t>(root > 0xFFFFFFFFu ? 0xFFFFFFFFu : root);
    }
    return table;
}

constexpr std::array<std::uint32_t, 192> kRootTable = MakeRootTable();

std::uint64_t FloorSqrt64(std::uint64_t x) {
    std::uint64_t root = kRootTable[(x >> 56) - 64];
    for (;;) {
        const std::uint64_t next = (root + x / root) / 2;
        if (next >= root) {
            return root;
        }
        root = next;
    }
}

// floor(sqrt(x)) and x - root^2 for x in [2^126, 2^128): the root of the top
// half, then one division for the next 32 bits (Zimmermann's square root
// step), then at most a step or two of correction.
std::uint64_t FloorSqrt128(U128 x, U128& remainder) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    const auto low = static_cast<std::uint64_t>(x);
    const std::uint64_t topRoot = FloorSqrt64(high);
    const std::uint64_t topRemainder = high - topRoot * topRoot;  // at most 2 * topRoot
    const U128 numerator = (static_cast<U128>(topRemainder) << 32) | (low >> 32);
    const U128 divisor = static_cast<U128>(topRoot) * 2;
    const U128 quotient = numerator / divisor;
    const U128 partial = numerator - quotient * divisor;
    I128 root = (static_cast<I128>(topRoot) << 32) + static_cast<I128>(quotient);
    I128 rest = (static_cast<I128>(partial) << 32) + static_cast<I128>(low & 0xFFFFFFFFu) -
                static_cast<I128>(quotient * quotient);
    while (rest < 0) {
        rest += 2 * root - 1;
        --root;
    }
    while (rest > 2 * root) {
        rest -= 2 * root + 1;
        ++root;
    }
    remainder = static_cast<U128>(rest);
    return static_cast<std::uint64_t>(root);
}

// The bits of x rounded to a binary interchange format with the given
// numbers of stored fraction and exponent bits, the sign at the top.
std::uint64_t Narrow(Extended80 x, int fractionBits, int exponentBits) {
    const std::int32_t bias = (std::int32_t{1} << (exponentBits - 1)) - 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(SignBit(x))
                               << (fractionBits + exponentBits);
    const std::uint64_t infinityBits = static_cast<std::uint64_t>(2 * bias + 1) << fractionBits;
    if (IsNaN(x)) {
        const std::uint64_t payload = (x.significand & ~kExtendedIntegerBit) >> (63 - fractionBits);
        return sign | infinityBits | (std::uint64_t{1} << (fractionBits - 1)) | payload;
    }
    if (IsInf(x)) {
        return sign | infinityBits;
    }
    if (IsZero(x)) {
        return sign;
    }
    const Unpacked value = Unpack(x);
    if (value.exponent > bias) {
        return sign | infinityBits;
    }
    const std::int32_t smallest = 1 - bias;
    const std::int32_t used = value.exponent < smallest ? smallest : value.exponent;
    const std::int32_t shift = 63 - fractionBits + (used - value.exponent);
    std::uint64_t mantissa = 0;
    if (shift <= 64) {
        mantissa = shift == 64 ? 0 : value.significand >> shift;
        const std::uint64_t dropped =
            shift == 64 ? value.significand : value.significand & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (dropped > half || (dropped == half && (mantissa & 1) != 0)) {
            ++mantissa;
        }
    }
    // The mantissa's leading bit adds one to the exponent field, a carry out
    // of rounding another; below the normal range the field stays 0 until
    // the rounding reaches the smallest normal.
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(used + bias - 1) << fractionBits) + mantissa;
    return sign | (bits >= infinityBits ? infinityBits : bits);
}

}  // namespace

Extended80 Add(Extended80 a, Extended80 b) {
    return AddSigned(a, b, false);
}

Extended80 Subtract(Extended80 a, Extended80 b) {
    return AddSigned(a, b, true);
}

Extended80 Multiply(Extended80 a, Extended80 b) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    const bool negative = SignBit(a) != SignBit(b);
    if (IsInf(a) || IsInf(b)) {
        if (IsZero(a) || IsZero(b)) {
            return kDefaultNaN;
        }
        return Infinity(negative);
    }
    if (IsZero(a) || IsZero(b)) {
        return Zero(negative);
    }
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    U128 product = FullProduct(x.significand, y.significand);
    std::int32_t exponent = x.exponent + y.exponent + 1;
    if ((product >> 127) == 0) {
        product <<= 1;
        --exponent;
    }
    return RoundPack(negative, exponent, static_cast<std::uint64_t>(product >> 64),
                     static_cast<std::uint64_t>(product));
}

Extended80 Divide(Extended80 a, Extended80 b) {
    if (IsNaN(a) || IsNaN(b)) {
        return PropagateNaN(a, b);
    }
    const bool negative = SignBit(a) != SignBit(b);
    if (IsInf(a)) {
        return IsInf(b) ? kDefaultNaN : Infinity(negative);
    }
    if (IsInf(b)) {
        return Zero(negative);
    }
    if (IsZero(b)) {
        return IsZero(a) ? kDefaultNaN : Infinity(negative);
    }
    if (IsZero(a)) {
        return Zero(negative);
    }
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    // The dividend is placed so that the quotient has exactly 64 bits.
    std::int32_t exponent = x.exponent - y.exponent;
    U128 numerator = static_cast<U128>(x.significand) << 63;
    if (x.significand < y.significand) {
        numerator <<= 1;
        --exponent;
    }
    const U128 quotient = numerator / y.significand;
    const U128 remainder = numerator - quotient * y.significand;
    return RoundPack(negative, exponent, static_cast<std::uint64_t>(quotient),
                     RestFromRemainder(remainder, y.significand));
}

Extended80 Sqrt(Extended80 x) {
    if (IsNaN(x)) {
        return Quiet(x);
    }
    if (IsZero(x)) {
        return x;
    }
    if (SignBit(x)) {
        return kDefaultNaN;
    }
    if (IsInf(x)) {
        return x;
    }
    const Unpacked value = Unpack(x);
    // An even exponent halves exactly; an odd one lends a factor of 2 to the
    // significand, which is then read as a number in [2, 4).
    const bool odd = (value.exponent & 1) != 0;
    const U128 radicand = static_cast<U128>(value.significand) << (odd ? 64 : 63);
    const std::int32_t exponent = (value.exponent - (odd ? 1 : 0)) / 2;
    U128 remainder = 0;
    const std::uint64_t root = FloorSqrt128(radicand, remainder);
    // The exact root is never halfway: (root + 1/2)^2 is no integer.
    const std::uint64_t rest = remainder == 0 ? 0 : remainder > root ? kHalf | 1 : 1;
    return RoundPack(false, exponent, root, rest);
}

Extended80 FromDouble(double x) {
    const auto bits = BitCast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
    if (field == 0x7FF) {
        if (fraction == 0) {
            return Infinity(negative);
        }
        return Make(negative, kMaxField, kExtendedIntegerBit | kQuietBit | (fraction << 11));
    }
    if (field == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        const int shift = std::countl_zero(fraction);
        return Make(negative, 63 - shift - 1074 + kBias, fraction << shift);
    }
    return Make(negative, field - 1023 + kBias, kExtendedIntegerBit | (fraction << 11));
}

Extended80 FromFloat(float x) {
    const auto bits = BitCast<std::uint32_t>(x);
    const bool negative = (bits >> 31) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 23) & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFFu;
    if (field == 0xFF) {
        if (fraction == 0) {
            return Infinity(negative);
        }
        return Make(negative, kMaxField, kExtendedIntegerBit | kQuietBit | (fraction << 40));
    }
    if (field == 0) {
        if (fraction == 0) {
            return Zero(negative);
        }
        const int shift = std::countl_zero(fraction);
        return Make(negative, 63 - shift - 149 + kBias, fraction << shift);
    }
    return Make(negative, field - 127 + kBias, kExtendedIntegerBit | (fraction << 40));
}

Extended80 FromUint64(std::uint64_t x) {
    if (x == 0) {
        return Zero(false);
    }
    const int shift = std::countl_zero(x);
    return Make(false, 63 - shift + kBias, x << shift);
}

Extended80 FromInt64(std::int64_t x) {
    // The magnitude of the most negative value fits the unsigned type.
    const std::uint64_t magnitude =
        x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
    const Extended80 result = FromUint64(magnitude);
    return x < 0 ? Negate(result) : result;
}

double ToDouble(Extended80 x) {
    return BitCast<double>(Narrow(x, 52, 11));
}

float ToFloat(Extended80 x) {
    return BitCast<float>(static_cast<std::uint32_t>(Narrow(x, 23, 8)));
}

bool Equal(Extended80 a, Extended80 b) {
    if (IsNaN(a) || IsNaN(b)) {
        return false;
    }
    if (IsZero(a) && IsZero(b)) {
        return true;
    }
    return a.significand == b.significand && a.signExponent == b.signExponent;
}

bool Less(Extended80 a, Extended80 b) {
    if (IsNaN(a) || IsNaN(b)) {
        return false;
    }
    if (IsZero(a) && IsZero(b)) {
        return false;
    }
    if (SignBit(a) != SignBit(b)) {
        return SignBit(a);
    }
    // Canonical encodings of one sign order as (exponent field, significand).
    const auto magnitudeLess = [](Extended80 x, Extended80 y) {
        return Field(x) < Field(y) || (Field(x) == Field(y) && x.significand < y.significand);
    };
    return SignBit(a) ? magnitudeLess(b, a) : magnitudeLess(a, b);
}

bool LessEqual(Extended80 a, Extended80 b) {
    if (IsNaN(a) || IsNaN(b)) {
        return false;
    }
    return !Less(b, a);
}

namespace {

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
        constexpr std::uint32_t kFivePower13 = 1220703125u;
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

    static std::uint32_t FivePower(int n) {
        std::uint32_t power = 1;
        for (int i = 0; i < n; ++i) {
            power *= 5;
        }
        return power;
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
    char* const lead = out;
    std::int32_t exponent = 0;
    if (x.significand == 0) {
        *out++ = '0';
        if (precision > 0) {
            *out++ = '.';
            std::memset(out, '0', static_cast<std::size_t>(precision));
            out += precision;
        }
    } else {
        const std::int32_t field = Field(x);
        DecimalDigits digits(x.significand, (field == 0 ? 1 : field) - kBias - 63,
                             std::int64_t{precision} + 2);
        exponent = digits.Exponent();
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
    }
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

}  // namespace evalcalc::soft
