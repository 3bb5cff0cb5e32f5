#include "engine/BracketIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace evalcalc {

namespace {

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

int Step(char c) {
    return (c == '(' ? 1 : 0) - (c == ')' ? 1 : 0);
}

// Whether any of the eight characters at text is "(" or ")", which differ
// only in the lowest bit: with it set, a zero byte of the word less ")"s is
// one of them.
bool HasBracket(const char* text) {
    return bytewords::HasByte(bytewords::LoadWord(text) | bytewords::kOnes, ')');
}

// How many "("s can close within kNearest characters at most: as many as
// there are "("s, or ")"s if fewer. Counted eight characters at a time: a
// byte of the word less "("s (or ")"s) is zero at each of them, and each
// zero byte leaves one top bit in the word made of it.
std::size_t MostNearRows(std::string_view text) {
    std::size_t openings = 0;
    std::size_t closings = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        const std::uint64_t word = bytewords::LoadWord(text.data() + at);
        openings += bytewords::CountByte(word, '(');
        closings += bytewords::CountByte(word, ')');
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

// The near "("s while a long text's one pass runs. A block's near "("s are
// all known once the pass is kNearest characters beyond it, kLag blocks on;
// until then they wait in a few blocks' room of their own, and then go to
// the index's rows in order.
class BracketIndex::PendingNearRows {
  public:
    static constexpr std::size_t kLag = (kNearest + kBlock) / kBlock;

    void Open(std::size_t at) { recent.Push(at); }

    void Close(std::size_t at) {
        const std::size_t opening = recent.Pop();
        if (opening != kNoPosition && at - opening <= kNearest) {
            Waiting& near = waiting[opening / kBlock % waiting.size()];
            near.bits |= std::uint64_t{1} << (opening % kBlock);
            near.distance[opening % kBlock] = static_cast<std::uint8_t>(at - opening);
        }
    }

    void Finish(std::size_t block, BracketIndex& index) {
        Waiting& done = waiting[block % waiting.size()];
        index.nearBits[block] = done.bits;
        index.nearBefore[block] = nearCount;
        for (std::uint64_t bits = done.bits; bits != 0; bits &= bits - 1) {
            index.nearDistance.push_back(
                done.distance[static_cast<std::size_t>(std::countr_zero(bits))]);
        }
        nearCount += static_cast<std::uint32_t>(bytewords::CountSetBits(done.bits));
        done.bits = 0;
    }

  private:
    struct Waiting {
        std::uint64_t bits = 0;
        std::array<std::uint8_t, kBlock> distance{};
    };
    std::array<Waiting, 8> waiting{};
    static_assert(kLag < std::tuple_size_v<decltype(waiting)>,
                  "room for every block still waiting");
    std::uint32_t nearCount = 0;
    RecentOpenings recent;
};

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
    IndexBlocks(blocks);
    BuildLevels(blocks);
}

// One pass for the near rows and the blocks' counts together.
inline void BracketIndex::IndexBlocks(std::size_t blocks) {
    constexpr std::size_t kLag = PendingNearRows::kLag;
    PendingNearRows near;
    std::int64_t count = 0;
    std::int64_t lowestOfAll = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        countBefore[block] = count;
        const std::int64_t lowest = ScanBlock(block, count, near);
        lowestInBlock[block] = static_cast<std::int8_t>(lowest - countBefore[block]);
        lowestOfAll = std::min(lowestOfAll, lowest);
        if (block >= kLag) {
            near.Finish(block - kLag, *this);
        }
    }
    for (std::size_t block = blocks > kLag ? blocks - kLag : 0; block < blocks; ++block) {
        near.Finish(block, *this);
    }
    countBefore[blocks] = count;
    // The count first goes below zero at a ")" that finds no "(" open.
    anyUnmatchedClosing = lowestOfAll < 0;
}

// The count is lowest after the block's first character or after a ")",
// the only step down.
inline std::int64_t BracketIndex::ScanBlock(std::size_t block, std::int64_t& count,
                                            PendingNearRows& near) const {
    std::size_t i = block * kBlock;
    const std::size_t end = std::min(text.size(), i + kBlock);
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
                near.Open(i);
            } else if (c == ')') {
                lowest = std::min(lowest, --count);
                near.Close(i);
            }
        }
    }
    return lowest;
}

// The lowest count of each 64 entries of the level below, up to a level of
// at most 64 entries, which the search passes whole.
inline void BracketIndex::BuildLevels(std::size_t blocks) {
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
    if (closingAt.size() < text.size()) {
        closingAt.resize(text.size());
    }
    // Nothing before the first "(" is indexed, and a ")" there closes
    // nothing.
    const void* firstOpening = std::memchr(text.data(), '(', text.size());
    const std::size_t start =
        firstOpening != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(firstOpening) - text.data())
            : text.size();
    anyUnmatchedClosing = std::memchr(text.data(), ')', start) != nullptr;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            closingAt[i] = kUnclosedShort;
            open.push_back(static_cast<std::uint32_t>(i));
        } else if (c == ')') {
            if (open.empty()) {
                anyUnmatchedClosing = true;
            } else {
                closingAt[open.back()] = static_cast<std::uint16_t>(i);
                open.pop_back();
            }
        }
    }
}

}  // namespace evalcalc
