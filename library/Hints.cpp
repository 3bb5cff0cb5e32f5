// Advice on a line that failed, for people who bring the spellings of other
// calculators: found by reading the line itself, never by the engine, so an
// answer's code and text stay what they are.

#include <algorithm>
#include <array>
#include <cctype>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace evalcalc {

namespace {

// Spellings of other calculators and languages, and what to write here.
struct Spelling {
    std::string_view name;  // upper case
    std::string_view instead;
};
constexpr std::array<Spelling, 16> kSpellings{{
    {"SQRT", "SQR(x)"},
    {"LN", "LOG(x), the natural logarithm"},
    {"LOG10", "LOG(x)/LOG(10)"},
    {"ASIN", "ARCSIN(x)"},
    {"ACOS", "ARCCOS(x)"},
    {"ATAN", "ATN(x)"},
    {"ARCTAN", "ATN(x)"},
    {"SINH", "HSIN(x)"},
    {"COSH", "HCOS(x)"},
    {"TANH", "HTAN(x)"},
    {"FLOOR", "INT(x)"},
    {"TRUNC", "FIX(x)"},
    {"SIGN", "SGN(x)"},
    {"RAND", "RND(0)"},
    {"RANDOM", "RND(0)"},
    {"POW", "x^y"},
}};

// A byte beyond ASCII counts as a letter: the engine reads Latin-1's
// letters as letters of a name ("ätsch" is one unknown name).
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Characters (not bytes) before at, from 1: a column people can count.
std::size_t ColumnOf(std::string_view text, std::size_t at) {
    std::size_t column = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return column;
}

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    return at;
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

const BuiltinDescription* Described(std::string_view name) {
    for (const BuiltinDescription& row : BuiltinDescriptions()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string CallOf(const BuiltinDescription& name) {
    return name.name + (name.argument == "x" ? "(x)" : "(0)");
}

// "SQRT": a spelling of another calculator; "PI" without its bracket; an
// unknown name and the known ones nearest to it.
std::string NameHint(std::string_view text, std::size_t begin, std::size_t end) {
    const std::string_view written = text.substr(begin, end - begin);
    const std::string name = Upper(written);
    const bool called = SkipSpaces(text, end) < text.size() && text[SkipSpaces(text, end)] == '(';
    if (const BuiltinDescription* known = Described(name)) {
        return called ? std::string()
                      : name + " takes its argument in brackets: write " + CallOf(*known);
    }
    for (const Spelling& spelling : kSpellings) {
        if (spelling.name == name) {
            return "write " + std::string(spelling.instead) + " for " + std::string(written) +
                   (called ? "(" : "");
        }
    }
    std::vector<std::string> nearest;
    for (const std::size_t distance : {1U, 2U}) {
        for (const BuiltinDescription& row : BuiltinDescriptions()) {
            // Fewer changes than the name has letters: "H" is near no name.
            if (nearest.size() < 3 && distance < name.size() &&
                EditDistance(name, row.name) == distance) {
                nearest.push_back(row.name);
            }
        }
    }
    std::string hint = "no built-in name " + std::string(written);
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        hint += (i == 0 ? "; the nearest: " : ", ") + nearest[i];
    }
    return hint;
}

// A token's advice (none: empty text), and where reading goes on.
struct Step {
    Hint hint;
    std::size_t next;
};

// name: letters and digits after them.
Step NameStep(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]))) {
        ++end;
    }
    std::string hint = NameHint(text, at, end);
    return {hint.empty() ? Hint{} : Hint{ColumnOf(text, at), std::move(hint)}, end};
}

// 1e3, 2.5E-4: an exponent as other calculators write it, from the end of
// its number on; none when the letter is not followed by digits.
Hint ExponentHint(std::string_view text, std::size_t at, std::size_t end) {
    if (end >= text.size() || (text[end] != 'e' && text[end] != 'E')) {
        return {};
    }
    const std::size_t digits = end + 1;
    const bool sign = digits < text.size() && (text[digits] == '-' || text[digits] == '+');
    std::size_t last = digits + (sign ? 1 : 0);
    while (last < text.size() && IsDigit(text[last])) {
        ++last;
    }
    if (last == digits + (sign ? 1 : 0)) {
        return {};
    }
    std::string exponent(text.substr(digits, last - digits));
    if (exponent[0] == '+') {
        exponent.erase(0, 1);
    }
    const std::string power = exponent[0] == '-' ? "10^(" + exponent + ")" : "10^" + exponent;
    return {ColumnOf(text, end), "write " + std::string(text.substr(at, end - at)) + "*" + power +
                                     " for " + std::string(text.substr(at, last - at))};
}

// number: digits and separators; ".5" lacks the digit before its separator.
Step NumberStep(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == ',')) {
        ++end;
    }
    const std::string number(text.substr(at, end - at));
    if (!IsDigit(text[at])) {
        return {{ColumnOf(text, at),
                 "a number starts with a digit: write 0" + number + " for " + number},
                end};
    }
    return {ExponentHint(text, at, end), end};
}

// "**" for a power, and a sign right after an operator ("2*-3").
Hint OperatorHint(std::string_view text, std::size_t at) {
    const char c = text[at];
    if (c == '*' && at + 1 < text.size() && text[at + 1] == '*') {
        return {ColumnOf(text, at), "write ^ for a power, not **"};
    }
    const std::size_t next = SkipSpaces(text, at + 1);
    if (next >= text.size() || (text[next] != '-' && text[next] != '+')) {
        return {};
    }
    std::size_t end = next + 1;
    while (end < text.size() &&
           (IsDigit(text[end]) || IsLetter(text[end]) || text[end] == '.' || text[end] == ',')) {
        ++end;
    }
    const std::string operand(text.substr(next, end - next));
    return {ColumnOf(text, next), "a sign after an operator needs brackets: write " +
                                      std::string(1, c) + "(" + operand + ") for " +
                                      std::string(1, c) + operand};
}

bool IsOperator(char c) {
    return c == '*' || c == '/' || c == '^' || c == '+' || c == '-';
}

}  // namespace

// The first spelling the line holds that this language writes otherwise, at
// the column where it starts; else, for unbalanced brackets, the first one
// that stays open or closes nothing.
Hint HintFor(std::string_view text) {
    int depth = 0;
    std::size_t firstOpen = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const bool number =
            IsDigit(c) || ((c == '.' || c == ',') && i + 1 < text.size() && IsDigit(text[i + 1]));
        if (IsLetter(c) || number) {
            Step step = IsLetter(c) ? NameStep(text, i) : NumberStep(text, i);
            if (!step.hint.text.empty()) {
                return step.hint;
            }
            i = step.next;
            continue;
        }
        if (IsOperator(c)) {
            if (Hint hint = OperatorHint(text, i); !hint.text.empty()) {
                return hint;
            }
        } else if (c == '(') {
            firstOpen = depth == 0 ? i : firstOpen;
            ++depth;
        } else if (c == ')') {
            if (depth == 0) {
                return {ColumnOf(text, i), "this ) closes no bracket"};
            }
            --depth;
        }
        ++i;
    }
    if (depth == 0) {
        return {};
    }
    return {ColumnOf(text, firstOpen),
            depth == 1 ? std::string("this ( is never closed")
                       : "this ( and " + std::to_string(depth - 1) + " more are never closed"};
}

}  // namespace evalcalc
