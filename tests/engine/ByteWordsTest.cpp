// The tests on eight characters at once against the same test made on one
// character: every byte value at every place of a word, among neighbours
// that pass and that fail it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ByteWords.h"

namespace evalcalc::bytewords {
namespace {

// Words of seven equal bytes and one byte of value at place.
std::uint64_t WordWith(unsigned value, unsigned place, unsigned others) {
    std::uint64_t word = kOnes * others;
    word &= ~(std::uint64_t{0xFF} << (8 * place));
    return word | (std::uint64_t{value} << (8 * place));
}

std::uint64_t HighBitAt(unsigned place) {
    return std::uint64_t{0x80} << (8 * place);
}

TEST(ByteWordsTest, BytesBetweenMarksTheAsciiBytesInTheRange) {
    for (const unsigned others : {0x00u, 0x28u, 0x2Fu, 0x30u, 0x7Fu}) {
        for (unsigned place = 0; place < 8; ++place) {
            for (unsigned value = 0; value < 128; ++value) {
                const std::uint64_t marks = BytesBetween(WordWith(value, place, others), '(', '/');
                ASSERT_EQ((marks & HighBitAt(place)) != 0, value >= '(' && value <= '/')
                    << "byte " << value << " at " << place << " among " << others;
                ASSERT_EQ((marks & ~HighBitAt(place)) != 0, others >= '(' && others <= '/')
                    << "byte " << value << " at " << place << " among " << others;
            }
        }
    }
}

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

}  // namespace
}  // namespace evalcalc::bytewords
