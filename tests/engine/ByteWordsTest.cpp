// The tests on eight characters at once against the same test made on one
// character: every byte value at every place of a word, among neighbours
// that pass and that fail it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/ByteWords.h"

namespace evalcalc::bytewords {
namespace {

// Words of seven equal bytes and one byte of value at place.
std::uint64_t WordWith(unsigned value, unsigned place, unsigned others) {
    // Multiplying repeats others in all eight bytes; this holds only while others fits in one
    // byte.
    std::uint64_t word = kOnes * others;
    // The byte is cleared first because the OR below can only add bits: value 0x28 over a
    // neighbour byte of 0x7F would otherwise stay 0x7F. Place 0 is the lowest byte, and the 64-bit
    // type is needed because shifts go up to 56.
    word &= ~(std::uint64_t{0xFF} << (8 * place));
    return word | (std::uint64_t{value} << (8 * place));
}

// The mark expected for one byte is its top bit: place 2 gives 0x800000.
std::uint64_t HighBitAt(unsigned place) {
    return std::uint64_t{0x80} << (8 * place);
}

// Values stop at 127, so bytes from the top half are not covered here. The neighbours 0x28 and
// 0x2F are the two ends of the range, 0x30 is the first byte past it.
TEST(ByteWordsTest, BytesBetweenMarksTheAsciiBytesInTheRange) {
    for (const unsigned others : {0x00u, 0x28u, 0x2Fu, 0x30u, 0x7Fu}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 128; ++value) {
                const std::uint64_t marks = BytesBetween(WordWith(value, place, others), '(', '/');
                ASSERT_EQ((marks & HighBitAt(place)) != 0, value >= '(' && value <= '/')
                    << "byte " << value << " at " << place << " among " << others;
                // With neighbours outside the range no other byte may be marked, so a carry or
                // borrow leaking out of the tested byte fails here. With neighbours inside it, one
                // mark among the seven is enough.
                ASSERT_EQ((marks & ~HighBitAt(place)) != 0, others >= '(' && others <= '/')
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

// No neighbour is below '0' (0x30), so the answer hangs on value alone; 0x80 and 0xFF show that
// bytes with the top bit set are not taken for small ones.
TEST(ByteWordsTest, HasByteBelowFindsAnyByteUnderTheLimit) {
    for (const unsigned others : {0x30u, 0x7Fu, 0x80u, 0xFFu}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                ASSERT_EQ(HasByteBelow(WordWith(value, place, others), '0'), value < '0')
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

TEST(ByteWordsTest, HasByteFindsTheByteAnywhere) {
    // 0x28 and 0x2A lie directly on either side of ')' (0x29), the likeliest bytes to be mistaken
    // for it.
    for (const unsigned others : {0x00u, 0x28u, 0x2Au, 0x7Fu, 0xFFu}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                ASSERT_EQ(HasByte(WordWith(value, place, others), ')'),
                          value == ')' || others == ')')
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

TEST(ByteWordsTest, ZeroBytesMarksExactlyTheZeroBytes) {
    // 0x01 is the hard neighbour: a plain subtraction of one from each byte borrows out of a zero
    // byte and would mark a 0x01 above it as zero too.
    for (const unsigned others : {0x00u, 0x01u, 0x80u, 0xFFu}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                const std::uint64_t marks = ZeroBytes(WordWith(value, place, others));
                ASSERT_EQ(marks & HighBitAt(place), value == 0 ? HighBitAt(place) : 0u)
                    << "byte " << value << " at " << place << " among " << others;
                ASSERT_EQ(marks & ~HighBitAt(place),
                          others == 0 ? kHighBits & ~HighBitAt(place) : 0u)
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

TEST(ByteWordsTest, CountByteCountsEveryPlace) {
    // 0x29 and 0xA8 each differ from '(' (0x28) in a single bit, the lowest and the highest.
    for (const unsigned others : {0x00u, 0x28u, 0x29u, 0xA8u}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                // A '(' among 0x28 gives 1 + 7 = 8, a 0x29 among them gives 7.
                const std::size_t expected = (value == '(' ? 1u : 0u) + (others == '(' ? 7u : 0u);
                ASSERT_EQ(CountByte(WordWith(value, place, others), '('), expected)
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

TEST(ByteWordsTest, AllAsciiTellsAnyByteFromTheTopHalf) {
    for (unsigned place = 0; place < 8; ++place) {
        for (unsigned value = 0; value < 256; ++value) {
            ASSERT_EQ(AllAscii(WordWith(value, place, 'a')), value < 0x80)
                << "byte " << value << " at " << place;
        }
    }
}

TEST(ByteWordsTest, CountSetBitsAndSumOfBytesAgreeWithCountingOneByOne) {
    std::uint64_t word = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 10000; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, and the fixed start gives the same words in every
        // run.
        word = word * 6364136223846793005u + 1442695040888963407u;
        // The growing shift clears more and more top bits, down to a single remaining bit at 63,
        // so sparse words are counted as well as dense ones.
        const std::uint64_t masked = word >> (i % 64);
        std::size_t bits = 0;
        std::size_t sum = 0;
        for (int bit = 0; bit < 64; ++bit) {
            bits += (masked >> bit) & 1;
        }
        // Each byte is cut to at most 31, so the sum is at most 8 * 31 = 248 and fits in one byte.
        // Larger sums are not tested.
        const std::uint64_t small = masked & 0x1F1F1F1F1F1F1F1Fu;
        for (int byte = 0; byte < 8; ++byte) {
            sum += (small >> (8 * byte)) & 0xFF;
        }
        ASSERT_EQ(CountSetBits(masked), bits) << masked;
        ASSERT_EQ(SumOfBytes(small), sum) << small;
    }
    EXPECT_EQ(CountSetBits(~std::uint64_t{0}), 64u);
    EXPECT_EQ(CountSetBits(0), 0u);
}

TEST(ByteWordsTest, LoadAndStoreKeepTheCharactersInOrder) {
    const char text[] = "(1+2)*3.";
    char copy[8] = {};
    StoreWord(copy, LoadWord(text));
    // copy has no room for a terminating zero, so the length must be given.
    EXPECT_EQ(std::string(copy, 8), "(1+2)*3.");
    EXPECT_EQ(CountByte(LoadWord(text), '('), 1u);
    EXPECT_TRUE(HasByte(LoadWord(text), '*'));
    EXPECT_FALSE(HasByte(LoadWord(text), '-'));
}

}  // namespace
}  // namespace evalcalc::bytewords
