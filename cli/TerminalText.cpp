#include "cli/TerminalText.h"

#include <algorithm>

namespace evalcalc::cli {

bool CharacterDecoder::Feed(char byte, wchar_t& character) {
    pending[count++] = byte;
    for (;;) {
        // The encodings of terminals are stateless: each character is
        // decoded from a fresh state.
        std::mbstate_t state{};
        const std::size_t length = std::mbrtowc(&character, pending, count, &state);
        if (length == static_cast<std::size_t>(-2)) {
            if (count < sizeof pending) {
                return false;
            }
            invalid = true;
            count = 0;
            return false;
        }
        if (length != static_cast<std::size_t>(-1)) {
            count = 0;
            return true;
        }
        invalid = true;
        // The last byte may begin the next character.
        if (count == 1) {
            count = 0;
            return false;
        }
        pending[0] = pending[count - 1];
        count = 1;
    }
}

void CharacterDecoder::EndOfInput() {
    if (count > 0) {
        invalid = true;
        count = 0;
    }
}

bool IsWholeCharacters(std::string_view line) {
    // The encodings of locales extend ASCII: up to the first byte beyond it
    // every byte is a character of its own, and the decoder is not needed
    // for a long line of digits.
    const auto first = std::find_if(line.begin(), line.end(), [](char byte) {
        return static_cast<unsigned char>(byte) >= 0x80;
    });
    CharacterDecoder decoder;
    wchar_t character = L'\0';
    for (auto byte = first; byte != line.end(); ++byte) {
        decoder.Feed(*byte, character);
    }
    decoder.EndOfInput();
    return !decoder.SawInvalidBytes();
}

std::string InColumns(const std::vector<std::string>& items, std::size_t width) {
    if (items.empty()) {
        return {};
    }
    std::size_t longest = 0;
    for (const std::string& item : items) {
        longest = std::max(longest, item.size());
    }
    // Two spaces between columns; the last column needs none behind it.
    const std::size_t columnWidth = longest + 2;
    const std::size_t fitting = std::max<std::size_t>(1, (width + 1) / columnWidth);
    const std::size_t rows = (items.size() + fitting - 1) / fitting;
    const std::size_t columns = (items.size() + rows - 1) / rows;
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t index = column * rows + row;
            if (index >= items.size()) {
                break;
            }
            line.resize(column * columnWidth, ' ');
            line += items[index];
        }
        text += line + '\n';
    }
    return text;
}

}  // namespace evalcalc::cli
