#pragma once

#include <climits>
#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace evalcalc::cli {

// Turns bytes typed at the prompt into the characters the line editor
// works with, one at a time in the encoding of LC_CTYPE, as libedit's own
// reading does, except that a byte that is not part of a character is
// noted instead of dropped unseen: the line it was typed in is then not the
// text the bytes were, and is refused rather than evaluated.
class CharacterDecoder {
  public:
    // Takes one byte; true when it completed a character (then in
    // character).
    bool Feed(char byte, wchar_t& character);
    // Bytes of a character cut short by the end of the input.
    void EndOfInput();
    bool SawInvalidBytes() const { return invalid; }
    void ForgetInvalidBytes() { invalid = false; }

  private:
    char pending[MB_LEN_MAX] = {};
    std::size_t count = 0;
    bool invalid = false;
};

// Whether a line read without the editor holds only whole characters as the
// decoder reads them (its line end, a character on its own, left out), so
// that the editor would have held the same bytes.
bool IsWholeCharacters(std::string_view line);

// Items laid out as a shell lists its completions: in as many columns as
// fit into width characters, filled top to bottom, then left to right; one
// item a line when even two columns do not fit. Every line ends in "\n" and
// holds fewer than width characters, so that a terminal never wraps it.
// The items are ASCII (one character a byte).
std::string InColumns(const std::vector<std::string>& items, std::size_t width);

}  // namespace evalcalc::cli
