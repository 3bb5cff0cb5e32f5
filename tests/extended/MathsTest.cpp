/*
 * Tests the software sin, cos, tan, atan, log, exp and pow, in 80-bit and double form. Two tables
 * fix the bits expected for special values, range limits and exact cases, on every platform. Where
 * long double is the x87 format and the library is glibc, the same special arguments also go
 * through glibc, and random arguments from the Arguments class go through both. Tally counts the
 * differing results, which must stay within a budget for each function. Values are compared by
 * their bits or by Hex text of them, since NaN equals nothing and -0 equals 0.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "extended/Bits.h"
#include "extended/SoftMaths.h"
#include "tests/support/TableRow.h"

namespace evalcalc::soft {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using bits::DoubleBits;
using bits::DoubleFromBits;

// Fixed-width hexadecimal text of the bits. Comparing these strings is an exact comparison of the
// values, and a failure prints the encoding at once.
std::string Hex(std::uint64_t bits) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// Sign and exponent come first, then the significand, so 1 reads 3fff:8000000000000000.
std::string Hex(Extended80 x) {
    char text[30];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent,
                  static_cast<unsigned long long>(x.significand));
    return text;
}

// The exact 80-bit value of a double.
Extended80 Widened(double value) {
    const std::uint64_t bits = DoubleBits(value);
    // Moves the sign from bit 63 to bit 15, its place in signExponent.
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // Infinities and NaNs keep their fraction, moved up 11 bits, and nothing is quieted: the
    // double 0x7FF0000000000123 becomes the significand 0x8000000000091800.
    if (exponent == 0x7FF) {
        return {0x8000000000000000ULL | (fraction << 11),
                static_cast<std::uint16_t>(sign | 0x7FFF)};
    }
    if (exponent == 0) {
        if (fraction == 0) {
            return {0, sign};
        }
        // A double subnormal is fraction * 2^-1074 and is normal in the wider format, so its top
        // bit is moved to bit 63 and the exponent lowered to match. For fraction 1 there are 63
        // zeros, and the exponent is 16383 - 1074.
        const int zeros = std::countl_zero(fraction);
        return {fraction << zeros, static_cast<std::uint16_t>(sign | (16383 - 1074 + 63 - zeros))};
    }
    // The 80-bit format stores the leading 1 that a double leaves implicit. The 52 fraction bits
    // go right below it, and the exponent changes its bias from 1023 to 16383.
    return {0x8000000000000000ULL | (fraction << 11),
            static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383))};
}

// Only the comparisons with the x87's own functions, made on x86, use it.
[[maybe_unused]] bool Same(Extended80 a, Extended80 b) {
    return a.significand == b.significand && a.signExponent == b.signExponent;
}

using ExtendedFunction = Extended80 (*)(Extended80);
using DoubleFunction = double (*)(double);

// A quiet NaN with the sign set and no payload, the one the x87 itself produces for an invalid
// operation.
constexpr Extended80 kDefaultNaN{0xC000000000000000ULL, 0xFFFF};
constexpr Extended80 kPlusInfinity{0x8000000000000000ULL, 0x7FFF};
constexpr Extended80 kMinusInfinity{0x8000000000000000ULL, 0xFFFF};
constexpr Extended80 kPlusZero{0, 0};
constexpr Extended80 kMinusZero{0, 0x8000};
constexpr Extended80 kOne{0x8000000000000000ULL, 0x3FFF};
// 1 and 2 with a signalling NaN's and a quiet NaN's payload
constexpr Extended80 kSignallingNaN{0x8000000000000123ULL, 0x7FFF};
// The signalling NaN above with bit 62, the quiet bit, set: sign and payload stay as they were.
constexpr Extended80 kQuietedNaN{0xC000000000000123ULL, 0x7FFF};
constexpr Extended80 kNegativeQuietNaN{0xC000000000000456ULL, 0xFFFF};
// pi/2 rounded to 64 bits (0xC90FDAA22168C234C4C6...: the bit after the
// last is 1, those after it are not all 0, so it rounds up).
constexpr Extended80 kRightAngle{0xC90FDAA22168C235ULL, 0x3FFF};
constexpr Extended80 kMinusRightAngle{0xC90FDAA22168C235ULL, 0xBFFF};
// e rounded to 64 bits
constexpr Extended80 kE{0xADF85458A2BB4A9BULL, 0x4000};
// The same NaN with a clear sign. The two are kept apart because the table expects one or the
// other depending on the function and the argument.
constexpr Extended80 kPositiveDefaultNaN{0xC000000000000000ULL, 0x7FFF};
// The value is 2^-16445: the lowest of 64 significand bits at the smallest exponent, -16382.
constexpr Extended80 kSmallestDenormal{1, 0};
constexpr Extended80 kLargest{0xFFFFFFFFFFFFFFFFULL, 0x7FFE};
// The exponent is that of 1, but the leading bit is clear. Such an encoding is neither normal nor
// denormal, and the x87 treats it as invalid.
constexpr Extended80 kUnnormal{0x4000000000000000ULL, 0x3FFF};

// The argument and result are whole encodings, so the table can hold values that no double literal
// can express. ROW takes one argument fewer than Row has fields; the first field, line, is filled
// in by the macro.
TEST(SoftMathsTest, ExtendedSpecialAndExactCases) {
    struct Row {
        int line;
        const char* name;
        ExtendedFunction function;
        Extended80 argument;
        Extended80 result;
    };
    // The limits of exp follow from the format: overflow begins at 16384 * ln 2, about 11356.52,
    // so 11357 gives infinity. Half the smallest denormal is 2^-16446, about e^-11399.50, so
    // -11400 gives 0. For tiny x, sin x differs from x by about x^3 / 6, far below the last place,
    // so the smallest denormal comes back unchanged.
    const Row kRows[] = {
        ROW("sin", SinExtended, kPlusZero, kPlusZero),
        ROW("sin", SinExtended, kMinusZero, kMinusZero),
        ROW("sin", SinExtended, kPlusInfinity, kDefaultNaN),
        ROW("sin", SinExtended, kMinusInfinity, kDefaultNaN),
        ROW("sin", SinExtended, kSignallingNaN, kQuietedNaN),
        ROW("sin", SinExtended, kNegativeQuietNaN, kNegativeQuietNaN),
        ROW("sin", SinExtended, kSmallestDenormal, kSmallestDenormal),
        ROW("sin", SinExtended, kUnnormal, kPositiveDefaultNaN),
        ROW("atan", AtanExtended, kUnnormal, kDefaultNaN),
        ROW("cos", CosExtended, kPlusZero, kOne),
        ROW("cos", CosExtended, kMinusZero, kOne),
        ROW("cos", CosExtended, kMinusInfinity, kDefaultNaN),
        ROW("cos", CosExtended, kSignallingNaN, kQuietedNaN),
        ROW("cos", CosExtended, kSmallestDenormal, kOne),
        ROW("tan", TanExtended, kMinusZero, kMinusZero),
        ROW("tan", TanExtended, kPlusInfinity, kDefaultNaN),
        ROW("tan", TanExtended, kSignallingNaN, kQuietedNaN),
        ROW("atan", AtanExtended, kMinusZero, kMinusZero),
        ROW("atan", AtanExtended, kPlusInfinity, kRightAngle),
        ROW("atan", AtanExtended, kMinusInfinity, kMinusRightAngle),
        ROW("atan", AtanExtended, kLargest, kRightAngle),
        ROW("atan", AtanExtended, kSignallingNaN, kQuietedNaN),
        ROW("log", LogExtended, kOne, kPlusZero),
        ROW("log", LogExtended, kPlusZero, kMinusInfinity),
        ROW("log", LogExtended, kMinusZero, kMinusInfinity),
        ROW("log", LogExtended, kPlusInfinity, kPlusInfinity),
        ROW("log", LogExtended, kMinusInfinity, kPositiveDefaultNaN),
        ROW("log", LogExtended, Widened(-1), kPositiveDefaultNaN),
        ROW("log", LogExtended, kSignallingNaN, kQuietedNaN),
        ROW("log", LogExtended, Widened(2), Extended80{0xB17217F7D1CF79ACULL, 0x3FFE}),
        ROW("exp", ExpExtended, kPlusZero, kOne),
        ROW("exp", ExpExtended, kMinusZero, kOne),
        // e = 0xADF85458A2BB4A9A.AFDC...: rounds up (glibc's expl gives 9A)
        ROW("exp", ExpExtended, kOne, kE),
        ROW("exp", ExpExtended, kPlusInfinity, kPlusInfinity),
        ROW("exp", ExpExtended, kMinusInfinity, kPlusZero),
        ROW("exp", ExpExtended, Widened(11357), kPlusInfinity),
        ROW("exp", ExpExtended, Widened(1e300), kPlusInfinity),
        ROW("exp", ExpExtended, Widened(-11400), kPlusZero),
        ROW("exp", ExpExtended, Widened(-1e300), kPlusZero),
        ROW("exp", ExpExtended, kSmallestDenormal, kOne),
        ROW("exp", ExpExtended, kSignallingNaN, kQuietedNaN),
        // 2^-16445 * 0.96..: the smallest denormal, rounded up from below
        ROW("exp", ExpExtended, Widened(-11398.8), kSmallestDenormal),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        // Text is compared rather than numbers, so that NaN rows can pass and a zero of the wrong
        // sign cannot.
        EXPECT_EQ(Hex(row.function(row.argument)), Hex(row.result)) << row.name;
    }
}

TEST(SoftMathsTest, DoubleSpecialAndExactCases) {
    // The NaNs are built from bits to fix sign and payload. Quieting sets bit 51 only, which turns
    // 0x7FF0000000000123 into 0x7FF8000000000123.
    const double kSignalling = DoubleFromBits(0x7FF0000000000123ULL);
    const double kQuieted = DoubleFromBits(0x7FF8000000000123ULL);
    const double kDefaultNaNDouble = DoubleFromBits(0xFFF8000000000000ULL);
    const double kQuietPayload = DoubleFromBits(0x7FF8000000000456ULL);
    // One layout serves both the unary table and the table for pow.
    struct Row {
        int line;
        const char* name;
        double x;
        double y;
        double result;
    };
    // Unary functions take x alone; y is unused there.
    const Row kUnary[] = {
        ROW("sin", 0.0, 0, 0.0),
        ROW("sin", -0.0, 0, -0.0),
        ROW("sin", kInfinity, 0, kDefaultNaNDouble),
        ROW("sin", kSignalling, 0, kQuieted),
        ROW("sin", 4.9e-324, 0, 4.9e-324),
        ROW("cos", -0.0, 0, 1.0),
        ROW("cos", -kInfinity, 0, kDefaultNaNDouble),
        ROW("tan", -0.0, 0, -0.0),
        ROW("tan", kInfinity, 0, kDefaultNaNDouble),
        ROW("atan", kInfinity, 0, 1.5707963267948966),
        ROW("atan", -kInfinity, 0, -1.5707963267948966),
        ROW("atan", -0.0, 0, -0.0),
        ROW("atan", 1.0, 0, 0.78539816339744828),
        ROW("log", 1.0, 0, 0.0),
        ROW("log", 0.0, 0, -kInfinity),
        ROW("log", -0.0, 0, -kInfinity),
        ROW("log", -1.0, 0, kDefaultNaNDouble),
        ROW("log", -kInfinity, 0, kDefaultNaNDouble),
        ROW("log", kInfinity, 0, kInfinity),
        ROW("log", kSignalling, 0, kQuieted),
        ROW("exp", 0.0, 0, 1.0),
        ROW("exp", -kInfinity, 0, 0.0),
        ROW("exp", kInfinity, 0, kInfinity),
        ROW("exp", 709.8, 0, kInfinity),
        ROW("exp", -745.2, 0, 0.0),
        ROW("exp", -745.1, 0, 4.9e-324),
        ROW("exp", 1.0, 0, 2.7182818284590451),
        ROW("exp", kSignalling, 0, kQuieted),
    };
    // The rows for exp lie on both sides of the double's limits. 709.8 is above 1024 * ln 2 =
    // 709.78, so it overflows. Half the smallest subnormal is 2^-1075 = e^-745.13, so -745.2 gives
    // 0 and -745.1 still rounds up to 2^-1074.
    for (const Row& row : kUnary) {
        TRACE_ROW(row);
        const std::string name = row.name;
        // The function is chosen by the row's name, and a name that matches none of the first five
        // runs as exp. A row for another function therefore needs its own arm here.
        const DoubleFunction function = name == "sin"    ? SinDouble
                                        : name == "cos"  ? CosDouble
                                        : name == "tan"  ? TanDouble
                                        : name == "atan" ? AtanDouble
                                        : name == "log"  ? LogDouble
                                                         : ExpDouble;
        EXPECT_EQ(Hex(DoubleBits(function(row.x))), Hex(DoubleBits(row.result)))
            << row.name << " " << row.x;
    }
    // The first rows hold the rules that override NaN: anything to the power 0 is 1, and 1 to any
    // power is 1. For a negative base only an odd whole exponent keeps the sign, so pow(-0, -3) is
    // -infinity but pow(-0, -2) is +infinity. A negative finite base with a fractional exponent
    // gives a NaN. 2^-1075 is a tie between 0 and the smallest subnormal and goes to the even 0.
    const Row kPower[] = {
        ROW("pow", kNaN, 0.0, 1.0),
        ROW("pow", kNaN, -0.0, 1.0),
        ROW("pow", 1.0, kNaN, 1.0),
        ROW("pow", -1.0, kInfinity, 1.0),
        ROW("pow", -1.0, -kInfinity, 1.0),
        ROW("pow", kSignalling, 2.0, kQuieted),
        ROW("pow", 2.0, kQuietPayload, kQuietPayload),
        ROW("pow", 0.5, kInfinity, 0.0),
        ROW("pow", 0.5, -kInfinity, kInfinity),
        ROW("pow", 2.0, -kInfinity, 0.0),
        ROW("pow", -3.0, kInfinity, kInfinity),
        ROW("pow", -2.0, 0.5, kDefaultNaNDouble),
        ROW("pow", -kInfinity, 0.5, kInfinity),
        ROW("pow", 0.0, -3.0, kInfinity),
        ROW("pow", -0.0, -3.0, -kInfinity),
        ROW("pow", -0.0, -2.0, kInfinity),
        ROW("pow", -0.0, -0.5, kInfinity),
        ROW("pow", -0.0, 3.0, -0.0),
        ROW("pow", -0.0, 2.0, 0.0),
        ROW("pow", -kInfinity, 3.0, -kInfinity),
        ROW("pow", -kInfinity, -3.0, -0.0),
        ROW("pow", -kInfinity, -2.0, 0.0),
        ROW("pow", kInfinity, -0.5, 0.0),
        ROW("pow", 2.0, 10.0, 1024.0),
        ROW("pow", 10.0, 2.0, 100.0),
        ROW("pow", 1.5, 2.0, 2.25),
        ROW("pow", -2.0, 3.0, -8.0),
        ROW("pow", 4.0, 0.5, 2.0),
        ROW("pow", 10.0, -2.0, 0.01),
        ROW("pow", 10.0, 22.0, 1e22),
        ROW("pow", 2.0, -1074.0, 4.9e-324),
        ROW("pow", 2.0, -1075.0, 0.0),
        ROW("pow", 2.0, 1024.0, kInfinity),
        ROW("pow", -2.0, 1025.0, -kInfinity),
        ROW("pow", 10.0, -400.0, 0.0),
        ROW("pow", -10.0, -401.0, -0.0),
        // (2^27 - 1)^2 = 2^54 - 2^28 + 1 lies halfway between two doubles;
        // the tie goes to the even one.
        ROW("pow", 134217727.0, 2.0, 18014398241046528.0),
        // (2^27 + 1)^2 = 2^54 + 2^28 + 1, also halfway: again to even.
        ROW("pow", 134217729.0, 2.0, 18014398777917440.0),
        // 3^34 = 16677181699666569, 54 bits, and 10^23: glibc's pow takes
        // these ties away from zero, and so does this one.
        ROW("pow", 3.0, 34.0, 16677181699666570.0),
        ROW("pow", 10.0, 23.0, 100000000000000008388608.0),
        // Whole powers too long for 128 bits, by squaring (and a
        // reciprocal), round as the logarithm and exponential do; beyond
        // the normal range they take that path.
        ROW("pow", 155.6, 5.0, 0x1.53c9bccd6848bp+36),
        ROW("pow", 0.1, 3.0, 0x1.0624dd2f1a9fdp-10),
        ROW("pow", 1.0000001, 1024.0, 0x1.0006b61325ecap+0),
        ROW("pow", 3.7, -9.0, 0x1.022fdf608292dp-17),
        ROW("pow", 1.7, 1023.0, 0x1.1a7cea6fabe56p+783),
        ROW("pow", 0.9, 1024.0, 0x1.46060685b7366p-156),
        ROW("pow", 0.3, -600.0, kInfinity),
        ROW("pow", 0.1, 320.0, 0x0.00000000007e8p-1022),
    };
    for (const Row& row : kPower) {
        TRACE_ROW(row);
        // The bits are compared because several rows differ only in the sign of a zero.
        EXPECT_EQ(Hex(DoubleBits(PowDouble(row.x, row.y))), Hex(DoubleBits(row.result)))
            << "pow(" << row.x << ", " << row.y << ")";
    }
}

#if LDBL_MANT_DIG == 64 && __FLT_EVAL_METHOD__ == 0 && defined(__GLIBC__)

// Copies the ten bytes that carry the value: eight of significand, then two of sign and exponent,
// in the little-endian order of the x87 format. Copying bytes keeps invalid encodings and
// signalling NaNs as they are, which arithmetic would not. Starting from zero leaves the padding
// after the tenth byte defined.
long double LongDoubleOf(Extended80 x) {
    long double value = 0;
    std::memcpy(&value, &x.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &x.signExponent, 2);
    return value;
}

// The inverse of LongDoubleOf. Only the first ten bytes are read, so whatever the padding holds
// cannot cause a mismatch.
Extended80 ExtendedOf(long double value) {
    Extended80 x;
    std::memcpy(&x.significand, &value, 8);
    std::memcpy(&x.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return x;
}

// The special cases above are glibc's own answers on this platform.
TEST(SoftMathsTest, SpecialCasesAreGlibcs) {
    // Each of these goes through all six functions, in software and in glibc, so a change in the
    // expected values of the first table can be checked against the library here.
    const Extended80 kArguments[] = {kPlusZero,         kMinusZero,     kPlusInfinity,
                                     kMinusInfinity,    kSignallingNaN, kNegativeQuietNaN,
                                     kSmallestDenormal, kUnnormal};
    struct Pair {
        int line;
        const char* name;
        ExtendedFunction soft;
        long double (*glibc)(long double);
    };
    const Pair kPairs[] = {
        ROW("sin", SinExtended, sinl), ROW("cos", CosExtended, cosl),
        ROW("tan", TanExtended, tanl), ROW("atan", AtanExtended, atanl),
        ROW("log", LogExtended, logl), ROW("exp", ExpExtended, expl),
    };
    for (const Pair& pair : kPairs) {
        TRACE_ROW(pair);
        for (const Extended80 argument : kArguments) {
            EXPECT_EQ(Hex(pair.soft(argument)), Hex(ExtendedOf(pair.glibc(LongDoubleOf(argument)))))
                << pair.name << " " << Hex(argument);
        }
    }
    // Negative arguments of log, from close to zero to very large. Widening a double to 80 bits is
    // exact, so both sides get the same value.
    for (const double x : {-1.0, -1e-300, -1e300}) {
        EXPECT_EQ(Hex(LogExtended(Widened(x))), Hex(ExtendedOf(logl(x)))) << x;
    }
    // Arguments beyond or at the ends of the range of exp, where the result is infinity, zero or
    // the smallest denormal.
    for (const double x : {11357.0, -11400.0, -11398.8, 1e300, -1e300}) {
        EXPECT_EQ(Hex(ExpExtended(Widened(x))), Hex(ExtendedOf(expl(x)))) << x;
    }
}

// Arguments as the engine meets them: doubles of every magnitude, small
// whole numbers, values near 0 and 1 and near multiples of pi/2, near the
// ends of the exponential's range, and 80-bit sums and results.
class Arguments {
  public:
    // The seed fixes the whole sequence: two objects with the same seed, asked in the same order,
    // give the same arguments.
    explicit Arguments(std::uint64_t seed) : random(seed) {}

    // Random bits spread the values evenly over the exponents, not over the number line.
    // Infinities and NaNs, one pattern in 2048, are drawn again.
    double AnyDouble() {
        for (;;) {
            const double x = DoubleFromBits(random());
            if (std::isfinite(x)) {
                return x;
            }
        }
    }

    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }

    // Takes the sign from the lowest bit of a fresh draw; x itself has already been drawn by then.
    double Signed(double x) { return (random() & 1) != 0 ? -x : x; }

    // log-uniform magnitude from 2^lowExponent to 2^highExponent
    double Magnitude(int lowExponent, int highExponent) {
        // Draws a factor from 1 to 2 and a whole exponent that includes both ends. For
        // Magnitude(-40, 64) the exponent is random() % 105 - 40, from -40 to 64. lowExponent must
        // not exceed highExponent, or the modulus would be zero or wrong. Exponents below -1022
        // give subnormals.
        return std::ldexp(
            Uniform(1, 2),
            static_cast<int>(random() % (highExponent - lowExponent + 1)) + lowExponent);
    }

    // Returns long double because some cases carry more bits than a double has; the cases cast to
    // double give the arguments that plain double input produces.
    long double Trigonometric() {
        switch (random() % 6) {
            case 0:
                return Signed(Magnitude(-40, 64));
            case 1:
                return static_cast<double>(static_cast<int>(random() % 2001) - 1000);
            case 2: {
                // Lands close to one of the first million multiples of pi/2, where reducing the
                // argument cancels most of its leading bits. The product is rounded to double
                // before the small offset is added.
                const long double k = static_cast<double>(random() % 1000000);
                return static_cast<double>(k * 1.5707963267948966192L) +
                       Signed(Magnitude(-60, -20));
            }
            case 3: {
                // The square and the sum are computed in long double, so the result generally uses
                // bits below the last place of a double.
                const long double x = Uniform(-100, 100);
                return x * x + 1;
            }
            case 4:
                // Arguments so small that sin and tan are close to x itself and cos is close to 1.
                return Signed(Magnitude(-1000, 0));
            default:
                // Results of sin, scaled to lie between -10 and 10, as arguments of the next call.
                return std::sin(static_cast<double>(random() % 100000)) * 10;
        }
    }

    long double Atan() {
        switch (random() % 5) {
            case 0:
                // Covers the far ends: for very large arguments atan settles at pi/2, and for very
                // small ones at the argument itself.
                return AnyDouble();
            case 1:
                return static_cast<double>(static_cast<int>(random() % 2001) - 1000);
            case 2:
                return Signed(Magnitude(-30, 30));
            case 3: {
                const long double x = Uniform(-10, 10);
                return x * x + 1;
            }
            default:
                return Signed(Uniform(0, 2));
        }
    }

    // Every case gives a value that is not negative, so the samples test the logarithm proper;
    // negative arguments are in the tables of special cases.
    long double Log() {
        switch (random() % 5) {
            case 0:
                return std::fabs(AnyDouble());
            case 1:
                return static_cast<double>(random() % 100000 + 1);
            case 2:
                // Close to 1 the logarithm is close to 0, where a small absolute error becomes a
                // large relative one. The offset stays below 1 in magnitude, so the sum remains
                // positive.
                return 1 + Signed(Magnitude(-60, -1));
            case 3: {
                const long double x = Uniform(-100, 100);
                return x * x + 1;
            }
            default:
                // The exponents go down to -1074, so subnormal doubles are included.
                return Magnitude(-1074, 1023);
        }
    }

    long double Exp() {
        switch (random() % 6) {
            case 0:
                // Magnitudes run from 2^-70 to nearly 2^14 = 16384, which passes both ends of the
                // range of exp.
                return Signed(Magnitude(-70, 13));
            case 1:
                return static_cast<double>(static_cast<int>(random() % 2001) - 1000);
            case 2:
                // Straddles the overflow limit 16384 * ln 2, about 11356.52.
                return 11356.5 + Uniform(-1, 1);
            case 3:
                // The results reach from just above the smallest normal value, 2^-16382 =
                // e^-11355.1, down through the denormals to zero.
                return Uniform(-11400, -11350);
            case 4:
                return Uniform(-50, 50);
            default: {
                const long double x = Uniform(-10, 10);
                return x * x + 1;
            }
        }
    }

    // The double versions draw from the same cases, and the cast rounds any extra bits away before
    // either function sees the argument.
    double DoubleTrigonometric() { return static_cast<double>(Trigonometric()); }
    double DoubleAtan() { return static_cast<double>(Atan()); }
    double DoubleLog() { return static_cast<double>(Log()); }

    // Double has a narrower range than the 80-bit format, so its limits need cases of their own:
    // overflow at about 709.78, and subnormal results from about -708.4 down to -745.1.
    double DoubleExp() {
        switch (random() % 4) {
            case 0:
                return 709.5 + Uniform(-1, 1);
            case 1:
                return Uniform(-746, -700);
            default:
                return static_cast<double>(Exp());
        }
    }

    std::pair<double, double> Power() {
        switch (random() % 5) {
            case 0:
                // Small whole bases and exponents give many exact results and exact ties, such as
                // 3^34, where the rounding rule shows.
                return {static_cast<double>(random() % 100), static_cast<double>(random() % 40)};
            case 1:
                return {Uniform(0, 10), Uniform(-20, 20)};
            case 2:
                // The base may be negative here, so the exponent is a whole number from -20 to 20;
                // a fractional one would only give NaN.
                return {Signed(Magnitude(-100, 100)),
                        static_cast<double>(static_cast<int>(random() % 41) - 20)};
            case 3:
                // A base near 1 needs a large exponent to move the result, and any error in the
                // logarithm is multiplied by that exponent.
                return {1 + Signed(Magnitude(-50, -1)), Signed(Magnitude(0, 40))};
            default:
                // Bases of any normal magnitude with exponents below 16 in size, so that results
                // also overflow and underflow.
                return {Magnitude(-1022, 1023), Signed(Magnitude(-10, 3))};
        }
    }

    // The only state of the class. Every draw advances it, so adding or removing a draw in one
    // case changes all the arguments that follow.
    std::mt19937_64 random;
};

long SampleCount() {
    // EVALCALC_SOFT_MATHS_SAMPLES=1000000 for the long run by hand
    const char* text = std::getenv("EVALCALC_SOFT_MATHS_SAMPLES");
    // Without the variable each function gets 10000 samples. Text that does not start with a
    // number makes atol return 0, and then no samples run.
    return text != nullptr ? std::atol(text) : 10000;
}

// Counts the calls and mismatches of one function and keeps a few examples for the failure
// message.
struct Tally {
    long calls = 0;
    long mismatches = 0;
    std::string examples;

    void Add(bool same, const std::string& what) {
        ++calls;
        if (!same) {
            // All mismatches are counted, but only the first five are kept as text, so a long run
            // does not pile up output.
            if (++mismatches <= 5) {
                examples += "\n  " + what;
            }
        }
    }
};

// glibc computes sinl, cosl and tanl with 80-bit arithmetic and logl, expl
// and atanl with the x87's own instructions, and none of them is always the
// nearest value; the soft functions give the nearest (the logarithm the
// nearest to log2 x times the x87's ln 2). Over 10^6 arguments per function
// glibc differed in the last bit for 1.9% (sin), 2.1% (cos), 10.2% (tan),
// 1.5% (atan), 1.9% (log) and 6.2% (exp) of them; every difference checked
// with 300-bit arithmetic had the soft value the nearest. The budgets are
// twice those rates.
TEST(SoftMathsTest, ExtendedFunctionsMatchGlibc) {
    struct Case {
        int line;
        const char* name;
        ExtendedFunction soft;
        long double (*glibc)(long double);
        // A pointer to the Arguments method that draws suitable values, so that one loop serves
        // all the functions.
        long double (Arguments::*argument)();
        double budget;  // mismatches per call
    };
    const Case kCases[] = {
        ROW("sin", SinExtended, sinl, &Arguments::Trigonometric, 0.04),
        ROW("cos", CosExtended, cosl, &Arguments::Trigonometric, 0.04),
        ROW("tan", TanExtended, tanl, &Arguments::Trigonometric, 0.2),
        ROW("atan", AtanExtended, atanl, &Arguments::Atan, 0.03),
        ROW("log", LogExtended, logl, &Arguments::Log, 0.04),
        ROW("exp", ExpExtended, expl, &Arguments::Exp, 0.12),
    };
    const long samples = SampleCount();
    for (const Case& c : kCases) {
        TRACE_ROW(c);
        // Each function starts a new generator from the same seed, so its arguments do not depend
        // on the rows before it, and sin, cos and tan draw the same sequence.
        Arguments arguments(12345);
        Tally tally;
        for (long i = 0; i < samples; ++i) {
            long double x = (arguments.*c.argument)();
            // Every seventh argument is replaced by glibc's result for it, which generally fills
            // all 64 bits of the significand. An infinite or NaN result is passed over and does
            // not count as a call.
            if (i % 7 == 0) {
                x = c.glibc(x);  // results of the functions are arguments too
                if (!std::isfinite(x)) {
                    continue;
                }
            }
            const Extended80 soft = c.soft(ExtendedOf(x));
            const Extended80 glibc = ExtendedOf(c.glibc(x));
            tally.Add(Same(soft, glibc),
                      Hex(ExtendedOf(x)) + " soft " + Hex(soft) + " glibc " + Hex(glibc));
        }
        // Printed on success too, so the actual rates can be read and set against the budgets.
        std::printf("%s: %ld calls, %ld mismatches%s\n", c.name, tally.calls, tally.mismatches,
                    tally.examples.c_str());
        // The budget is a share of the calls actually made; the extra 1 lets a very short run have
        // one mismatch. With 10000 calls and a budget of 0.04 the limit is 401.
        EXPECT_LE(tally.mismatches, c.budget * static_cast<double>(tally.calls) + 1)
            << c.name << tally.examples;
    }
}

// glibc's double functions are within about 0.501 units of the last place,
// so they differ from the nearest value only where it lies almost halfway;
// over 10^6 arguments: 0.12% (sin), 0.09% (cos), 0.18% (tan), 0.03% (atan),
// 0.005% (log), 0.03% (exp), 0.17% (pow, mostly exact ties such as 3^34,
// which glibc does not round to even). The budgets are twice those rates.
TEST(SoftMathsTest, DoubleFunctionsMatchGlibc) {
    struct Case {
        int line;
        const char* name;
        DoubleFunction soft;
        DoubleFunction glibc;
        double (Arguments::*argument)();
        double budget;
    };
    // The standard functions are overloaded, so each is wrapped in a lambda that takes a double.
    // Having no captures, it converts to the plain function pointer DoubleFunction.
    const Case kCases[] = {
        ROW(
            "sin", SinDouble, [](double x) { return std::sin(x); }, &Arguments::DoubleTrigonometric,
            0.003),
        ROW(
            "cos", CosDouble, [](double x) { return std::cos(x); }, &Arguments::DoubleTrigonometric,
            0.002),
        ROW(
            "tan", TanDouble, [](double x) { return std::tan(x); }, &Arguments::DoubleTrigonometric,
            0.004),
        ROW(
            "atan", AtanDouble, [](double x) { return std::atan(x); }, &Arguments::DoubleAtan,
            0.001),
        ROW(
            "log", LogDouble, [](double x) { return std::log(x); }, &Arguments::DoubleLog, 0.0002),
        ROW(
            "exp", ExpDouble, [](double x) { return std::exp(x); }, &Arguments::DoubleExp, 0.001),
    };
    const long samples = SampleCount();
    for (const Case& c : kCases) {
        TRACE_ROW(c);
        Arguments arguments(54321);
        Tally tally;
        for (long i = 0; i < samples; ++i) {
            // Calls the drawing method through its pointer on this row's generator, whose sequence
            // starts afresh for each function.
            const double x = (arguments.*c.argument)();
            const double soft = c.soft(x);
            const double glibc = c.glibc(x);
            // A mismatch is any difference in the bits, so a wrong zero sign or NaN payload counts
            // as much as an error in the last place.
            tally.Add(DoubleBits(soft) == DoubleBits(glibc), Hex(DoubleBits(x)) + " soft " +
                                                                 Hex(DoubleBits(soft)) + " glibc " +
                                                                 Hex(DoubleBits(glibc)));
        }
        std::printf("%s: %ld calls, %ld mismatches%s\n", c.name, tally.calls, tally.mismatches,
                    tally.examples.c_str());
        EXPECT_LE(tally.mismatches, c.budget * static_cast<double>(tally.calls) + 1)
            << c.name << tally.examples;
    }
    // pow takes two arguments and so does not fit the table above; it has its own generator, count
    // and budget, with the same way of counting.
    Arguments arguments(999);
    Tally tally;
    for (long i = 0; i < samples; ++i) {
        const auto [x, y] = arguments.Power();
        const double soft = PowDouble(x, y);
        const double glibc = std::pow(x, y);
        tally.Add(DoubleBits(soft) == DoubleBits(glibc),
                  Hex(DoubleBits(x)) + " " + Hex(DoubleBits(y)) + " soft " + Hex(DoubleBits(soft)) +
                      " glibc " + Hex(DoubleBits(glibc)));
    }
    std::printf("pow: %ld calls, %ld mismatches%s\n", tally.calls, tally.mismatches,
                tally.examples.c_str());
    // With the default 10000 samples this allows 41 mismatches.
    EXPECT_LE(tally.mismatches, 0.004 * static_cast<double>(tally.calls) + 1)
        << "pow" << tally.examples;
}

#endif

}  // namespace
}  // namespace evalcalc::soft
