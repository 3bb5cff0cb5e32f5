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

#include "runtime/SoftExtended.h"
#include "runtime/Wide128.h"
#include "tests/support/TableRow.h"

// The software format is held against the x87 itself, which amd64's long
// double is: g++ computes long double arithmetic there with the x87 at its
// default 64-bit precision, rounding to nearest. Elsewhere there is nothing
// to compare with, and the tests are skipped.
namespace evalcalc::soft {
namespace {

// The product from 32-bit halves, which WebAssembly uses, against the
// compiler's own 128-bit multiplication: the carries out of the middle
// products are where such code goes wrong.
TEST(FullProductTest, HalvesGiveTheExactProduct) {
    const std::uint64_t kEdges[] = {0,
                                    1,
                                    0xFFFFFFFFu,
                                    0x100000000u,
                                    0x8000000000000000u,
                                    0xFFFFFFFF00000000u,
                                    0xFFFFFFFFFFFFFFFFu,
                                    0x00000001FFFFFFFFu,
                                    0xB504F333F9DE6484u};
    for (const std::uint64_t a : kEdges) {
        for (const std::uint64_t b : kEdges) {
            EXPECT_TRUE(FullProductByHalves(a, b) == U128{a} * b) << a << " * " << b;
        }
    }
    std::mt19937_64 random(2024);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random();
        const std::uint64_t b = random();
        ASSERT_TRUE(FullProductByHalves(a, b) == U128{a} * b) << a << " * " << b;
    }
}

#if defined(__x86_64__)

static_assert(std::numeric_limits<long double>::digits == 64);

long double ToHardware(Extended80 x) {
    long double value = 0;
    std::memcpy(&value, &x, 10);
    return value;
}

Extended80 FromHardware(long double value) {
    Extended80 x;
    std::memcpy(static_cast<void*>(&x), &value, 10);
    return x;
}

std::string Describe(Extended80 x) {
    char text[48];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, x.signExponent, x.significand);
    return text;
}

bool SameBits(Extended80 a, Extended80 b) {
    return a.significand == b.significand && a.signExponent == b.signExponent;
}

// How many operations each differential test runs; a long run sets
// EVALCALC_SOFT_EXTENDED_OPERATIONS (10000000 and more).
std::uint64_t OperationCount() {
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

std::pair<Extended80, Extended80> Pair(Operands& operands, Pairing pairing) {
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

struct Binary {
    const char* name;
    Extended80 (*soft)(Extended80, Extended80);
    long double (*hardware)(long double, long double);
    Pairing pairing;
    std::uint64_t seed;
};

void PrintTo(const Binary& operation, std::ostream* stream) {
    *stream << operation.name;
}

long double HardwareAdd(long double a, long double b) {
    return a + b;
}
long double HardwareSubtract(long double a, long double b) {
    return a - b;
}
long double HardwareMultiply(long double a, long double b) {
    return a * b;
}
long double HardwareDivide(long double a, long double b) {
    return a / b;
}

long double HardwareSqrt(long double x) {
    // The instruction itself, with no library wrapper around it.
    __asm__("fsqrt" : "+t"(x));
    return x;
}

class SoftExtendedBinaryTest : public testing::TestWithParam<Binary> {};

TEST_P(SoftExtendedBinaryTest, MatchesTheX87BitForBit) {
    const Binary& operation = GetParam();
    Operands operands(operation.seed);
    Tally tally(operation.name);
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [a, b] = Pair(operands, operation.pairing);
        // The same operand twice, or with its sign or quiet bit turned:
        // the x87's choice between two NaNs with equal significands.
        switch (operands.Below(32)) {
            case 0:
                b = a;
                break;
            case 1:
                b = Negate(a);
                break;
            case 2:
                b = IsNaN(a) ? Extended80{a.significand ^ (std::uint64_t{1} << 62), a.signExponent}
                             : a;
                break;
            default:
                break;
        }
        if (operands.Coin()) {
            std::swap(a, b);
        }
        const Extended80 soft = operation.soft(a, b);
        const Extended80 hardware = FromHardware(operation.hardware(ToHardware(a), ToHardware(b)));
        tally.Check(SameBits(soft, hardware), Describe(a) + " , " + Describe(b) + " -> " +
                                                  Describe(soft) + ", x87 " + Describe(hardware));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SoftExtendedBinaryTest,
    testing::Values(Binary{"Add", Add, HardwareAdd, Pairing::Sum, 0x5EED0090u},
                    Binary{"Subtract", Subtract, HardwareSubtract, Pairing::Sum, 0x5EED0091u},
                    Binary{"Multiply", Multiply, HardwareMultiply, Pairing::Product, 0x5EED0092u},
                    Binary{"Divide", Divide, HardwareDivide, Pairing::Quotient, 0x5EED0093u}),
    [](const testing::TestParamInfo<Binary>& info) { return std::string(info.param.name); });

TEST(SoftExtendedTest, SqrtMatchesTheX87BitForBit) {
    Operands operands(0x5EED0081u);
    Tally tally("Sqrt");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended80 x = operands.Coin() ? operands.NearHalfwayRadicand() : operands.Any();
        const Extended80 soft = Sqrt(x);
        const Extended80 hardware = FromHardware(HardwareSqrt(ToHardware(x)));
        tally.Check(SameBits(soft, hardware),
                    Describe(x) + " -> " + Describe(soft) + ", x87 " + Describe(hardware));
    }
}

TEST(SoftExtendedTest, SignChangesMatchTheX87BitForBit) {
    Operands operands(0x5EED0082u);
    Tally negate("Negate");
    Tally abs("Abs");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended80 x = operands.Any();
        const Extended80 negated = FromHardware(-ToHardware(x));
        const Extended80 absolute = FromHardware(__builtin_fabsl(ToHardware(x)));
        negate.Check(SameBits(Negate(x), negated), Describe(x));
        abs.Check(SameBits(Abs(x), absolute), Describe(x));
    }
}

TEST(SoftExtendedTest, ComparisonsMatchTheX87) {
    Operands operands(0x5EED0083u);
    Tally tally("Compare");
    Tally classes("Classify");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        auto [a, b] = Pair(operands, Pairing::Sum);
        if (operands.Below(4) == 0) {
            b = a;
        }
        if (operands.Below(8) == 0) {
            b = Negate(a);
        }
        const long double x = ToHardware(a);
        const long double y = ToHardware(b);
        const bool same =
            Less(a, b) == (x < y) && LessEqual(a, b) == (x <= y) && Equal(a, b) == (x == y);
        tally.Check(same, Describe(a) + " , " + Describe(b));
        const bool classified = IsNaN(a) == (__builtin_isnan(x) != 0) &&
                                IsInf(a) == (__builtin_isinf(x) != 0) &&
                                IsFinite(a) == (__builtin_isfinite(x) != 0) &&
                                IsZero(a) == (x == 0) && SignBit(a) == (__builtin_signbit(x) != 0);
        classes.Check(classified, Describe(a));
    }
}

// Extended values at the edges of the double and float ranges, with the
// bits below the narrow format's last place set to halfway or one unit off.
Extended80 NarrowingOperand(Operands& operands, std::int32_t bias, int fractionBits) {
    if (operands.Below(4) == 0) {
        return operands.Any();
    }
    const bool negative = operands.Coin();
    std::int32_t exponent;
    switch (operands.Below(4)) {
        case 0:  // the subnormal range of the narrow format and just below it
            exponent = operands.Between(-bias - fractionBits - 3, -bias + 2);
            break;
        case 1:  // overflow
            exponent = operands.Between(bias - 2, bias + 1);
            break;
        default:
            exponent = operands.Between(-bias - fractionBits - 3, bias + 1);
            break;
    }
    // The last place kept lies at bit 63 - fractionBits of the significand,
    // higher still for narrow subnormals.
    const std::int32_t smallest = 1 - bias;
    const int shift = 63 - fractionBits + (exponent < smallest ? smallest - exponent : 0);
    std::uint64_t significand = operands.Bits();
    if (shift <= 63 && operands.Below(3) != 0) {
        const std::uint64_t low = std::uint64_t{1} << shift;
        significand = (significand & ~(low - 1)) + low / 2 + operands.Below(3) - 1;
    }
    return Operands::Make(negative, exponent + 16383, significand);
}

TEST(SoftExtendedTest, ConversionsToDoubleAndFloatMatchTheX87BitForBit) {
    Operands operands(0x5EED0084u);
    Tally toDouble("ToDouble");
    Tally toFloat("ToFloat");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const Extended80 x = NarrowingOperand(operands, 1023, 52);
        const volatile double hardwareDouble = static_cast<double>(ToHardware(x));
        toDouble.Check(std::bit_cast<std::uint64_t>(ToDouble(x)) ==
                           std::bit_cast<std::uint64_t>(+hardwareDouble),
                       Describe(x));
        const Extended80 y = NarrowingOperand(operands, 127, 23);
        const volatile float hardwareFloat = static_cast<float>(ToHardware(y));
        toFloat.Check(std::bit_cast<std::uint32_t>(ToFloat(y)) ==
                          std::bit_cast<std::uint32_t>(+hardwareFloat),
                      Describe(y));
    }
}

TEST(SoftExtendedTest, ConversionsFromDoubleFloatAndIntegersMatchTheX87BitForBit) {
    Operands operands(0x5EED0085u);
    Tally fromDouble("FromDouble");
    Tally fromFloat("FromFloat");
    Tally fromInt64("FromInt64");
    Tally fromUint64("FromUint64");
    const std::uint64_t count = OperationCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        // Every class of double and float: subnormals, NaN payloads of both
        // kinds, infinities, zeros and the rest, by their bits.
        std::uint64_t bits = operands.Bits();
        switch (operands.Below(4)) {
            case 0:
                bits &= 0x800FFFFFFFFFFFFFu >> (operands.Below(2) * operands.Below(52));
                break;
            case 1:
                bits |= 0x7FF0000000000000u;
                if (operands.Coin()) {
                    bits &= 0xFFF0000000000001u;
                }
                break;
            default:
                break;
        }
        const double d = std::bit_cast<double>(bits);
        fromDouble.Check(SameBits(FromDouble(d), FromHardware(static_cast<long double>(d))),
                         std::to_string(bits));
        std::uint32_t bits32 = static_cast<std::uint32_t>(bits >> 32);
        if (operands.Below(4) == 0) {
            bits32 &= 0x807FFFFFu >> operands.Below(24);
        }
        if (operands.Below(4) == 0) {
            bits32 |= 0x7F800000u;
        }
        const float f = std::bit_cast<float>(bits32);
        fromFloat.Check(SameBits(FromFloat(f), FromHardware(static_cast<long double>(f))),
                        std::to_string(bits32));
        const std::uint64_t integer = operands.Bits() >> operands.Below(64);
        const auto signedInteger =
            static_cast<std::int64_t>(operands.Coin() ? 0 - integer : integer);
        fromInt64.Check(SameBits(FromInt64(signedInteger),
                                 FromHardware(static_cast<long double>(signedInteger))),
                        std::to_string(signedInteger));
        fromUint64.Check(
            SameBits(FromUint64(integer), FromHardware(static_cast<long double>(integer))),
            std::to_string(integer));
    }
}

// Hand-picked cases, each computed by the x87 at test time.
TEST(SoftExtendedTest, NamedCasesMatchTheX87) {
    struct Row {
        int line;
        Extended80 (*soft)();
        long double (*hardware)();
    };
    constexpr long double kMinSubnormal = 0x1p-16445L;
    static const Row kRows[] = {
        ROW(
            +[] { return Divide(FromInt64(1), FromInt64(3)); }, +[] { return 1.0L / 3; }),
        ROW(
            +[] { return Sqrt(FromInt64(2)); }, +[] { return HardwareSqrt(2); }),
        ROW(
            +[] { return FromDouble(0.1); }, +[] { return static_cast<long double>(0.1); }),
        ROW(
            +[] { return Multiply(FromDouble(DBL_MAX), FromInt64(2)); },
            +[] { return DBL_MAX * 2.0L; }),
        ROW(
            +[] { return Multiply(FromHardware(LDBL_MAX), FromInt64(2)); },
            +[] { return HardwareMultiply(LDBL_MAX, 2); }),
        ROW(
            +[] { return Divide(FromHardware(kMinSubnormal), FromInt64(2)); },
            +[] { return HardwareDivide(kMinSubnormal, 2); }),
        ROW(
            +[] { return Multiply(FromHardware(kMinSubnormal), FromDouble(1.5)); },
            +[] { return HardwareMultiply(kMinSubnormal, 1.5); }),
        ROW(
            +[] { return Subtract(FromInt64(1), FromInt64(1)); },
            +[] { return HardwareSubtract(1, 1); }),
        ROW(
            +[] { return Add(FromDouble(-0.0), FromDouble(-0.0)); },
            +[] { return HardwareAdd(-0.0L, -0.0L); }),
        ROW(
            +[] { return Sqrt(FromDouble(-0.0)); }, +[] { return HardwareSqrt(-0.0L); }),
        ROW(
            +[] { return Sqrt(FromInt64(-1)); }, +[] { return HardwareSqrt(-1); }),
        ROW(
            +[] { return Subtract(FromHardware(LDBL_MAX), FromHardware(LDBL_MAX)); },
            +[] { return HardwareSubtract(LDBL_MAX, LDBL_MAX); }),
        ROW(
            +[] { return Divide(FromInt64(0), FromInt64(0)); },
            +[] { return HardwareDivide(0, 0); }),
        ROW(
            +[] { return Add(FromUint64(~std::uint64_t{0}), FromDouble(0.5)); },
            +[] { return HardwareAdd(0xFFFFFFFFFFFFFFFFu, 0.5); }),
        ROW(
            +[] { return Add(FromUint64(0xFFFFFFFFFFFFFFFEu), FromDouble(0.5)); },
            +[] { return HardwareAdd(0xFFFFFFFFFFFFFFFEu, 0.5); }),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 soft = row.soft();
        const Extended80 hardware = FromHardware(row.hardware());
        EXPECT_TRUE(SameBits(soft, hardware)) << Describe(soft) << " x87 " << Describe(hardware);
    }
}

TEST(SoftExtendedTest, NamedNarrowingCasesMatchTheX87) {
    struct Row {
        int line;
        long double x;
    };
    // Ties at the last place of a double: to even, down and up; the largest
    // double rounding up to infinity; ties among double subnormals.
    static const Row kRows[] = {
        ROW(1.0L + 0x1p-53L),
        ROW(1.0L + 0x1p-52L + 0x1p-53L),
        ROW(-(1.0L + 0x1p-53L + 0x1p-63L)),
        ROW(0x1.fffffffffffff8p1023L),
        ROW(0x1.fffffffffffff7fep1023L),
        ROW(0x1p-1075L),
        ROW(0x1.8p-1074L),
        ROW(0x1.0000000000001p-1075L),
        ROW(0x1.ffffffffffffffp-1023L),
        ROW(0x1.000001p0L),
        ROW(0x1.ffffffp127L),
        ROW(0x1p-150L),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const volatile double d = static_cast<double>(row.x);
        const volatile float f = static_cast<float>(row.x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ToDouble(x)), std::bit_cast<std::uint64_t>(+d))
            << Describe(x);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ToFloat(x)), std::bit_cast<std::uint32_t>(+f))
            << Describe(x);
    }
}

// How many values the text conversion test writes; a long run sets
// EVALCALC_SOFT_EXTENDED_TEXTS (1000000 and more).
std::uint64_t TextCount() {
    if (const char* text = std::getenv("EVALCALC_SOFT_EXTENDED_TEXTS")) {
        const unsigned long long count = std::strtoull(text, nullptr, 10);
        if (count > 0) {
            return count;
        }
    }
    return 10000;
}

struct Written {
    std::string text;
    std::errc error;
    std::ptrdiff_t end;  // where the returned pointer lies in the buffer
};

Written SoftScientific(Extended80 x, int precision, std::size_t room) {
    std::string buffer(room, '#');
    const auto [end, error] = ToScientificChars(buffer.data(), buffer.data() + room, x, precision);
    const std::ptrdiff_t length = end - buffer.data();
    return {error == std::errc{} ? buffer.substr(0, static_cast<std::size_t>(length)) : "", error,
            length};
}

Written HardwareScientific(Extended80 x, int precision, std::size_t room) {
    std::string buffer(room, '#');
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + room, ToHardware(x),
                                            std::chars_format::scientific, precision);
    const std::ptrdiff_t length = end - buffer.data();
    return {error == std::errc{} ? buffer.substr(0, static_cast<std::size_t>(length)) : "", error,
            length};
}

std::size_t RoomFor(int precision) {
    return static_cast<std::size_t>(precision < 0 ? 6 : precision) + 16;
}

std::string DecimalText(U128 value) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

// Values whose decimal expansion ends in a 5 at the digit that decides the
// rounding, with the precision that makes it so, or a neighbour one or two
// units away; and the nearest values to powers of ten and to decimal
// strings that end in such a 5.
class TextOperands {
  public:
    explicit TextOperands(std::uint64_t seed) : operands(seed) {}

    std::pair<Extended80, int> Next() {
        int precision = operands.Below(4) != 0 ? 17 : static_cast<int>(operands.Below(41));
        Extended80 x;
        switch (operands.Below(8)) {
            case 0:
                x = DyadicTie(precision);
                break;
            case 1:
                x = IntegerTie(precision);
                break;
            case 2:
                x = Nearest("1e" + std::to_string(operands.Between(-4951, 4932)));
                break;
            case 3:
                x = Nearest(DecimalWithFive());
                break;
            case 4:  // subnormal
                x = Operands::Make(operands.Coin(), 0, operands.Bits() >> operands.Below(64));
                break;
            default:
                x = operands.Any();
                break;
        }
        if (IsFinite(x) && !IsZero(x) && operands.Below(3) == 0) {
            x = Step(x, operands.Coin() ? 1 : 2, operands.Coin());
        }
        return {x, precision};
    }

  private:
    // a * 2^-b for odd a: its expansion has exactly as many significant
    // digits as a * 5^b, the last of them a 5.
    Extended80 DyadicTie(int& precision) {
        const int aBits = 1 + static_cast<int>(operands.Below(64));
        const int b =
            1 + static_cast<int>(operands.Below(static_cast<std::uint64_t>((127 - aBits) * 3 / 7)));
        const std::uint64_t a =
            ((operands.Bits() >> (64 - aBits)) | 1) | (std::uint64_t{1} << (aBits - 1));
        U128 product = a;
        for (int i = 0; i < b; ++i) {
            product *= 5;
        }
        precision = std::max(static_cast<int>(DecimalText(product).size()) - 2, 0);
        const Extended80 x = FromHardware(std::ldexp(static_cast<long double>(a), -b));
        return operands.Coin() ? Negate(x) : x;
    }

    // A whole number ending in 5 times a power of ten that keeps it exact:
    // 10^18 + 5 and the like.
    Extended80 IntegerTie(int& precision) {
        const std::uint64_t bound = std::uint64_t{1} << operands.Between(4, 63);
        const std::uint64_t n = (operands.Below(bound / 10) * 10) + 5;
        std::uint64_t scaled = n;
        int zeros = 0;
        while (operands.Coin() && scaled < ~std::uint64_t{0} / 5) {
            scaled *= 5;
            ++zeros;
        }
        precision = std::max(static_cast<int>(DecimalText(n).size()) - 2, 0);
        const Extended80 x = FromHardware(std::ldexp(static_cast<long double>(scaled), zeros));
        return operands.Coin() ? Negate(x) : x;
    }

    // Nineteen significant digits, the last a 5, anywhere in the range.
    std::string DecimalWithFive() {
        std::string text = std::to_string(1 + operands.Below(9)) + ".";
        for (int i = 0; i < 17; ++i) {
            text += static_cast<char>('0' + operands.Below(10));
        }
        text += "5e" + std::to_string(operands.Between(-4950, 4931));
        return text;
    }

    static Extended80 Nearest(const std::string& text) {
        return FromHardware(std::strtold(text.c_str(), nullptr));
    }

    static Extended80 Step(Extended80 x, int units, bool up) {
        long double value = ToHardware(x);
        for (int i = 0; i < units; ++i) {
            value = std::nextafter(value, up ? LDBL_MAX : -LDBL_MAX);
        }
        return FromHardware(value);
    }

    Operands operands;
};

TEST(SoftExtendedTest, ScientificTextMatchesToCharsOnLongDouble) {
    TextOperands operands(0x5EED0086u);
    Tally tally("ToScientificChars");
    const std::uint64_t count = TextCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto [x, precision] = operands.Next();
        const Written soft = SoftScientific(x, precision, RoomFor(precision));
        const Written hardware = HardwareScientific(x, precision, RoomFor(precision));
        tally.Check(soft.error == std::errc{} && soft.text == hardware.text,
                    Describe(x) + " precision " + std::to_string(precision) + ": " + soft.text +
                        ", to_chars " + hardware.text);
    }
}

TEST(SoftExtendedTest, NamedScientificTextCasesMatchToChars) {
    struct Row {
        int line;
        long double x;
        int precision;
    };
    // The special values; ties to even at precision 0; the ends of the
    // range, whose every digit is written at the widest precisions (the
    // smallest subnormal, 5^16445 / 10^16445, has 11,495 significant digits,
    // the last a 5 that one fewer makes a tie; the largest finite value has
    // 4,933); the default precision.
    constexpr long double kMinSubnormal = 0x1p-16445L;
    static const Row kRows[] = {
        ROW(0.0L, 17),
        ROW(-0.0L, 17),
        ROW(0.0L, 0),
        ROW(__builtin_infl(), 17),
        ROW(-__builtin_infl(), 3),
        ROW(__builtin_nanl(""), 17),
        ROW(-__builtin_nanl(""), 0),
        ROW(9.5L, 0),
        ROW(8.5L, 0),
        ROW(0.25L, 0),
        ROW(0.125L, 1),
        ROW(1e18L + 5, 17),
        ROW(1e18L + 15, 17),
        ROW(99999999999999999950.0L, 17),
        ROW(1.0L, 40),
        ROW(LDBL_MAX, 17),
        ROW(LDBL_MAX, 0),
        ROW(LDBL_MAX, 5000),
        ROW(LDBL_MIN, 17),
        ROW(LDBL_MIN, 12000),
        ROW(kMinSubnormal, 17),
        ROW(kMinSubnormal, 0),
        ROW(kMinSubnormal, 11494),
        ROW(kMinSubnormal, 11493),
        ROW(kMinSubnormal, 12000),
        ROW(-kMinSubnormal * 3, 17),
        ROW(LDBL_MIN - kMinSubnormal, 17),
        ROW(1.0L / 3, -1),
        ROW(-1.0L / 3, 100),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const Written soft = SoftScientific(x, row.precision, RoomFor(row.precision));
        const Written hardware = HardwareScientific(x, row.precision, RoomFor(row.precision));
        EXPECT_EQ(soft.error, std::errc{});
        EXPECT_EQ(soft.text, hardware.text);
    }
}

TEST(SoftExtendedTest, ScientificTextReportsABufferTooSmallAsToCharsDoes) {
    struct Row {
        int line;
        long double x;
        int precision;
    };
    // Rounding that carries into a third exponent digit, a four-digit
    // exponent, a sign, and the special values.
    static const Row kRows[] = {
        ROW(9.9999e99L, 2),         ROW(-1.5e-4000L, 17),        ROW(1.0L, 0),
        ROW(-__builtin_infl(), 17), ROW(__builtin_nanl(""), 17), ROW(-0.0L, 3),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const Extended80 x = FromHardware(row.x);
        const std::size_t needed = HardwareScientific(x, row.precision, 64).text.size();
        for (std::size_t room = 0; room <= needed; ++room) {
            const Written soft = SoftScientific(x, row.precision, room);
            const Written hardware = HardwareScientific(x, row.precision, room);
            EXPECT_EQ(soft.error, hardware.error) << room;
            EXPECT_EQ(soft.end, hardware.end) << room;
            EXPECT_EQ(soft.text, hardware.text) << room;
        }
        EXPECT_EQ(SoftScientific(x, row.precision, needed - 1).error, std::errc::value_too_large);
    }
}

#else

TEST(SoftExtendedTest, MatchesTheX87BitForBit) {
    GTEST_SKIP() << "the x87 to compare with is amd64's long double";
}

#endif

}  // namespace
}  // namespace evalcalc::soft
