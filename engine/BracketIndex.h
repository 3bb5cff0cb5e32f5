#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ByteWords.h"

namespace evalcalc {

// For each "(" of a text, the index of its ")". Lets every cut of the
// reduction skip a bracket in one step, so that it stays linear in the
// length of the text.
//
// A long line must cost well under a byte of index per character whatever
// its shape: eval-cli holds the line and its prepared copy beside the index
// and aims at three bytes a byte in all, and a row per "(" would be four
// bytes a character on a line of "("s. So a long line keeps a row only for
// a "(" closed within kNearest characters, one byte of distance found by its
// rank (a bit per character marks those "("s, a count per 64 characters says
// how many came before), at most one such "(" in two characters. Every other
// "(" (a far or an unclosed one) is found by the count of brackets: a "("
// closes where the count of "(" less ")" from the start of the text first
// falls back to what it was before the "(". For each block of 64 characters
// the index holds the count before it and the lowest count within it, and
// the lowest of each 64 blocks, of each 64 of those, and so on, so that the
// block where the count falls back is found in a few steps per level.
class BracketIndex {
  public:
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

    // Indexes text, which must outlive the index's use.
    void Build(std::string_view text);

    // The ")" that closes the "(" at index open of piece, a view into the
    // indexed text, searched within the piece only; kNoPosition when it does
    // not close there. A "(" closes at the first place where the count of
    // brackets from it returns to zero, whatever lies before it, so the
    // match found once for the whole text holds for every piece cut from it.
    std::size_t ClosingBracket(std::string_view piece, std::size_t open) const {
        const auto offset = static_cast<std::size_t>(piece.data() - text.data());
        const std::size_t at = offset + open;
        if (direct) {
            const std::uint16_t close = closingAt[at];
            if (close == kUnclosedShort || close >= offset + piece.size()) {
                return kNoPosition;
            }
            return close - offset;
        }
        const std::uint64_t word = nearBits[at / 64];
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        const std::size_t close =
            (word & bit) != 0
                ? at + nearDistance[nearBefore[at / 64] + bytewords::CountSetBits(word & (bit - 1))]
                : FarClosingBracket(at);
        if (close == kNoPosition || close >= offset + piece.size()) {
            return kNoPosition;
        }
        return close - offset;
    }

    // Whether the text holds a ")" that closes no "(". Only such a ")" can
    // be a stray one in any piece the reduction cuts (see Evaluator::Calculate).
    bool AnyUnmatchedClosing() const { return anyUnmatchedClosing; }

  private:
    void BuildDirect();
    void BuildLong();
    // The steps of BuildLong: one pass over the text for the blocks' counts
    // and the near rows, a block at a time, then the levels of lowest counts
    // above the blocks. Forced inline, so that the pass's loops are compiled
    // as one, with the count and the open "("s held in registers across the
    // blocks.
    class PendingNearRows;
    [[gnu::always_inline]] inline void IndexBlocks(std::size_t blocks);
    [[gnu::always_inline]] inline std::int64_t ScanBlock(std::size_t block, std::int64_t& count,
                                                         PendingNearRows& near) const;
    [[gnu::always_inline]] inline void BuildLevels(std::size_t blocks);
    // The ")" of the "(" at index at of the text, by the counts of brackets.
    // Out of line and apart: the reduction's loops hold only the short
    // texts' few instructions and the near rows' look-up.
    [[gnu::cold]] std::size_t FarClosingBracket(std::size_t at) const;
    // The lowest count of brackets within entry index of a level: level 0
    // is the blocks of 64 characters, level k the groups of 64 entries of
    // level k - 1.
    std::int64_t Lowest(std::size_t level, std::size_t index) const {
        return level == 0 ? countBefore[index] + lowestInBlock[index]
                          : lowestAbove[level - 1][index];
    }
    std::size_t LevelSize(std::size_t level) const {
        return level == 0 ? lowestInBlock.size() : lowestAbove[level - 1].size();
    }

    static constexpr std::uint16_t kUnclosedShort = 0xFFFFu;
    // Texts shorter than this (every usual line) keep each "("'s ")" at the
    // "("'s own index, two bytes a character: one load per bracket skipped
    // instead of three dependent ones and a count of bits.
    static constexpr std::size_t kDirectLimit = kUnclosedShort;
    // The farthest ")" whose distance a long text keeps in a byte.
    static constexpr std::size_t kNearest = 0xFF;

    std::string_view text;
    bool anyUnmatchedClosing = false;

    bool direct = false;
    std::vector<std::uint16_t> closingAt;
    // Positions of the "("s still open while a short text is indexed,
    // innermost last; a member so that the short lines of a long input
    // reuse one allocation.
    std::vector<std::uint32_t> open;

    // A long text: the "("s closed within kNearest characters.
    std::vector<std::uint64_t> nearBits;
    std::vector<std::uint32_t> nearBefore;
    std::vector<std::uint8_t> nearDistance;
    // A long text: the count of brackets before each block of 64 characters
    // (and after the last), and the lowest count after any character of the
    // block, less the count before it.
    std::vector<std::int64_t> countBefore;
    std::vector<std::int8_t> lowestInBlock;
    std::vector<std::vector<std::int64_t>> lowestAbove;
};

}  // namespace evalcalc
