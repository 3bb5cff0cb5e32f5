#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BracketIndex.h"
#include "runtime/EvaluationContext.h"

namespace evalcalc {

// Error codes of an evaluation. Single bits, but always stored by plain
// assignment: the last one assigned during an evaluation is the final one.
enum ErrorCodes : std::uint8_t {
    errNone = 0,
    errDecimalSeparator = 1,
    errSyntax = 2,
    errSignOrBracket = 4,
    errBracket = 8,
    errFault = 16,
};

// The message shown for a code; empty for 0, 16 and any unknown value.
std::string_view ErrorTextFor(std::uint8_t code);

// What the user sees of an evaluation's outcome: the code's message when
// there is an error code, otherwise the value written with the decimal
// separator.
std::string ShownOutcome(std::uint8_t code, double value, std::string_view decimalSeparator);

// Prepares one line of text and reduces it to a number by recursive descent
// over the text itself, in an evaluation context (build, clock, random
// sequences, reports) that the caller owns. Problems in the text are
// recorded as an error code, never thrown; the reduction always runs to its
// end and the partial number is kept. The one exception: an overflow in the
// additions of the outermost sum leaves Evaluate as a FloatingPointFault,
// which the caller must catch.
class Evaluator {
  public:
    explicit Evaluator(EvaluationContext& context);

    double Evaluate(std::string_view text);
    std::uint8_t ErrorCode() const { return errorCode; }
    std::string ErrorText() const { return std::string(ErrorTextFor(errorCode)); }

    const std::string& Expression() const { return expression; }
    double Value() const { return value; }

    // Brackets and calls nest at most this deep; a deeper one is a syntax
    // error instead of an exhausted stack.
    static constexpr int kMaxNesting = 1000;

    static std::string Prepare(std::string_view text);
    static void PrepareInto(std::string_view text, std::string& prepared);
    static std::string RemoveSpaces(std::string_view text);
    static std::string ReplaceAll(std::string_view text, std::string_view search,
                                  std::string_view replacement);

  private:
    // The product's pending operator; kNoOperator until a factor sets one.
    static constexpr char kNoOperator = '\0';
    static constexpr std::size_t kNoPosition = BracketIndex::kNoPosition;

    double Calculate();
    double EvaluateSum(std::string_view text);
    // What a sum's search for its cuts saw of a term after its first
    // character, outside brackets: kProductCut for a product's separator
    // (without one the term is one factor, not searched for a cut), and
    // kAnyStop for any bracket or sign (with one it is no number alone).
    static constexpr std::uint8_t kProductCut = 1;
    static constexpr std::uint8_t kAnyStop = 2;
    double EvaluateProduct(std::string_view term, std::uint8_t cuts);
    // A term that is a number alone, with or without a sign: the value that
    // EvaluateProduct gives it, without cutting it into factors.
    bool ReadNumberTerm(std::string_view term, double& value);
    double EvaluateFactor(std::string_view factor, char& productOperator);
    // Cuts the next piece off rest at the first separator outside brackets
    // (the separator stays in front of what is left); false when rest was
    // the last piece.
    // Sum: cut at "+" and "-", else at "*" and "/".
    template <bool Sum>
    bool NextPiece(std::string_view& rest, std::string_view& piece, std::uint8_t& pieceCuts);
    template <bool Sum, typename Reduce>
    void ForEachPiece(std::string_view text, bool mayCut, Reduce&& reduce);
    // seen: what a sum's piece before the cut found holds (kProductCut,
    // kAnyStop).
    template <bool Sum>
    std::size_t NextCut(std::string_view text, std::uint8_t& seen);
    double ReadOperand(std::string_view& remaining);
    double ReadNumber(std::string_view& remaining);
    std::string_view ExtractBracket(std::string_view& remaining);
    void SplitFunctionCall(std::string_view& remaining, std::string_view& name,
                           std::string_view& argument);
    double CallFunction(std::string_view name, std::string_view argument);
    double EvaluateNested(std::string_view text);

    std::size_t ClosingBracket(std::string_view text, std::size_t open) const {
        return brackets.ClosingBracket(text, open);
    }

    std::string expression;
    double value = 0;
    std::uint8_t errorCode = errNone;

    EvaluationContext& context;
    BracketIndex brackets;
    int nesting = 0;
};

}  // namespace evalcalc
