#include "engine/Evaluator.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/Builtins.h"
#include "engine/ByteWords.h"
#include "runtime/GuardedArithmetic.h"
#include "runtime/Maths.h"
#include "runtime/NumberFormat.h"
#include "runtime/NumberText.h"

namespace evalcalc {

namespace {

struct ErrorTextRow {
    std::uint8_t code;
    std::string_view text;
};

constexpr std::array<ErrorTextRow, 4> kErrorTexts{{
    {errDecimalSeparator, "Error: Wrong decimal separator placement!"},
    {errSyntax, "Error: Wrong syntax!"},
    {errSignOrBracket, "Error: Wrong sign or bracket placement!"},
    {errBracket, "Error: Wrong bracket placement!"},
}};

// Upper case in the 8-bit (Latin-1) code page: a to z, and the accented
// lower-case letters à to þ except the division sign.
constexpr char UpperCase(char c) {
    const auto code = static_cast<unsigned char>(c);
    if ((code >= 'a' && code <= 'z') || (code >= 0xE0 && code <= 0xFE && code != 0xF7)) {
        return static_cast<char>(code - 0x20);
    }
    return c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

using bytewords::BytesBetween;

// What NextCut stops at: the separators of a sum, of a product, and the
// brackets, one bit each.
constexpr std::uint8_t kSumKind = 1;
constexpr std::uint8_t kProductKind = 2;
constexpr std::uint8_t kBracketKind = 4;
constexpr std::array<std::uint8_t, 256> kCharacterKind = [] {
    std::array<std::uint8_t, 256> table{};
    table['+'] = table['-'] = kSumKind;
    table['*'] = table['/'] = kProductKind;
    table['('] = table[')'] = kBracketKind;
    return table;
}();

}  // namespace

std::string_view ErrorTextFor(std::uint8_t code) {
    for (const auto& row : kErrorTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return {};
}

std::string ShownOutcome(std::uint8_t code, double value, std::string_view decimalSeparator) {
    if (code != errNone) {
        return std::string(ErrorTextFor(code));
    }
    return FormatDouble(value, decimalSeparator);
}

Evaluator::Evaluator(EvaluationContext& context) : context(context) {}

double Evaluator::Evaluate(std::string_view text) {
    // Prepared into the text of the line before, whose room a line no
    // longer than it reuses without an allocation.
    PrepareInto(text, expression);
    return Calculate();
}

std::string Evaluator::Prepare(std::string_view text) {
    std::string prepared;
    PrepareInto(text, prepared);
    return prepared;
}

// prepared = typed line without " ", upper-cased, with "." as "," ;
// In one pass and one copy, so that a long line is not held three times
// over.
void Evaluator::PrepareInto(std::string_view text, std::string& prepared) {
    // Each character's prepared form, looked up instead of tested.
    static constexpr std::array<char, 256> kPrepared = [] {
        std::array<char, 256> table{};
        for (int code = 0; code < 256; ++code) {
            const auto c = static_cast<char>(code);
            table[static_cast<std::size_t>(code)] = c == '.' ? ',' : UpperCase(c);
        }
        return table;
    }();
    // A short line is prepared in one pass, every character written and the
    // end moved past it unless it is a space, and cut to length after; a
    // long one is counted first, so that its spaces are never held.
    constexpr std::size_t kShortLine = 64 * 1024;
    prepared.resize(text.size() <= kShortLine
                        ? text.size()
                        : text.size() - std::count(text.begin(), text.end(), ' '));
    char* out = prepared.data();
    if (text.size() <= kShortLine) {
        // Eight characters at a time while they are ASCII without a space:
        // lower-case letters lose 0x20 and points become commas (0x2E to
        // 0x2C) in one word. The output never runs ahead of the input, so a
        // whole word always fits.
        const char* in = text.data();
        const char* const end = in + text.size();
        for (; end - in >= 8; in += 8) {
            std::uint64_t word = bytewords::LoadWord(in);
            if (!bytewords::AllAscii(word) || BytesBetween(word, ' ', ' ') != 0) {
                for (const char* c = in; c < in + 8; ++c) {
                    *out = kPrepared[static_cast<unsigned char>(*c)];
                    out += *c != ' ' ? 1 : 0;
                }
                continue;
            }
            word -= BytesBetween(word, 'a', 'z') >> 2;
            word ^= BytesBetween(word, '.', '.') >> 6;
            bytewords::StoreWord(out, word);
            out += 8;
        }
        for (; in < end; ++in) {
            *out = kPrepared[static_cast<unsigned char>(*in)];
            out += *in != ' ' ? 1 : 0;
        }
        prepared.resize(static_cast<std::size_t>(out - prepared.data()));
        return;
    }
    for (const char c : text) {
        if (c != ' ') {
            *out++ = kPrepared[static_cast<unsigned char>(c)];
        }
    }
}

std::string Evaluator::RemoveSpaces(std::string_view text) {
    return ReplaceAll(text, " ", "");
}

// One pass from left to right. Rescanning from the start after each
// replacement gives the same text for every replacement the engine makes
// (none can form the search text again), but would be quadratic.
std::string Evaluator::ReplaceAll(std::string_view text, std::string_view search,
                                  std::string_view replacement) {
    if (search.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(search); at != std::string_view::npos;
         at = text.find(search, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + search.size();
    }
    result.append(text.substr(from));
    return result;
}

// expression = sum ;
double Evaluator::Calculate() {
    errorCode = errNone;
    nesting = 0;
    brackets.Build(expression);
    // Code 8 for a ")" that no cut may pass, found once for the whole text
    // instead of by a second scan of every sum and product. Only the
    // outermost sum can hold such a ")": one that closes a "(" lies in the
    // same bracket as it, and every other text reduced is the inside of a
    // bracket that closes, or a piece of a text without a stray ")", cut
    // outside brackets, whose every ")" closes a "(" inside the piece. As
    // the scan did before the first piece, the code is set before anything
    // runs; with it set every piece reduces to 0 without another code.
    if (brackets.AnyUnmatchedClosing()) {
        errorCode = errBracket;
    }
    // The outermost sum has no guard: an overflow of its additions leaves
    // here as a fault, and value keeps the previous evaluation's number.
    const double result = EvaluateSum(expression);
    value = result;
    return result;
}

// sum = first-term , { ( "+" | "-" ) , term } ; term = power , { ( "*" | "/" ) , power } ;
// Hands reduce each piece of text, cut at the separators outside brackets,
// in order (NextPiece), with what the search saw in it; the whole text when
// it holds no cut.
template <bool Sum, typename Reduce>
void Evaluator::ForEachPiece(std::string_view text, bool mayCut, Reduce&& reduce) {
    if (!mayCut) {
        reduce(text, std::uint8_t{0});
        return;
    }
    std::string_view rest = text;
    std::string_view piece;
    std::uint8_t pieceCuts = 0;
    bool more = true;
    while (more) {
        more = NextPiece<Sum>(rest, piece, pieceCuts);
        reduce(piece, pieceCuts);
    }
}

// sum = first-term , { ( "+" | "-" ) , term } ;
double Evaluator::EvaluateSum(std::string_view text) {
    double total = 0;
    ForEachPiece<true>(text, true, [&](std::string_view piece, std::uint8_t pieceCuts) {
        double term = 0;
        if ((pieceCuts & kAnyStop) != 0 || !ReadNumberTerm(piece, term)) {
            term = EvaluateProduct(piece, pieceCuts);
        }
        total = GuardedAdd(total, term);
    });
    return total;
}

// term = number ; with the sign in front of it: a term read without being cut.
// Many terms of a sum are numbers alone ("+1,5"); each would otherwise be cut
// again at "*" and "/" and passed through a factor and an operand. Only the
// shape that the general path reads without a code qualifies: an optional
// sign, at least one digit, and at most one "," followed by digits only.
// Its value is what EvaluateProduct gives such a term: nothing once a code
// is set, else the number, negated by a "-" (the product would add it to 0,
// which only turns -0 into 0; the sum's own addition does that as well).
// The shape is tested and the digits found in the same pass; false leaves
// value alone.
bool Evaluator::ReadNumberTerm(std::string_view term, double& value) {
    // A term that ends in a ")" (a bracket or a call) is refused in one test.
    if (term.empty() || (!IsDigit(term.back()) && term.back() != ',')) {
        return false;
    }
    const bool negative = term.front() == '-';
    std::size_t i = negative || term.front() == '+' ? 1 : 0;
    const std::size_t integerStart = i;
    while (i < term.size() && IsDigit(term[i])) {
        ++i;
    }
    if (i == integerStart) {
        return false;
    }
    const std::string_view integerDigits = term.substr(integerStart, i - integerStart);
    std::string_view fractionDigits;
    if (i < term.size()) {
        if (term[i] != ',') {
            return false;
        }
        fractionDigits = term.substr(i + 1);
        for (const char c : fractionDigits) {
            if (!IsDigit(c)) {
                return false;
            }
        }
    }
    if (errorCode != errNone) {
        value = 0;
        return true;
    }
    const double number = DigitsValue(integerDigits, fractionDigits);
    value = negative ? -number : number;
    return true;
}

// ( "+" | "-" ) , term  or  ( "*" | "/" ) , power : the next piece of a sum or a term.
// The pieces are cut one at a time as the reduction reaches them, never
// gathered: a flat sum of a million terms would otherwise hold a million
// views at once. The only code a cut can set, 8 for a ")" with no "(", is
// set by Calculate before the first piece runs, as if every cut had been
// made first: in 10^400+2) the power is never reduced and reports nothing.
template <bool Sum>
bool Evaluator::NextPiece(std::string_view& rest, std::string_view& piece,
                          std::uint8_t& pieceCuts) {
    const std::size_t cut = NextCut<Sum>(rest, pieceCuts);
    if (cut == kNoPosition) {
        piece = rest;
        rest = rest.substr(rest.size());
        return false;
    }
    piece = rest.substr(0, cut);
    rest.remove_prefix(cut);
    return true;
}

// sum and term: the next "+" or "-" (or "*" or "/") outside any "(" , sum , ")".
// Index of the next separator outside brackets, or kNoPosition. A separator
// at index 0 is never a cut: it is a leading sign, or the separator that the
// previous cut left in front. A ")" with no "(" before it is code 8. A "("
// that does not close keeps every later character inside it, so nothing
// after it can be a cut.
template <bool Sum>
std::size_t Evaluator::NextCut(std::string_view text, std::uint8_t& seen) {
    // Most characters are neither a separator nor a bracket: one look-up in
    // a table of character kinds passes them, instead of four comparisons.
    // A sum's search also stops at the first of a product's separators, to
    // tell the term it cuts that it holds one.
    constexpr std::uint8_t own = Sum ? kSumKind : kProductKind;
    std::uint8_t observed = Sum ? kProductKind : 0;
    std::uint8_t stops = own | observed | kBracketKind;
    seen = 0;
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Long runs of digits and names are passed eight characters at a
        // time: every separator and bracket lies below "0" in ASCII ("(" to
        // "/"). Only after eight characters one by one, so that the many
        // short pieces ("+1,5") pay nothing for it.
        for (const std::size_t end = std::min(size, i + 8); i < end; ++i) {
            const std::uint8_t kind = kCharacterKind[static_cast<unsigned char>(text[i])] & stops;
            if (kind == 0) {
                continue;
            }
            if ((kind & own) != 0) {
                if (i > 0) {
                    return i;
                }
            } else if ((kind & observed) != 0) {
                seen |= kProductCut | kAnyStop;
                stops &= ~observed;
                observed = 0;
            } else if (text[i] == '(') {
                seen |= kAnyStop;
                const std::size_t close = ClosingBracket(text, i);
                if (close == kNoPosition) {
                    return kNoPosition;
                }
                i = close;
            } else {
                errorCode = errBracket;
                return kNoPosition;
            }
        }
        for (; i + 8 <= size; i += 8) {
            if (bytewords::HasByteBelow(bytewords::LoadWord(text.data() + i), '0')) {
                break;
            }
        }
    }
    return kNoPosition;
}

// first-term = [ "+" | "-" | "*" | "/" ] , term ; term = power , { ( "*" | "/" ) , power } ;
double Evaluator::EvaluateProduct(std::string_view term, std::uint8_t cuts) {
    if (errorCode != errNone) {
        return 0;
    }
    try {
        double result = 0;
        char productOperator = kNoOperator;
        const bool mayCut = (cuts & kProductCut) != 0;
        ForEachPiece<false>(term, mayCut, [&](std::string_view piece, std::uint8_t) {
            const double factorValue = EvaluateFactor(piece, productOperator);
            switch (productOperator) {
                case '+':
                    result = GuardedAdd(result, factorValue);
                    break;
                case '*':
                    result = GuardedMultiply(result, factorValue);
                    break;
                case '/':
                    result = GuardedDivide(result, factorValue);
                    break;
                default:
                    break;
            }
        });
        return result;
    } catch (const FloatingPointFault&) {
        errorCode = errFault;
        return 0;
    }
}

// power = operand , [ "^" , operand ] ; with the sign or operator in front of it.
// A factor: an optional leading "-" (applied after the power) or operator,
// an operand, and optionally one "^" with a second operand. The character
// after the first operand is removed and the second operand read before the
// character is looked at: in 2*3X/4 the factor 3X reads 3, takes "X" as that
// character, reads an empty operand (code 2) and then sets code 4 because
// "X" is not "^".
double Evaluator::EvaluateFactor(std::string_view factor, char& productOperator) {
    if (errorCode != errNone) {
        return 0;
    }
    try {
        productOperator = '+';
        std::string_view remaining = factor;
        bool negative = false;
        if (!remaining.empty()) {
            const char first = remaining.front();
            if (first == '-') {
                negative = true;
                remaining.remove_prefix(1);
            } else if (first == '+' || first == '*' || first == '/') {
                productOperator = first;
                remaining.remove_prefix(1);
            }
        }
        const double base = ReadOperand(remaining);
        double magnitude = base;
        if (!remaining.empty()) {
            const char powerSign = remaining.front();
            remaining.remove_prefix(1);
            const double exponent = ReadOperand(remaining);
            if (powerSign == '^') {
                magnitude = Power(base, exponent, context.build, context.reports);
            } else {
                errorCode = errSignOrBracket;
                magnitude = 0;
            }
        }
        if (!remaining.empty()) {
            errorCode = errSyntax;
        }
        return negative ? -magnitude : magnitude;
    } catch (const FloatingPointFault&) {
        errorCode = errFault;
        return 0;
    }
}

// operand = "(" , sum , ")" | number | name , "(" , sum , ")" ;
// An operand never carries a sign of its own: a "-" here falls through to
// the function-call branch, which finds no name and fails.
double Evaluator::ReadOperand(std::string_view& remaining) {
    if (!remaining.empty() && remaining.front() == '(') {
        return EvaluateNested(ExtractBracket(remaining));
    }
    if (!remaining.empty() && IsDigit(remaining.front())) {
        return ReadNumber(remaining);
    }
    std::string_view name;
    std::string_view argument;
    SplitFunctionCall(remaining, name, argument);
    return CallFunction(name, argument);
}

// "(" , sum , ")" : the sum inside, at most kMaxNesting deep.
// A bracket's content or a call's argument, one level deeper.
double Evaluator::EvaluateNested(std::string_view text) {
    if (nesting >= kMaxNesting) {
        errorCode = errSyntax;
        return 0;
    }
    ++nesting;
    struct Leave {
        int& nesting;
        ~Leave() { --nesting; }
    } leave{nesting};
    return EvaluateSum(text);
}

// number = digit , { digit } , [ "," , { digit } ] ;
// Digits, and at most one "," with digits after it; a second "," right
// after them is code 1. The digits are read where they lie, once.
double Evaluator::ReadNumber(std::string_view& remaining) {
    const auto digitsFrom = [&remaining](std::size_t start) {
        std::size_t end = start;
        while (end < remaining.size() && IsDigit(remaining[end])) {
            ++end;
        }
        return end;
    };
    const std::size_t integerEnd = digitsFrom(0);
    const std::string_view integerDigits = remaining.substr(0, integerEnd);
    std::string_view fractionDigits;
    std::size_t consumed = integerEnd;
    if (consumed < remaining.size() && remaining[consumed] == ',') {
        const std::size_t fractionEnd = digitsFrom(consumed + 1);
        fractionDigits = remaining.substr(consumed + 1, fractionEnd - consumed - 1);
        consumed = fractionEnd;
        if (consumed < remaining.size() && remaining[consumed] == ',') {
            errorCode = errDecimalSeparator;
        }
    }
    remaining.remove_prefix(consumed);
    // Independent of the user's locale separator and of the build: both
    // builds read a text of digits with one point alike.
    return DigitsValue(integerDigits, fractionDigits);
}

// "(" , sum , ")" : the text between the "(" and its ")".
std::string_view Evaluator::ExtractBracket(std::string_view& remaining) {
    const std::size_t close = ClosingBracket(remaining, 0);
    if (close == kNoPosition) {
        errorCode = errBracket;
        return remaining.substr(0, 0);
    }
    const std::string_view inner = remaining.substr(1, close - 1);
    remaining.remove_prefix(close + 1);
    return inner;
}

// name , "(" , sum , ")" : the name and the argument's text.
void Evaluator::SplitFunctionCall(std::string_view& remaining, std::string_view& name,
                                  std::string_view& argument) {
    // A name is a few letters: a loop finds its "(" sooner than a call of
    // the library's search does.
    std::size_t open = 0;
    while (open < remaining.size() && remaining[open] != '(') {
        ++open;
    }
    if (open == remaining.size()) {
        errorCode = errSyntax;
        name = remaining.substr(0, 0);
        argument = name;
        return;
    }
    name = remaining.substr(0, open);
    remaining.remove_prefix(open);
    argument = ExtractBracket(remaining);
}

// name , "(" , sum , ")" ; name = one of the built-in names ;
// The argument is reduced before the name is looked at, and a code that it
// sets stays set while the function is still applied: PI() is pi with
// code 2, because the empty argument does not reduce.
double Evaluator::CallFunction(std::string_view name, std::string_view argument) {
    if (errorCode != errNone) {
        return 0;
    }
    try {
        double result = 0;
        const double x = EvaluateNested(argument);
        if (const Builtin* row = FindBuiltin(name)) {
            result = EvaluateBuiltin(*row, x, context);
        } else {
            errorCode = errSyntax;
        }
        return result;
    } catch (const FloatingPointFault&) {
        errorCode = errFault;
        return 0;
    }
}

}  // namespace evalcalc
