#include "cli/TerminalText.h"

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

}  // namespace evalcalc::cli
