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

    // The inside of a bracket or a call, and what the index knows of the
    // cuts in it (BracketIndex::CutsInside).
    struct Inside {
        std::string_view text;
        std::uint8_t cuts = BracketIndex::kAnyCut;
    };

    double Calculate();
    // cuts: the separators that text may hold outside brackets; a text
    // without them is one piece, which is not searched for a cut. A piece
    // cut by a search also knows whether any bracket or sign follows its
    // first character (kAnyStop): a number alone has none.
    static constexpr std::uint8_t kAnyStop = 4;
    double EvaluateSum(std::string_view text, std::uint8_t cuts);
    double EvaluateProduct(std::string_view term, std::uint8_t cuts);
    // A term that is a number alone, with or without a sign: the value that
    // EvaluateProduct gives it, without cutting it into factors.
    bool ReadNumberTerm(std::string_view term, double& value);
    double EvaluateFactor(std::string_view factor, char& productOperator);
    // Cuts the next piece off rest at the first separator outside brackets
    // (the separator stays in front of what is left); false when rest was
    // the last piece.
    bool NextPiece(std::string_view& rest, std::string_view& piece, char separator,
                   char otherSeparator, std::uint8_t& pieceCuts);
    template <typename Reduce>
    void ForEachPiece(std::string_view text, char separator, char otherSeparator, std::uint8_t cuts,
                      Reduce&& reduce);
    // seen: the cuts of the piece before the cut found, and kAnyStop.
    std::size_t NextCut(std::string_view text, char separator, char otherSeparator,
                        std::uint8_t& seen);
    double ReadOperand(std::string_view& remaining);
    double ReadNumber(std::string_view& remaining);
    Inside ExtractBracket(std::string_view& remaining);
    void SplitFunctionCall(std::string_view& remaining, std::string_view& name, Inside& argument);
    double CallFunction(std::string_view name, Inside argument);
    double EvaluateNested(Inside inside);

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
