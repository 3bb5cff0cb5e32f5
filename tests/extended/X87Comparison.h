#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>

#include "extended/Bits.h"
#include "extended/SoftExtended.h"

// What the tests of the 80-bit arithmetic hold it against: the x87 itself,
// which amd64's long double is (g++ computes long double arithmetic there
// with the x87 at its default 64-bit precision, rounding to nearest), and
// the operands drawn where such arithmetic goes wrong. Where long double is
// not that format, or where the program runs the unit at doubles' 53 bits
// (a 32-bit x86 computing its doubles on it), there is nothing to compare
// with, and the tests are skipped.
#if LDBL_MANT_DIG == 64 && __FLT_EVAL_METHOD__ == 0
#define EVALCALC_X87_LONG_DOUBLE 1
#else
#define EVALCALC_X87_LONG_DOUBLE 0
#endif

#if EVALCALC_X87_LONG_DOUBLE

namespace evalcalc::soft {

using bits::U128;

static_assert(std::numeric_limits<long double>::digits == 64);

inline long double ToHardware(Extended80 x) {
    long double value = 0;
    std::memcpy(&value, &x, 10);
    return value;
}

inline Extended80 FromHardware(long double value) {
    Extended80 x;
    std::memcpy(static_cast<void*>(&x), &value, 10);
    return x;
}

inline std::string Describe(Extended80 x) {
    char text[48];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.signExponent, x.significand);
    return text;
}

inline bool SameBits(Extended80 a, Extended80 b) {
    return a.significand == b.significand && a.signExponent == b.signExponent;
}

// How many operations each differential test runs; a long run sets
// EVALCALC_SOFT_EXTENDED_OPERATIONS (10000000 and more).
inline std::uint64_t OperationCount() {
    if (const char* text = std::getenv("EVALCALC_SOFT_EXTENDED_OPERATIONS")) {
        const unsigned long long count = std::strtoull(text, nullptr, 10);
        if (count > 0) {
            return count;
        }
    }
    return 100000;
}

// Operands drawn around the places where arithmetic goes wrong: the ends of
// the exponent range, the edge between subnormal and normal, halfway cases
// of rounding, not-a-number with its payloads, and plain random bits.
class Operands {
  public:
    explicit Operands(std::uint64_t seed) : random(seed) {}

    std::uint64_t Bits() { return random(); }
    std::uint64_t Below(std::uint64_t bound) { return random() % bound; }
    bool Coin() { return (random() & 1) != 0; }
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(Below(static_cast<std::uint64_t>(high - low + 1)));
    }

    // A canonical encoding: the integer bit follows the exponent field.
    static Extended80 Make(bool negative, std::int32_t field, std::uint64_t significand) {
        if (field <= 0) {
            field = 0;
            significand &= ~kExtendedIntegerBit;
        } else if (field >= 0x7FFF) {
            field = 0x7FFF;
            significand |= kExtendedIntegerBit;
        } else {
            significand |= kExtendedIntegerBit;
        }
        return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field)};
    }

    // Significands with the low bits that decide rounding set on purpose.
    std::uint64_t Significand() {
        switch (Below(8)) {
            case 0: {  // few significant bits: exact results and ties in products
                const int bits = 1 + static_cast<int>(Below(40));
                return Bits() & ~((std::uint64_t{1} << (64 - bits)) - 1);
            }
            case 1:  // just below a power of two
                return ~std::uint64_t{0} - Below(4);
            case 2:  // just above
                return kExtendedIntegerBit + Below(4);
            case 3: {  // halfway below some bit, or one unit off
                const int position = 1 + static_cast<int>(Below(63));
                const std::uint64_t high = Bits() & ~((std::uint64_t{1} << position) - 1);
                return high + (std::uint64_t{1} << (position - 1)) + Below(3) - 1;
            }
            default:
                return Bits();
        }
    }

    Extended80 NaN() {
        std::uint64_t payload = Coin() ? Bits() : (std::uint64_t{1} << Below(62));
        if (Coin()) {
            payload &= ~(std::uint64_t{1} << 62);  // signalling
        }
        if ((payload & 0x7FFFFFFFFFFFFFFFu) == 0) {
            payload |= 1;
        }
        return Make(Coin(), 0x7FFF, payload);
    }

    Extended80 Any() {
        const bool negative = Coin();
        switch (Below(14)) {
            case 0:
                return Make(negative, 0, 0);
            case 1:
                return Make(negative, 0x7FFF, 0);
            case 2:
                return NaN();
            case 3:  // subnormal
                return Make(negative, 0, Significand() >> Below(64));
            case 4:  // around the smallest normal
                return Make(negative, Between(0, 3), Significand());
            case 5:  // around the largest finite
                return Make(negative, Between(0x7FFB, 0x7FFE), Significand());
            case 6:  // near 1
                return Make(negative, Between(16381, 16385), Significand());
            case 7:  // the range a double reaches, and a little beyond
                return Make(negative, Between(16383 - 1080, 16383 + 1030), Significand());
            case 8:
            case 9:
                return Make(negative, Between(1, 0x7FFE), Significand());
            default:  // plain random bits, made canonical
                return Make(negative, static_cast<std::int32_t>(Below(0x8000)), Bits());
        }
    }

    // b at a given distance of exponent from a.
    Extended80 Near(Extended80 a, std::int32_t distance) {
        const std::int32_t field = (a.signExponent & 0x7FFF) + distance;
        return Make(Coin(), field, Significand());
    }

    // Quotients that lie within a hair of halfway between two neighbours: a
    // is b * (q + 1/2) rounded to 64 bits, then one unit off or not.
    std::pair<Extended80, Extended80> NearHalfwayQuotient() {
        const std::uint64_t divisor = (Bits() >> 2) | (std::uint64_t{1} << 62);  // 63 bits
        const std::uint64_t quotient = Bits() | kExtendedIntegerBit;
        const U128 odd = (static_cast<U128>(quotient) << 1) | 1;  // 65 bits
        const U128 product = odd * divisor;                       // 127 or 128 bits
        const int length = 128 - std::countl_zero(static_cast<std::uint64_t>(product >> 64));
        std::uint64_t dividend = static_cast<std::uint64_t>(product >> (length - 64));
        dividend += Below(3) - 1;
        const std::int32_t bField = Between(1, 0x7FFE);
        const std::int32_t aField =
            std::clamp<std::int32_t>(bField + Between(-16400, 16400), 0, 0x7FFE);
        return {Make(Coin(), aField, dividend), Make(Coin(), bField, divisor << 1)};
    }

    // Radicands whose root lies within a hair of halfway: (t + 1/2)^2
    // rounded to 64 bits, with the exponent's parity kept.
    Extended80 NearHalfwayRadicand() {
        const std::uint64_t root = Bits() | kExtendedIntegerBit;
        if (root == ~std::uint64_t{0}) {
            return Make(false, 16383, root);
        }
        const U128 square = static_cast<U128>(root) * root + root;  // (t + 1/2)^2 - 1/4
        const int length = 128 - std::countl_zero(static_cast<std::uint64_t>(square >> 64));
        std::uint64_t radicand = static_cast<std::uint64_t>(square >> (length - 64));
        radicand += Below(3) - 1;
        // The value is radicand * 2^(length - 64) * 4^k.
        const std::int32_t k = Between(-8100, 8100);
        const std::int32_t field = 16383 + 63 + (length - 64) + 2 * k;
        return Make(false, field, radicand);
    }

  private:
    std::mt19937_64 random;
};

enum class Pairing { Sum, Product, Quotient };

inline std::pair<Extended80, Extended80> Pair(Operands& operands, Pairing pairing) {
    const std::uint64_t choice = operands.Below(10);
    if (choice < 4) {
        return {operands.Any(), operands.Any()};
    }
    Extended80 a = operands.Any();
    if (!IsFinite(a) || IsZero(a)) {
        a = Operands::Make(operands.Coin(), operands.Between(1, 0x7FFE), operands.Significand());
    }
    const std::int32_t aField = a.signExponent & 0x7FFF;
    switch (pairing) {
        case Pairing::Sum:
            if (choice < 6) {  // cancellation: the same magnitude, or nearly
                Extended80 b = operands.Near(a, operands.Between(-1, 1));
                if (operands.Coin()) {
                    b.significand = a.significand + operands.Below(5) - 2;
                }
                return {a, Operands::Make(operands.Coin(), b.signExponent & 0x7FFF, b.significand)};
            }
            if (choice < 8) {  // b about half a unit of a's last place
                const std::uint64_t significand =
                    operands.Coin()
                        ? kExtendedIntegerBit + operands.Below(3) - (operands.Coin() ? 1 : 0)
                        : operands.Significand();
                return {a, Operands::Make(operands.Coin(), aField - operands.Between(60, 70),
                                          significand)};
            }
            return {a, operands.Near(a, operands.Between(-130, 130))};
        case Pairing::Product: {
            // Products landing around the subnormal edge, the overflow edge,
            // or anywhere; short significands make ties.
            const std::int32_t target = operands.Coin() ? operands.Between(-16382 - 70, -16382 + 3)
                                        : operands.Coin() ? operands.Between(16380, 16384)
                                                          : operands.Between(-16000, 16000);
            const std::int32_t bField = target - (aField - 16383) + 16383;
            const int bits = 1 + static_cast<int>(operands.Below(12));
            const std::uint64_t significand =
                operands.Coin() ? operands.Bits() & ~((std::uint64_t{1} << (64 - bits)) - 1)
                                : operands.Significand();
            return {a, Operands::Make(operands.Coin(), bField, significand)};
        }
        case Pairing::Quotient: {
            if (choice < 7) {
                return operands.NearHalfwayQuotient();
            }
            const std::int32_t target = operands.Coin() ? operands.Between(-16382 - 70, -16382 + 3)
                                                        : operands.Between(16380, 16384);
            const std::int32_t bField = (aField - 16383) - target + 16383;
            return {a, Operands::Make(operands.Coin(), bField, operands.Significand())};
        }
    }
    return {a, a};
}

// Reports each mismatch (the first few in full) and the count at the end.
class Tally {
  public:
    explicit Tally(const char* name) : name(name) {}
    ~Tally() {
        std::printf("[ soft80  ] %s: %" PRIu64 " operations, %" PRIu64 " mismatches\n", name,
                    operations, mismatches);
        EXPECT_EQ(mismatches, 0u) << name;
    }
    void Check(bool same, const std::string& what) {
        ++operations;
        if (same) {
            return;
        }
        if (++mismatches <= 20) {
            ADD_FAILURE() << name << ": " << what;
        }
    }

  private:
    const char* name;
    std::uint64_t operations = 0;
    std::uint64_t mismatches = 0;
};

inline long double HardwareAdd(long double a, long double b) {
    return a + b;
}
inline long double HardwareSubtract(long double a, long double b) {
    return a - b;
}
inline long double HardwareMultiply(long double a, long double b) {
    return a * b;
}
inline long double HardwareDivide(long double a, long double b) {
    return a / b;
}

inline long double HardwareSqrt(long double x) {
    // The instruction itself, with no library wrapper around it.
    __asm__("fsqrt" : "+t"(x));
    return x;
}

}  // namespace evalcalc::soft

#endif
