#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace evalcalc {

// For each "(" of a text, in order, the index of its ")". Lets every cut of
// the reduction skip a bracket in one step, so that it stays linear in the
// length of the text. A "(" finds its row by its rank: a bit per character
// marks the "("s, and a count per 64 characters says how many came before,
// so that a long line costs a few bits per character, not an index.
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
        const std::uint64_t word = openingBits[at / 64];
        const std::uint64_t before = word & ((std::uint64_t{1} << (at % 64)) - 1);
        const std::uint32_t close = closingBracket[openingsBefore[at / 64] + PopCount(before)];
        if (close == kUnclosed || close >= offset + piece.size()) {
            return kNoPosition;
        }
        return close - offset;
    }

    // Whether the text holds a ")" that closes no "(". Only such a ")" can
    // be a stray one in any piece the reduction cuts (see Evaluator::Calculate).
    bool AnyUnmatchedClosing() const { return anyUnmatchedClosing; }

  private:
    void BuildDirect();

    static constexpr std::uint32_t kUnclosed = 0xFFFFFFFFu;
    static constexpr std::uint16_t kUnclosedShort = 0xFFFFu;
    // Texts shorter than this (every usual line) keep each "("'s ")" at the
    // "("'s own index, two bytes a character: one load per bracket skipped
    // instead of three dependent ones and a count of bits.
    static constexpr std::size_t kDirectLimit = kUnclosedShort;

    // A count of set bits by the word-parallel sum: without a population-count
    // instruction in the target's baseline, std::popcount becomes a call into
    // the compiler's run-time library on every bracket.
    static std::size_t PopCount(std::uint64_t bits) {
        bits = bits - ((bits >> 1) & 0x5555555555555555u);
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
    }

    std::string_view text;
    std::vector<std::uint32_t> closingBracket;
    std::vector<std::uint64_t> openingBits;
    std::vector<std::uint32_t> openingsBefore;
    bool direct = false;
    std::vector<std::uint16_t> closingAt;
    // Rows of the "("s still open, innermost last; a member so that the
    // short lines of a long input reuse one allocation.
    std::vector<std::uint32_t> open;
    bool anyUnmatchedClosing = false;
};

}  // namespace evalcalc
