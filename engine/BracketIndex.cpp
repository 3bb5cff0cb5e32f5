#include "engine/BracketIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "engine/ByteWords.h"

namespace evalcalc {

namespace {

using bytewords::BytesBetween;
using bytewords::HasByteBelow;
using bytewords::kHighBits;
using bytewords::kOnes;

constexpr std::size_t kBlock = 64;
constexpr std::size_t kNoPosition = BracketIndex::kNoPosition;

// The "("s still open, innermost last, as far as any of them can still be
// closed within kNearest characters: one below the latest 256 is at least
// 256 characters back, so the stack of a long text needs no more room than
// this whatever its depth.
class RecentOpenings {
  public:
    void Push(std::size_t position) {
        positions[top++] = position;
        held = std::min<std::size_t>(held + 1, positions.size());
    }
    // The innermost "(" still open, or kNoPosition when it (if any) was
    // pushed out of the room.
    std::size_t Pop() {
        if (held == 0) {
            return kNoPosition;
        }
        --held;
        return positions[--top];
    }

  private:
    std::array<std::size_t, 256> positions{};
    std::uint8_t top = 0;  // wraps with the room
    std::size_t held = 0;
};

// "(", ")", "*", "+", "-" and "/": the characters from "(" to "/" but the
// comma and the point.
constexpr bool IsStop(char c) {
    return c >= '(' && c <= '/' && c != ',' && c != '.';
}

// Bit k set where the k-th of the eight characters at text is a stop. The
// comma and the point, the only others from "(" to "/", become 0x2E when
// 0x02 is set in them, and nothing else there does. The top bits of the
// bytes are gathered by one product: byte k's bit lands on bit 56 + k, and
// no two of the other partial products meet or carry.
std::uint8_t StopBitsOfEight(const char* text) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    if ((word & kHighBits) != 0) {
        unsigned bits = 0;
        for (unsigned k = 0; k < 8; ++k) {
            bits |= (IsStop(text[k]) ? 1u : 0u) << k;
        }
        return static_cast<std::uint8_t>(bits);
    }
    const std::uint64_t stops =
        BytesBetween(word, '(', '/') & ~BytesBetween(word | (kOnes * 0x02), '.', '.');
    return static_cast<std::uint8_t>(((stops >> 7) * 0x0102040810204080u) >> 56);
}

// What a sign of operation inside a bracket tells of it
// (BracketIndex::CutsInside).
constexpr std::array<std::uint8_t, 256> kCutOf = [] {
    std::array<std::uint8_t, 256> table{};
    table['+'] = table['-'] = BracketIndex::kSumCut;
    table['*'] = table['/'] = BracketIndex::kProductCut;
    return table;
}();

int Step(char c) {
    return (c == '(' ? 1 : 0) - (c == ')' ? 1 : 0);
}

// Whether any of the eight characters at text is "(" or ")", which differ
// only in the lowest bit: with it set, a zero byte of the word less ")"s is
// one of them.
bool HasBracket(const char* text) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    const std::uint64_t other = (word | kOnes) ^ (kOnes * ')');
    return ((other - kOnes) & ~other & (kOnes * 0x80)) != 0;
}

// How many "("s can close within kNearest characters at most: as many as
// there are "("s, or ")"s if fewer. Counted eight characters at a time: a
// byte of the word less "("s (or ")"s) is zero at each of them, and each
// zero byte leaves one top bit in the word made of it.
std::size_t MostNearRows(std::string_view text) {
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Fu;
    const auto zeroBytes = [](std::uint64_t word) {
        const std::uint64_t tops = ~(((word & kLow) + kLow) | word | kLow);
        return static_cast<std::size_t>(((tops >> 7) * kOnes) >> 56);
    };
    std::size_t openings = 0;
    std::size_t closings = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        openings += zeroBytes(word ^ (kOnes * '('));
        closings += zeroBytes(word ^ (kOnes * ')'));
    }
    for (; at < text.size(); ++at) {
        openings += text[at] == '(' ? 1 : 0;
        closings += text[at] == ')' ? 1 : 0;
    }
    return std::min(openings, closings);
}

}  // namespace

void BracketIndex::Build(std::string_view indexed) {
    text = indexed;
    direct = text.size() < kDirectLimit;
    if (direct) {
        BuildDirect();
        return;
    }
    // A flat sum has nothing to index; only a ")" in it needs telling.
    if (std::memchr(text.data(), '(', text.size()) == nullptr) {
        anyUnmatchedClosing = std::memchr(text.data(), ')', text.size()) != nullptr;
        return;
    }
    BuildLong();
}

void BracketIndex::BuildLong() {
    static_assert(kNearest < 256, "a near distance fits a byte");
    const std::size_t blocks = (text.size() + kBlock - 1) / kBlock;
    nearBits.resize(blocks);
    nearBefore.resize(blocks);
    countBefore.resize(blocks + 1);
    lowestInBlock.resize(blocks);
    // Room for every row there can be (a near "(" needs a ")" of its own),
    // of which only the rows written are ever touched.
    nearDistance.clear();
    nearDistance.reserve(MostNearRows(text));
    // One pass. A block's near "("s are all known once the pass is kNearest
    // characters beyond it, kLag blocks on; until then they wait in a few
    // blocks' room of their own, and then go to the rows in order.
    constexpr std::size_t kLag = (kNearest + kBlock) / kBlock;
    struct Waiting {
        std::uint64_t bits = 0;
        std::array<std::uint8_t, kBlock> distance{};
    };
    std::array<Waiting, 8> waiting{};
    static_assert(kLag < waiting.size(), "room for every block still waiting");
    std::uint32_t nearCount = 0;
    const auto finish = [&](std::size_t block) {
        Waiting& done = waiting[block % waiting.size()];
        nearBits[block] = done.bits;
        nearBefore[block] = nearCount;
        for (std::uint64_t bits = done.bits; bits != 0; bits &= bits - 1) {
            nearDistance.push_back(done.distance[static_cast<std::size_t>(std::countr_zero(bits))]);
        }
        nearCount += static_cast<std::uint32_t>(PopCount(done.bits));
        done.bits = 0;
    };
    std::int64_t count = 0;
    std::int64_t lowestOfAll = 0;
    RecentOpenings recent;
    for (std::size_t block = 0; block < blocks; ++block) {
        countBefore[block] = count;
        std::size_t i = block * kBlock;
        const std::size_t end = std::min(text.size(), i + kBlock);
        // The count is lowest after the block's first character or after a
        // ")", the only step down.
        std::int64_t lowest = count + Step(text[i]);
        while (i < end) {
            // Eight characters without a bracket leave the count as it is.
            if (i + 8 <= end && !HasBracket(text.data() + i)) {
                i += 8;
                continue;
            }
            for (const std::size_t stop = std::min(end, i + 8); i < stop; ++i) {
                const char c = text[i];
                if (c == '(') {
                    ++count;
                    recent.Push(i);
                } else if (c == ')') {
                    lowest = std::min(lowest, --count);
                    const std::size_t opening = recent.Pop();
                    if (opening != kNoPosition && i - opening <= kNearest) {
                        Waiting& near = waiting[opening / kBlock % waiting.size()];
                        near.bits |= std::uint64_t{1} << (opening % kBlock);
                        near.distance[opening % kBlock] = static_cast<std::uint8_t>(i - opening);
                    }
                }
            }
        }
        lowestInBlock[block] = static_cast<std::int8_t>(lowest - countBefore[block]);
        lowestOfAll = std::min(lowestOfAll, lowest);
        if (block >= kLag) {
            finish(block - kLag);
        }
    }
    for (std::size_t block = blocks > kLag ? blocks - kLag : 0; block < blocks; ++block) {
        finish(block);
    }
    countBefore[blocks] = count;
    // The count first goes below zero at a ")" that finds no "(" open.
    anyUnmatchedClosing = lowestOfAll < 0;

    // The lowest count of each 64 entries of the level below, up to a level
    // of at most 64 entries, which the search passes whole.
    std::size_t levels = 0;
    for (std::size_t below = blocks; below > kBlock; below = (below + kBlock - 1) / kBlock) {
        ++levels;
    }
    lowestAbove.resize(levels);
    for (std::size_t level = 1; level <= levels; ++level) {
        const std::size_t below = LevelSize(level - 1);
        std::vector<std::int64_t>& lowest = lowestAbove[level - 1];
        lowest.assign((below + kBlock - 1) / kBlock, std::numeric_limits<std::int64_t>::max());
        for (std::size_t index = 0; index < below; ++index) {
            lowest[index / kBlock] = std::min(lowest[index / kBlock], Lowest(level - 1, index));
        }
    }
}

// The ")" is where the count first comes back to what it was before the
// "(": first in the "("'s own block, then in the first later block whose
// lowest count reaches that, found by going up the levels while none of the
// rest of a group does and down again into the group that does.
std::size_t BracketIndex::FarClosingBracket(std::size_t at) const {
    const std::size_t block = at / kBlock;
    const std::size_t blockEnd = std::min(text.size(), block * kBlock + kBlock);
    std::int64_t open = 1;
    for (std::size_t i = at + 1; i < blockEnd; ++i) {
        open += Step(text[i]);
        if (open == 0) {
            return i;
        }
    }
    const std::int64_t target = countBefore[block + 1] - open;
    std::size_t index = block + 1;
    std::size_t level = 0;
    for (;;) {
        const std::size_t size = LevelSize(level);
        const std::size_t groupEnd = std::min(size, (index | (kBlock - 1)) + 1);
        while (index < groupEnd && Lowest(level, index) > target) {
            ++index;
        }
        if (index < groupEnd) {
            break;
        }
        // The top level has at most 64 entries: its one group was passed.
        if (index >= size) {
            return kNoPosition;
        }
        index /= kBlock;
        ++level;
    }
    while (level > 0) {
        --level;
        index *= kBlock;
        while (Lowest(level, index) > target) {
            ++index;
        }
    }
    // Every block before this one ended above the target, so the count
    // comes down to it one step at a time within this block.
    std::int64_t count = countBefore[index];
    const std::size_t end = std::min(text.size(), index * kBlock + kBlock);
    for (std::size_t i = index * kBlock; i < end; ++i) {
        count += Step(text[i]);
        if (count <= target) {
            return i;
        }
    }
    return kNoPosition;
}

// Only the entries at a "(" are ever read, so the rest are left as they are.
void BracketIndex::BuildDirect() {
    open.clear();
    anyUnmatchedClosing = false;
    if (closingAt.size() < text.size()) {
        closingAt.resize(text.size());
        cutsAt.resize(text.size());
    }
    std::uint8_t outside = 0;
    std::uint8_t* innermostCuts = &outside;
    std::size_t innermost = 0;
    const std::size_t words = text.size() / kBlock + 1;
    if (stopBits.size() < words) {
        stopBits.resize(words);
    }
    for (std::size_t word = 0; word < words; ++word) {
        const std::size_t begin = word * kBlock;
        const std::size_t end = std::min(text.size(), begin + kBlock);
        std::uint64_t bits = 0;
        std::size_t i = begin;
        for (; i + 8 <= end; i += 8) {
            bits |= std::uint64_t{StopBitsOfEight(text.data() + i)} << (i - begin);
        }
        for (; i < end; ++i) {
            bits |= std::uint64_t{IsStop(text[i]) ? 1u : 0u} << (i - begin);
        }
        stopBits[word] = bits;
        // The brackets are among the stops, and the signs of operation
        // mark the bracket they lie in (outside every bracket, a byte that
        // nothing reads): without a branch, which the mix of signs and
        // brackets would mispredict.
        for (; bits != 0; bits &= bits - 1) {
            const std::size_t at = begin + static_cast<std::size_t>(std::countr_zero(bits));
            const char c = text[at];
            if (c > ')') {
                const std::uint8_t cut = kCutOf[static_cast<unsigned char>(c)];
                *innermostCuts |= at > innermost + 1 ? cut : cut & kProductCut;
                continue;
            }
            if (c == '(') {
                closingAt[at] = kUnclosedShort;
                cutsAt[at] = 0;
                open.push_back(static_cast<std::uint32_t>(at));
            } else if (open.empty()) {
                anyUnmatchedClosing = true;
            } else {
                closingAt[open.back()] = static_cast<std::uint16_t>(at);
                open.pop_back();
            }
            innermost = open.empty() ? 0 : open.back();
            innermostCuts = open.empty() ? &outside : &cutsAt[innermost];
        }
    }
    for (const std::uint32_t unclosed : open) {
        cutsAt[unclosed] = kAnyCut;
    }
}

std::size_t BracketIndex::ScannedNextStop(std::string_view piece, std::size_t from) {
    std::size_t i = from;
    while (i < piece.size()) {
        // Long runs of digits and names are passed eight characters at a
        // time: every stop lies below "0" in ASCII ("(" to "/"). Only after
        // eight characters one by one, so that short pieces pay nothing for
        // it.
        for (const std::size_t end = std::min(piece.size(), i + 8); i < end; ++i) {
            if (IsStop(piece[i])) {
                return i;
            }
        }
        for (; i + 8 <= piece.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, piece.data() + i, sizeof word);
            if (HasByteBelow(word, '0')) {
                break;
            }
        }
    }
    return kNoPosition;
}

}  // namespace evalcalc
