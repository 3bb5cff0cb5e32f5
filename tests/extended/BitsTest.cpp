/*
 * Checks the 128-bit integers and the bit helpers against known values and against independent
 * ways of reaching the same answer. The typed tests run one body on Pair128 and, where the
 * compiler has a 128-bit integer, on Native128 too: first hand-worked cases, then random operands.
 * A further test runs both types side by side on the same words. The rest cover full products,
 * rounding at ties, the power tables and the bit casts. Random operands come from fixed seeds, so
 * a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "extended/Bits.h"

namespace evalcalc::bits {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// Words at the places where carries, borrows and shifts across the two
// halves go wrong.
constexpr std::uint64_t kEdges[] = {0,
                                    1,
                                    0xFFFFFFFFu,
                                    0x100000000u,
                                    0x8000000000000000u,
                                    0xFFFFFFFF00000000u,
                                    kAllOnes,
                                    0x00000001FFFFFFFFu,
                                    0xB504F333F9DE6484u};

// Gives the two words in hexadecimal, high word first, for failure messages. The text needs 16 + 1
// + 16 digits and colon plus the terminator, 34 characters, so the buffer of 40 holds it.
template <class Wide>
std::string Describe(Wide x) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llx:%016llx", static_cast<unsigned long long>(x.High()),
                  static_cast<unsigned long long>(x.Low()));
    return text;
}

// Each implementation on its own: exact answers worked out by hand, and the
// identities that tie the operations to one another on random operands.
template <class Wide>
class WideIntegerTest : public ::testing::Test {};

#if EVALCALC_HAS_INT128
using Implementations = ::testing::Types<Pair128, Native128>;
#else
using Implementations = ::testing::Types<Pair128>;
#endif
// Instantiates each TYPED_TEST below once for every type in the list, so a new implementation gets
// the same checks by being added there.
TYPED_TEST_SUITE(WideIntegerTest, Implementations);

TYPED_TEST(WideIntegerTest, KnownAnswers) {
    using Wide = TypeParam;
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is 2^64 - 2 in the high word and 1 in the low word.
    EXPECT_EQ(Wide::Product(kAllOnes, kAllOnes), Wide::FromWords(kAllOnes - 1, 1));
    // The next three lines take a carry into the high word, a borrow out of it, and a wrap below
    // zero to 2^128 - 1.
    EXPECT_EQ(Wide::FromWords(0, kAllOnes) + 1, Wide::FromWords(1, 0));
    EXPECT_EQ(Wide::FromWords(1, 0) - 1, Wide::FromWords(0, kAllOnes));
    EXPECT_EQ(Wide{0} - 1, Wide::FromWords(kAllOnes, kAllOnes));
    EXPECT_EQ(Wide{1} << 127, Wide::FromWords(0x8000000000000000u, 0));
    EXPECT_EQ(Wide::FromWords(0x8000000000000000u, 0) >> 127, Wide{1});
    // The lowest hex digit of the high word, F, must cross into the top of the low word.
    EXPECT_EQ(Wide::FromWords(0x0123456789ABCDEFu, 0xFEDCBA9876543210u) >> 4,
              Wide::FromWords(0x00123456789ABCDEu, 0xFFEDCBA987654321u));
    // A shift of 68 is one whole word and 4 bits more: the low word moves into the high one, loses
    // its top digit F, and leaves zeros below.
    EXPECT_EQ(Wide::FromWords(0x0123456789ABCDEFu, 0xFEDCBA9876543210u) << 68,
              Wide::FromWords(0xEDCBA98765432100u, 0));
    // 10^38 = 0x4B3B4CA85A86C47A098A224000000000; 641 divides 2^32 + 1 and
    // so 2^128 - 1.
    const Wide tenTo38 = Wide::Product(kPowersOfTen[19], kPowersOfTen[19]);
    EXPECT_EQ(tenTo38, Wide::FromWords(0x4B3B4CA85A86C47Au, 0x098A224000000000u));
    EXPECT_EQ(tenTo38 / kPowersOfTen[19], Wide{kPowersOfTen[19]});
    // Adding 5 to an exact multiple of 10^19 must leave exactly 5 as the remainder.
    EXPECT_EQ((tenTo38 + 5) % kPowersOfTen[19], Wide{5});
    EXPECT_EQ(Wide::FromWords(kAllOnes, kAllOnes) % 641, Wide{0});
    EXPECT_EQ(Wide::FromWords(kAllOnes, kAllOnes) / 641 * 641, Wide::FromWords(kAllOnes, kAllOnes));
    // The divisor is 2^64, a divisor that needs the high word, and the quotient is the dividend's
    // high word.
    EXPECT_EQ(Wide::FromWords(kAllOnes, kAllOnes) / Wide::FromWords(1, 0), Wide{kAllOnes});
    // Narrowing keeps the lowest 32 bits: the high word 5 and the leading 0x12 of the low word
    // both go.
    EXPECT_EQ(static_cast<std::uint32_t>(Wide::FromWords(5, 0x1234567890u)), 0x34567890u);
    EXPECT_LT(Wide::FromWords(0, kAllOnes), Wide::FromWords(1, 0));
    EXPECT_GT(Wide::FromWords(1, 0), kAllOnes);
}

TYPED_TEST(WideIntegerTest, OperationsAgreeWithOneAnother) {
    using Wide = TypeParam;
    std::mt19937_64 random(0xB175);
    for (int i = 0; i < 20000; ++i) {
        // The random right shift of 0 to 63 varies the length of the high word; unshifted words
        // would nearly all have their top bits in use.
        const Wide a = Wide::FromWords(random() >> (random() % 64), random());
        // Every third divisor has a zero high word, so division by a one-word divisor is exercised
        // as often as i % 3 is 0.
        Wide b = Wide::FromWords(i % 3 == 0 ? 0 : random() >> (random() % 64), random());
        // Division by zero has no answer to check, so 1 stands in for it.
        if (b == 0) {
            b = 1;
        }
        const Wide q = a / b;
        const Wide r = a % b;
        // This identity and r < b together fix the quotient and remainder uniquely, so no second
        // division is needed as a reference.
        ASSERT_EQ(q * b + r, a) << Describe(a) << " / " << Describe(b);
        ASSERT_LT(r, b) << Describe(a) << " % " << Describe(b);
        // The sum may pass 2^128; the identity still holds because arithmetic wraps modulo 2^128.
        ASSERT_EQ(a + b - b, a);
        ASSERT_EQ((a ^ b) ^ b, a);
        ASSERT_EQ((a & b) | (a & ~b), a);
        const int shift = static_cast<int>(random() % 128);
        // The first left shift drops the top bits for good, so the round trip is compared with a
        // << shift and not with a itself.
        ASSERT_EQ(((a << shift) >> shift) << shift, a << shift) << shift;
        const std::uint64_t x = random();
        const std::uint64_t y = random();
        ASSERT_EQ(Wide::Product(x, y), Wide{x} * Wide{y});
        // The product is an exact multiple of y, so the division must give back x with nothing in
        // the high word.
        ASSERT_EQ(Wide::Product(x, y) / y, Wide{x}) << x << " * " << y;
    }
}

TYPED_TEST(WideIntegerTest, LeadingZerosCountFromTheTopWord) {
    using Wide = TypeParam;
    // Zero has no set bit to stop at, so the count is the full width.
    EXPECT_EQ(LeadingZeros(Wide{0}), 128);
    for (int bit = 0; bit < 128; ++bit) {
        EXPECT_EQ(LeadingZeros(Wide{1} << bit), 127 - bit) << bit;
        // The extra lowest bit must not alter the count. For bit 64 and above both words are then
        // nonzero, and only the high one may decide.
        EXPECT_EQ(LeadingZeros((Wide{1} << bit) | 1), 127 - bit) << bit;
        EXPECT_EQ(LeadingZeros(Wide::FromWords(kAllOnes, kAllOnes) >> bit), bit) << bit;
    }
}

// The two-word implementation against the compiler's own, on the edges and
// on random words, every operation: where this holds, code that compiles
// with one answers as it does with the other.
TEST(WideIntegerTest, TwoWordsAnswerAsTheCompilersOwn) {
#if EVALCALC_HAS_INT128
    // The two types are compared word by word, since each has its own representation.
    const auto same = [](Pair128 pair, Native128 native) {
        return pair.High() == native.High() && pair.Low() == native.Low();
    };
    std::mt19937_64 random(0x128);
    std::vector<std::uint64_t> words(std::begin(kEdges), std::end(kEdges));
    // Nine edge words and 60 random ones of varying length make 69 high words. With nine low words
    // for a, the loops try 69 * 9 * 69 = 42849 pairs of operands.
    for (int i = 0; i < 60; ++i) {
        words.push_back(random() >> (random() % 64));
    }
    for (const std::uint64_t ah : words) {
        for (const std::uint64_t al : kEdges) {
            for (const std::uint64_t bh : words) {
                const std::uint64_t bl = random();
                const Pair128 a = Pair128::FromWords(ah, al);
                const Pair128 b = Pair128::FromWords(bh, bl);
                const Native128 na = Native128::FromWords(ah, al);
                const Native128 nb = Native128::FromWords(bh, bl);
                // The shift stays below 128, the width of the operands.
                const int shift = static_cast<int>(random() % 128);
                ASSERT_TRUE(same(a + b, na + nb) && same(a - b, na - nb) && same(a * b, na * nb));
                ASSERT_TRUE(same(a << shift, na << shift) && same(a >> shift, na >> shift));
                ASSERT_TRUE(same(a & b, na & nb) && same(a | b, na | nb) && same(~a, ~na));
                ASSERT_EQ(a < b, na < nb);
                ASSERT_EQ(a == b, na == nb);
                // Zero is among the high words and the low word is random, so b can be zero and
                // must be kept from the division.
                if (b != 0) {
                    ASSERT_TRUE(same(a / b, na / nb) && same(a % b, na % nb))
                        << Describe(a) << " / " << Describe(b);
                }
                ASSERT_TRUE(same(Pair128::Product(ah, bl), Native128::Product(ah, bl)));
                ASSERT_EQ(LeadingZeros(a), LeadingZeros(na));
            }
        }
    }
#else
    // Reports the test as skipped, so that a build without the comparison does not look like one
    // that passed it.
    GTEST_SKIP() << "the compiler has no 128-bit integer to compare with";
#endif
}

// The product from 32-bit halves, which WebAssembly and the two-word
// implementation use, against the compiler's own 128-bit multiplication:
// the carries out of the middle products are where such code goes wrong.
TEST(FullProductTest, HalvesGiveTheExactProduct) {
    // Three routes to one product must agree: the halves, FullProduct, and the multiplication of
    // two widened operands.
    const auto check = [](std::uint64_t a, std::uint64_t b) {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        ProductByHalves(a, b, high, low);
        return U128::FromWords(high, low) == FullProduct(a, b) &&
               FullProduct(a, b) == U128{a} * U128{b};
    };
    for (const std::uint64_t a : kEdges) {
        for (const std::uint64_t b : kEdges) {
            EXPECT_TRUE(check(a, b)) << a << " * " << b;
        }
    }
    std::mt19937_64 random(2024);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random();
        const std::uint64_t b = random();
        ASSERT_TRUE(check(a, b)) << a << " * " << b;
    }
}

// Below half goes down and above half goes up whatever the flags say. At exactly half, sticky
// means something nonzero lies further down, so the value is really above the tie: {8, 8, even,
// sticky} goes up, while {7, 8, odd, sticky} stays down. Without sticky a tie goes up only from an
// odd neighbour.
TEST(RoundsUpToEvenTest, RoundsToNearestAndTiesToTheEvenNeighbour) {
    // rest, half, odd, sticky, rounds up
    struct Row {
        std::uint64_t rest;
        std::uint64_t half;
        bool odd;
        bool sticky;
        bool up;
    };
    const Row rows[] = {{0, 8, false, false, false}, {7, 8, true, false, false},
                        {7, 8, true, true, false},   {8, 8, false, false, false},
                        {8, 8, true, false, true},   {8, 8, false, true, true},
                        {9, 8, false, false, true},  {15, 8, false, false, true}};
    for (const Row& row : rows) {
        EXPECT_EQ(RoundsUpToEven(row.rest, row.half, row.odd, row.sticky), row.up)
            << row.rest << " against " << row.half << (row.odd ? ", odd" : "")
            << (row.sticky ? ", sticky" : "");
    }
    // The same tie with operands too wide for one word; leaving out the last argument must count
    // as not sticky.
    EXPECT_TRUE(RoundsUpToEven(U128{1} << 100, U128{1} << 100, true));
    EXPECT_FALSE(RoundsUpToEven(U128{1} << 100, U128{1} << 100, false));
}

TEST(PowersTest, TablesHoldEveryPowerThatFits) {
    EXPECT_EQ(kPowersOfTen.front(), 1u);
    EXPECT_EQ(kPowersOfTen.back(), 10000000000000000000u);
    // With both ends fixed and a factor of 10 at each step, the table runs from 10^0 to 10^19.
    // 10^20 would pass 2^64 - 1, about 1.8 * 10^19.
    for (std::size_t i = 1; i < kPowersOfTen.size(); ++i) {
        EXPECT_EQ(kPowersOfTen[i], kPowersOfTen[i - 1] * 10) << i;
    }
    EXPECT_EQ(kPowersOfFive.back(), 7450580596923828125u);
    // One more factor of 5 no longer fits in 64 bits, which shows that the table stops at the last
    // power that does.
    EXPECT_GT(FullProduct(kPowersOfFive.back(), 5), U128{kAllOnes});
    for (std::size_t i = 1; i < kPowersOfFive.size(); ++i) {
        EXPECT_EQ(kPowersOfFive[i], kPowersOfFive[i - 1] * 5) << i;
    }
    // 10^22 is the last power of ten a double holds exactly: 10^22 = 2^22 * 5^22, and 5^22 is
    // below 2^53 while 5^23 is not.
    for (int i = 0; i <= 22; ++i) {
        const std::string text = "1e" + std::to_string(i);
        EXPECT_EQ(kExactPowersOfTen[i], std::strtod(text.c_str(), nullptr)) << text;
        // The integer table ends at index 19, so the comparison must stop there.
        if (i < 20) {
            EXPECT_EQ(kExactPowersOfTen[i], static_cast<double>(kPowersOfTen[i])) << text;
        }
    }
    EXPECT_EQ(std::size(kExactPowersOfTen), 23u);
}

TEST(BitCastTest, DoublesAndTheirBitsGoBothWays) {
    EXPECT_EQ(DoubleBits(1.0), 0x3FF0000000000000u);
    EXPECT_EQ(DoubleBits(-0.0), 0x8000000000000000u);
    // -2.5 is -1.25 * 2^1: the sign bit, the biased exponent 1024 = 0x400 and the fraction 0.25
    // give 0xC004 at the top.
    EXPECT_EQ(DoubleBits(-2.5), 0xC004000000000000u);
    EXPECT_EQ(DoubleFromBits(0x0000000000000001u), std::ldexp(1.0, -1074));
    EXPECT_EQ(DoubleFromBits(0x7FF0000000000000u), HUGE_VAL);
    // A signalling not-a-number keeps its payload: no floating-point load.
    EXPECT_EQ(DoubleBits(DoubleFromBits(0x7FF0000000000123u)), 0x7FF0000000000123u);
    // 1.5 has the biased exponent 127 and only the top fraction bit set, hence 0x3FC00000.
    EXPECT_EQ(BitCast<std::uint32_t>(1.5f), 0x3FC00000u);
    EXPECT_EQ(BitCast<float>(0xBF800000u), -1.0f);
}

}  // namespace
}  // namespace evalcalc::bits
