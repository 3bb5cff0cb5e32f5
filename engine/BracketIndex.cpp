#include "engine/BracketIndex.h"

#include <algorithm>
#include <cstring>

namespace evalcalc {

void BracketIndex::Build(std::string_view indexed) {
    text = indexed;
    anyClosing = std::memchr(text.data(), ')', text.size()) != nullptr;
    const std::size_t words = text.size() / 64 + 1;
    openingBits.assign(words, 0);
    openingsBefore.assign(words, 0);
    closingBracket.clear();
    // Exactly one row per "(": growing by doubling would hold the rows
    // one and a half times over while they are copied.
    closingBracket.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '(')));
    // Rows of the "("s still open, innermost last.
    std::vector<std::uint32_t> open;
    std::uint32_t openings = 0;
    // A ")" before the first "(" closes nothing, and every count before it
    // is 0 as assigned: the walk starts there (a flat sum is skipped whole).
    const void* firstOpening = std::memchr(text.data(), '(', text.size());
    const std::size_t start =
        firstOpening != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(firstOpening) - text.data())
            : text.size();
    for (std::size_t i = start; i < text.size(); ++i) {
        if (i % 64 == 0) {
            openingsBefore[i / 64] = openings;
        }
        if (text[i] == '(') {
            openingBits[i / 64] |= std::uint64_t{1} << (i % 64);
            open.push_back(openings++);
            closingBracket.push_back(kUnclosed);
        } else if (text[i] == ')' && !open.empty()) {
            closingBracket[open.back()] = static_cast<std::uint32_t>(i);
            open.pop_back();
        }
    }
}

}  // namespace evalcalc
