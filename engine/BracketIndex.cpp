#include "engine/BracketIndex.h"

#include <algorithm>
#include <cstring>

namespace evalcalc {

void BracketIndex::Build(std::string_view indexed) {
    text = indexed;
    open.clear();
    direct = text.size() < kDirectLimit;
    if (direct) {
        BuildDirect();
        return;
    }
    const std::size_t words = text.size() / 64 + 1;
    openingBits.assign(words, 0);
    openingsBefore.assign(words, 0);
    closingBracket.clear();
    // A ")" before the first "(" closes nothing, and every count before it
    // is 0 as assigned: the walk starts there (a flat sum is skipped whole).
    const void* firstOpening = std::memchr(text.data(), '(', text.size());
    const std::size_t start =
        firstOpening != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(firstOpening) - text.data())
            : text.size();
    anyUnmatchedClosing = std::memchr(text.data(), ')', start) != nullptr;
    if (start == text.size()) {
        return;
    }
    // Exactly one row per "(" of a long text: growing by doubling would hold
    // the rows one and a half times over while they are copied. A short
    // text gets a row per character once, kept for the lines after it, and
    // so is not counted at every line.
    constexpr std::size_t kShortText = 4096;
    const std::size_t mostOpenings = text.size() - start;
    if (closingBracket.capacity() < mostOpenings) {
        closingBracket.reserve(
            mostOpenings <= kShortText
                ? kShortText
                : static_cast<std::size_t>(std::count(text.begin() + start, text.end(), '(')));
    }
    std::uint32_t openings = 0;
    // Word by word, so that the count before each word is set once, not
    // tested for at every character.
    for (std::size_t word = start / 64; word < words; ++word) {
        openingsBefore[word] = openings;
        std::uint64_t bits = 0;
        const std::size_t end = std::min(text.size(), word * 64 + 64);
        for (std::size_t i = std::max(start, word * 64); i < end; ++i) {
            const char c = text[i];
            if (c == '(') {
                bits |= std::uint64_t{1} << (i % 64);
                open.push_back(openings++);
                closingBracket.push_back(kUnclosed);
            } else if (c == ')') {
                if (open.empty()) {
                    anyUnmatchedClosing = true;
                } else {
                    closingBracket[open.back()] = static_cast<std::uint32_t>(i);
                    open.pop_back();
                }
            }
        }
        openingBits[word] = bits;
    }
}

// Only the entries at a "(" are ever read, so the rest are left as they are.
void BracketIndex::BuildDirect() {
    if (closingAt.size() < text.size()) {
        closingAt.resize(text.size());
    }
    // As in Build: nothing before the first "(" is indexed, and a ")" there
    // closes nothing.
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
