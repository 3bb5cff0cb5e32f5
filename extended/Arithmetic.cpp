// The four operations and the square root of the x87 80-bit format, in
// integer arithmetic. Each is computed exactly (a 128-bit sum, product or
// quotient and remainder, a 128-bit integer square root) and rounded once to
// 64 significant bits, ties to even: the error is at most half a unit in the
// last place, and the result is the x87's bit for bit.
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "extended/SoftExtended.h"
#include "extended/Unpacked.h"

namespace evalcalc::soft {
namespace {

using namespace detail;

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
        if (RoundsUpToEven(rest, kHalf, (significand & 1) != 0)) {
            ++significand;
        }
        // Rounded up to the smallest normal, the integer bit says so.
        return Make(negative, significand >> 63 != 0 ? 1 : 0, significand);
    }
    if (RoundsUpToEven(rest, kHalf, (significand & 1) != 0)) {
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
    const int shift = LeadingZeros(sum);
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
    U128 root = (U128{topRoot} << 32) + quotient;
    // The rest, partial * 2^32 + the low 32 bits - quotient^2, may fall below
    // zero: as a sum and what it lacks until it does not.
    U128 rest = (partial << 32) + (low & 0xFFFFFFFFu);
    const U128 lacking = quotient * quotient;
    while (rest < lacking) {
        rest += 2 * root - 1;
        --root;
    }
    rest -= lacking;
    while (rest > 2 * root) {
        rest -= 2 * root + 1;
        ++root;
    }
    remainder = rest;
    return static_cast<std::uint64_t>(root);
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

}  // namespace evalcalc::soft
