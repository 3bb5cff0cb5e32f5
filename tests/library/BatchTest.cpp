// Batches of texts: on one thread a batch answers exactly as a loop of
// Evaluate on the same context; on several, each contiguous part answers as
// a new context with the same settings would. The C interface gives the
// same rows as its own loop, with NaN where a row is not a number.

#include <evalcalc/evalcalc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/TableRow.h"

namespace {

using evalcalc::Build;
using evalcalc::Context;
using evalcalc::Outcome;

// Numbers, every error code, reports, an escaped fault, random draws (which
// carry on from row to row) and the clock.
const std::vector<std::string_view> kTexts = {
    "1+2+3+4+(1*2*3^(3-1)/18-1/2)",
    "RND(0)",
    "SQR(-1)+LOG(0)",
    "1/0",
    "10^308+10^308",
    "2)",
    "1,5+1.5",
    "2*-3",
    "RND(0)*10",
    "3*4",
    "((2)",
    "1.2.3",
    "YEAR(0)*100+MONTH(0)",
    "RND(0)+RND(0)",
    "EXP(1000)",
    "",
    "HTAN(1000)",
    "123456789012345678901234567890/7",
    "RND(0)",
    "SIN(2^60)",
    "RND(0)",
};

// What the tests compare instead of an Outcome: both AnswerOf overloads, one for the C++ outcome
// and one for the C outcome, reduce a row to this form, so batches, loops and both interfaces meet
// in one equality. The value is held as its bits, so 0.0 and -0.0 differ and a NaN equals a NaN
// with the same bits, which a comparison of doubles would deny. Of a box only the text is kept,
// not its kind.
struct Answer {
    int code;
    std::uint64_t valueBits;  // 0 when the row is not a number
    std::string text;
    std::vector<std::string> boxes;
    bool faultEscaped;
    std::string faultMessage;

    bool operator==(const Answer&) const = default;
};

// A row counts as a number only with code 0 and no escaped fault. For other rows the bits are set
// to 0, so whatever the outcome's value holds there cannot make two answers differ.
Answer AnswerOf(const Outcome& outcome) {
    const bool number = outcome.code == 0 && !outcome.faultEscaped;
    // The initializers are positional and must follow the order of Answer's fields. text and
    // faultMessage are both strings, so swapping them would still compile. The boxes start empty
    // and are filled by the loop below.
    Answer answer{outcome.code,         number ? std::bit_cast<std::uint64_t>(outcome.value) : 0,
                  outcome.text,         {},
                  outcome.faultEscaped, outcome.faultMessage};
    for (const evalcalc::Box& box : outcome.boxes) {
        answer.boxes.push_back(box.text);
    }
    return answer;
}

// The settings shared by a batch and the contexts it is compared with. The clock returns one fixed
// time, so the YEAR row gives the same answer however long a test runs or whichever thread
// evaluates it.
evalcalc::Settings SettingsOf(Build build) {
    evalcalc::Settings settings;
    settings.build = build;
    // The separator is set apart from the build, so a part evaluated on another thread must take
    // over the settings and not just the build.
    settings.decimalSeparator = build == Build::First ? "." : ",";
    settings.clock = [] { return evalcalc::LocalTime{2024, 6, 2, 10, 30, 45, 250}; };
    return settings;
}

// Evaluates the rows from begin up to but not including end, in order, on the caller's context.
// The random draws move that context on, so a second call on it would not give the same answers
// for the RND rows.
std::vector<Answer> Loop(Context& context, std::size_t begin, std::size_t end) {
    std::vector<Answer> answers;
    for (std::size_t row = begin; row < end; ++row) {
        answers.push_back(AnswerOf(context.Evaluate(kTexts[row])));
    }
    return answers;
}

std::vector<Answer> Answers(const std::vector<Outcome>& outcomes) {
    std::vector<Answer> answers;
    for (const Outcome& outcome : outcomes) {
        answers.push_back(AnswerOf(outcome));
    }
    return answers;
}

// Two contexts with the same settings run in step, one by a loop and one by a batch without a
// thread count. Any difference in the state they carry shows up in the RND rows.
TEST(BatchTest, OneThreadAnswersAsALoopOnTheSameContext) {
    for (const Build build : {Build::First, Build::Second}) {
        Context looped(SettingsOf(build));
        Context batched(SettingsOf(build));
        // Both contexts are past their first draws: the batch continues the
        // context's sequences rather than starting new ones.
        looped.Evaluate("RND(0)");
        batched.Evaluate("RND(0)");
        const std::vector<Answer> expected = Loop(looped, 0, kTexts.size());
        EXPECT_EQ(Answers(batched.EvaluateMany(kTexts)), expected);
        // One more draw on each context shows that the batch also left the sequence where the loop
        // did. The table calls RND six times, so after the first draw above this is the eighth on
        // both sides.
        EXPECT_EQ(AnswerOf(batched.Evaluate("RND(0)")), AnswerOf(looped.Evaluate("RND(0)")));
    }
    // The table reaches a report, an escaped fault, an error and a second-build fault.
    Context first(SettingsOf(Build::First));
    // The indices below are positions in kTexts: 2 is SQR(-1)+LOG(0) with its two reports, 3 is
    // 1/0, 4 is 10^308+10^308 and 5 is the stray bracket of 2). A text inserted ahead of these
    // would shift them.
    const std::vector<Answer> answers = Answers(first.EvaluateMany(kTexts));
    EXPECT_EQ(answers[2].boxes.size(), 2U);
    EXPECT_TRUE(answers[4].faultEscaped);
    EXPECT_EQ(answers[5].code, 8);
    Context second(SettingsOf(Build::Second));
    EXPECT_EQ(Answers(second.EvaluateMany(kTexts))[3].code, 16);
}

TEST(BatchTest, EachPartAnswersAsANewContextWithTheSameSettings) {
    struct Row {
        // Filled in by ROW, whose arguments start at build.
        int line;
        Build build;
        int threads;
    };
    const Row rows[] = {
        ROW(Build::First, 2),       ROW(Build::First, 3),  ROW(Build::Second, 4),
        ROW(Build::Second, 7),      ROW(Build::First, 64),  // more threads than rows
        ROW(Build::Second, 100000),                         // far more than processors
    };
    // hardware_concurrency may return 0 when the number is not known. Without the lower bound of
    // 1, parts would be 0 and the expected answers empty.
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    for (const Row& row : rows) {
        TRACE_ROW(row);
        Context batched(SettingsOf(row.build));
        // The context is moved past its first draw on purpose: a part that carried on its sequence
        // would then differ from a fresh context, which starts at the first.
        batched.Evaluate("RND(0)");
        const std::vector<Answer> answers = Answers(batched.EvaluateMany(kTexts, row.threads));
        const std::size_t count = kTexts.size();
        // At most one part per row and per processor.
        const std::size_t parts =
            std::min({static_cast<std::size_t>(row.threads), count, processors});
        // With 21 rows, 64 threads and 8 processors this is min(64, 21, 8) = 8 parts. On a machine
        // with one processor each table row expects a single part, which must still answer as a
        // new context.
        EXPECT_EQ(evalcalc::BatchParts(count, row.threads), parts);
        std::vector<Answer> expected;
        for (std::size_t part = 0; part < parts; ++part) {
            Context fresh(SettingsOf(row.build));
            // Multiplying before dividing spreads the remainder and makes each part begin where
            // the last one ended. For 21 rows in 4 parts the bounds are 0, 5, 10, 15 and 21. No
            // part is empty, because parts is at most count. The vector returned by Loop lives
            // until the loop ends, so its answers may be moved out.
            for (Answer& answer : Loop(fresh, part * count / parts, (part + 1) * count / parts)) {
                expected.push_back(std::move(answer));
            }
        }
        EXPECT_EQ(answers, expected);
        // The batch left the context's own sequence where it was: its next
        // draw is a fresh context's second.
        Context fresh(SettingsOf(row.build));
        fresh.Evaluate("RND(0)");
        EXPECT_EQ(AnswerOf(batched.Evaluate("RND(0)")), AnswerOf(fresh.Evaluate("RND(0)")));
    }
}

// One row asked on several threads is one part: a new context's all the
// same, not this context's next draw.
TEST(BatchTest, OneRowOnSeveralThreadsIsANewContextsToo) {
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        Context batched(SettingsOf(Build::First));
        batched.Evaluate("RND(0)");
        const std::string_view row[] = {"RND(0)"};
        // The expected answer is the first draw of a new context. The batched context has already
        // made that draw, so carrying on would give the second one instead.
        Context fresh(SettingsOf(Build::First));
        const std::vector<Answer> expected = {AnswerOf(fresh.Evaluate("RND(0)"))};
        EXPECT_EQ(Answers(batched.EvaluateMany(row, 1, threads)), expected);
        // This context has made one draw, as the batched one had before its batch. Equal next
        // draws show that the batch took none from the context's own sequence.
        Context second(SettingsOf(Build::First));
        second.Evaluate("RND(0)");
        EXPECT_EQ(AnswerOf(batched.Evaluate("RND(0)")), AnswerOf(second.Evaluate("RND(0)")));
    }
}

// Four threads are asked for, but the context has a sink, so the rows must run one after another
// on the context itself, with the boxes going to the sink and not into the outcomes.
TEST(BatchTest, AContextWithABoxSinkEvaluatesTheBatchItself) {
    std::vector<std::string> sunk;
    evalcalc::Settings settings = SettingsOf(Build::First);
    // The sink appends without a lock, and the order of the texts is compared at the end, so it
    // relies on being called for one row at a time and in row order. sunk is declared before the
    // context that refers to it and so outlives it.
    settings.boxSink = [&sunk](const evalcalc::Box& box) { sunk.push_back(box.text); };
    Context context(std::move(settings));
    // This context has no sink, so its outcomes carry the boxes that the other context hands to
    // its sink.
    Context looped(SettingsOf(Build::First));
    const std::vector<Outcome> outcomes = context.EvaluateMany(kTexts, 4);
    std::vector<std::string> expectedBoxes;
    for (std::size_t row = 0; row < kTexts.size(); ++row) {
        const Outcome expected = looped.Evaluate(kTexts[row]);
        for (const evalcalc::Box& box : expected.boxes) {
            expectedBoxes.push_back(box.text);
        }
        EXPECT_TRUE(outcomes[row].boxes.empty());
        // The RND rows make this more than a check of plain sums: rows split into parts would
        // start new random sequences, and later draws would no longer match the loop.
        EXPECT_EQ(outcomes[row].text, expected.text) << kTexts[row];
    }
    EXPECT_EQ(sunk, expectedBoxes);
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_FALSE(sunk.empty());
}

TEST(BatchTest, AnEmptyBatchHasNoRows) {
    Context context(Build::First);
    // With a count of 0 the null pointer is accepted and no row is read, although several threads
    // are asked for.
    EXPECT_TRUE(context.EvaluateMany(nullptr, 0, 4).empty());
}

// The C interface.

std::vector<const char*> Pointers() {
    std::vector<const char*> pointers;
    for (const std::string_view text : kTexts) {
        // The pointers lead into the string literals behind kTexts, which last for the whole
        // program, so they stay valid after this function returns. Their lengths travel
        // separately, at the same index in Lengths.
        pointers.push_back(text.data());
    }
    return pointers;
}

std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (const std::string_view text : kTexts) {
        lengths.push_back(text.size());
    }
    return lengths;
}

// Reads a C outcome into the same Answer as the C++ overload. The checks are EXPECT and not ASSERT
// because ASSERT can only be used in a function that returns void.
Answer AnswerOf(const evalcalc_outcome* outcome) {
    Answer answer{};
    EXPECT_EQ(evalcalc_outcome_code(outcome, &answer.code), EVALCALC_OK);
    const char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(evalcalc_outcome_text(outcome, &text, &length), EVALCALC_OK);
    // The text is copied here because the fault call below writes to the same text and length
    // variables.
    answer.text.assign(text, length);
    int escaped = 0;
    EXPECT_EQ(evalcalc_outcome_fault(outcome, &escaped, &text, &length), EVALCALC_OK);
    answer.faultEscaped = escaped != 0;
    answer.faultMessage.assign(text, length);
    double value = 0;
    EXPECT_EQ(evalcalc_outcome_value(outcome, &value), EVALCALC_OK);
    // The same rule as in the C++ overload: the C interface gives NaN for a row that is not a
    // number, and here such a row gets 0, so both forms compare equal.
    answer.valueBits = answer.code == 0 && !escaped ? std::bit_cast<std::uint64_t>(value) : 0;
    size_t boxes = 0;
    EXPECT_EQ(evalcalc_outcome_box_count(outcome, &boxes), EVALCALC_OK);
    for (size_t box = 0; box < boxes; ++box) {
        int kind = 0;
        EXPECT_EQ(evalcalc_outcome_box(outcome, box, &kind, &text, &length), EVALCALC_OK);
        answer.boxes.emplace_back(text, length);
    }
    return answer;
}

TEST(BatchTest, TheCBatchGivesTheRowsOfItsOwnLoop) {
    for (const int build : {EVALCALC_BUILD_FIRST, EVALCALC_BUILD_SECOND}) {
        evalcalc_context* looped = evalcalc_new(build);
        evalcalc_context* batched = evalcalc_new(build);
        ASSERT_NE(looped, nullptr);
        ASSERT_NE(batched, nullptr);
        const std::vector<const char*> texts = Pointers();
        const std::vector<size_t> lengths = Lengths();
        // -1 is not the code of any outcome, so a row that the batch failed to write would stand
        // out.
        std::vector<int> codes(texts.size(), -1);
        std::vector<double> values(texts.size(), 0);
        evalcalc_batch* batch = nullptr;
        // One thread is asked for, so the batch runs through its context's random sequence just as
        // the single evaluations below do on theirs. Both contexts are new and of the same build,
        // so they start alike.
        ASSERT_EQ(evalcalc_evaluate_many(batched, texts.data(), lengths.data(), texts.size(), 1,
                                         codes.data(), values.data(), &batch),
                  EVALCALC_OK);
        size_t count = 0;
        ASSERT_EQ(evalcalc_batch_count(batch, &count), EVALCALC_OK);
        ASSERT_EQ(count, texts.size());
        // The clock may tick between the two: its row is compared by code only.
        for (size_t row = 0; row < count; ++row) {
            SCOPED_TRACE(kTexts[row]);
            evalcalc_outcome* single = nullptr;
            ASSERT_EQ(evalcalc_evaluate(looped, texts[row], lengths[row], &single), EVALCALC_OK);
            const Answer expected = AnswerOf(single);
            // A single outcome belongs to the caller and is freed once copied into an Answer. The
            // batch's outcomes come back as const pointers and go with evalcalc_batch_free, so
            // they are not freed one by one.
            evalcalc_outcome_free(single);
            const evalcalc_outcome* kept = nullptr;
            ASSERT_EQ(evalcalc_batch_outcome(batch, row, &kept), EVALCALC_OK);
            const Answer answer = AnswerOf(kept);
            EXPECT_EQ(codes[row], expected.code);
            // These contexts read the real clock, unlike those from SettingsOf. Skipping the rest
            // of the round leaves out the value check for this row too.
            if (kTexts[row].starts_with("YEAR")) {
                continue;
            }
            EXPECT_EQ(answer, expected);
            // SQR(-1)+LOG(0) takes this branch, though its text is NAN: its code is 0 and no fault
            // escapes in the first build, so its value must match bit for bit and not merely be
            // some NaN.
            if (expected.code == 0 && !expected.faultEscaped) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(values[row]), expected.valueBits);
            } else {
                EXPECT_TRUE(std::isnan(values[row]));
            }
        }
        const evalcalc_outcome* beyond = nullptr;
        // The last valid index is count - 1; count itself is refused.
        EXPECT_EQ(evalcalc_batch_outcome(batch, count, &beyond), EVALCALC_ERROR_INVALID_ARGUMENT);
        evalcalc_batch_free(batch);
        evalcalc_free(looped);
        evalcalc_free(batched);
    }
}

// What a batch of evalcalc_evaluate_columns holds of a row when columns
// leaves parts out: the whole row's code, value and whether a fault escaped,
// and of the rest only what was asked.
Answer Kept(Answer whole, unsigned columns) {
    // whole is a copy, so clearing its parts leaves the caller's answer alone. With only
    // EVALCALC_COLUMN_TEXT set, for example, the boxes and the fault message are emptied, while
    // code, valueBits and faultEscaped stay as they are.
    if ((columns & EVALCALC_COLUMN_TEXT) == 0) {
        whole.text.clear();
    }
    if ((columns & EVALCALC_COLUMN_BOXES) == 0) {
        whole.boxes.clear();
    }
    if ((columns & EVALCALC_COLUMN_FAULT) == 0) {
        whole.faultMessage.clear();
    }
    return whole;
}

TEST(BatchTest, TheCColumnsBatchKeepsWhatIsAskedAndAnswersAsTheWholeBatch) {
    const std::vector<const char*> texts = Pointers();
    const std::vector<size_t> lengths = Lengths();
    const std::size_t count = texts.size();
    struct Case {
        unsigned columns;
        // When false, a null batch pointer is passed and the codes and values are the whole
        // result.
        bool withBatch;
    };
    const std::vector<Case> cases = {
        {0, false},
        {0, true},
        {EVALCALC_COLUMN_TEXT, true},
        {EVALCALC_COLUMN_BOXES, true},
        {EVALCALC_COLUMN_FAULT, true},
        {EVALCALC_COLUMN_TEXT | EVALCALC_COLUMN_FAULT, true},
        {EVALCALC_COLUMNS_ALL, true},
        {EVALCALC_COLUMNS_ALL, false},
    };
    for (const int build : {EVALCALC_BUILD_FIRST, EVALCALC_BUILD_SECOND}) {
        // The whole batch and each case use the same number of threads, so the rows are split
        // alike and the RND rows draw the same numbers in both.
        for (const int threads : {1, 2}) {
            // The whole batch, every part kept, on a context of its own.
            evalcalc_context* whole = evalcalc_new(build);
            ASSERT_NE(whole, nullptr);
            std::vector<int> wholeCodes(count, -1);
            std::vector<double> wholeValues(count, 0);
            evalcalc_batch* wholeBatch = nullptr;
            ASSERT_EQ(evalcalc_evaluate_many(whole, texts.data(), lengths.data(), count, threads,
                                             wholeCodes.data(), wholeValues.data(), &wholeBatch),
                      EVALCALC_OK);
            for (const Case& test : cases) {
                SCOPED_TRACE(testing::Message()
                             << "build " << build << ", threads " << threads << ", columns "
                             << test.columns << ", batch " << test.withBatch);
                // Each case gets a new context. With one thread, a reused context would carry its
                // random sequence on from the case before and no longer match the whole batch.
                evalcalc_context* context = evalcalc_new(build);
                ASSERT_NE(context, nullptr);
                std::vector<int> codes(count, -1);
                std::vector<double> values(count, 0);
                evalcalc_batch* batch = nullptr;
                ASSERT_EQ(evalcalc_evaluate_columns(
                              context, texts.data(), lengths.data(), count, threads, test.columns,
                              codes.data(), values.data(), test.withBatch ? &batch : nullptr),
                          EVALCALC_OK);
                for (std::size_t row = 0; row < count; ++row) {
                    SCOPED_TRACE(kTexts[row]);
                    EXPECT_EQ(codes[row], wholeCodes[row]);
                    if (kTexts[row].starts_with("YEAR")) {
                        continue;
                    }
                    // The bits are compared because a NaN is unequal to itself as a double. Rows
                    // without a number must therefore hold the same NaN pattern in both calls.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(values[row]),
                              std::bit_cast<std::uint64_t>(wholeValues[row]));
                    if (!test.withBatch) {
                        continue;
                    }
                    const evalcalc_outcome* kept = nullptr;
                    const evalcalc_outcome* all = nullptr;
                    ASSERT_EQ(evalcalc_batch_outcome(batch, row, &kept), EVALCALC_OK);
                    ASSERT_EQ(evalcalc_batch_outcome(wholeBatch, row, &all), EVALCALC_OK);
                    EXPECT_EQ(AnswerOf(kept), Kept(AnswerOf(all), test.columns));
                }
                // In the cases without a batch this passes the null that batch was set to.
                evalcalc_batch_free(batch);
                evalcalc_free(context);
            }
            evalcalc_batch_free(wholeBatch);
            evalcalc_free(whole);
        }
    }
    // Unknown flags are refused before anything is evaluated.
    evalcalc_context* context = evalcalc_new(EVALCALC_BUILD_FIRST);
    ASSERT_NE(context, nullptr);
    // Stays -1 if the refusal comes before any row is evaluated. The flags passed below are one
    // more than all known flags together, which sets at least one bit that EVALCALC_COLUMNS_ALL
    // does not have.
    int code = -1;
    evalcalc_batch* batch = nullptr;
    EXPECT_EQ(evalcalc_evaluate_columns(context, texts.data(), lengths.data(), 1, 1,
                                        EVALCALC_COLUMNS_ALL + 1, &code, nullptr, &batch),
              EVALCALC_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(batch, nullptr);
    evalcalc_free(context);
}

// The C++ face of the same choice: an outcome with only some parts is the
// whole outcome with the others left empty, and a box raised for a caller
// that is not silent still carries the shown text.
TEST(BatchTest, AnOutcomeWithFewerPartsIsTheWholeOneWithTheOthersEmpty) {
    const std::vector<unsigned> choices = {0, evalcalc::kOutcomeText, evalcalc::kOutcomeBoxes,
                                           evalcalc::kOutcomeFault, evalcalc::kOutcomeAll};
    for (const unsigned columns : choices) {
        SCOPED_TRACE(columns);
        // Both contexts evaluate every text in the same order, so their random draws stay in step.
        // Skipping a text on only one of them would make the later RND rows differ.
        Context whole(SettingsOf(Build::First));
        Context part(SettingsOf(Build::First));
        for (const std::string_view text : kTexts) {
            SCOPED_TRACE(text);
            Answer expected = AnswerOf(whole.Evaluate(text));
            if ((columns & evalcalc::kOutcomeText) == 0) {
                expected.text.clear();
            }
            if ((columns & evalcalc::kOutcomeBoxes) == 0) {
                expected.boxes.clear();
            }
            if ((columns & evalcalc::kOutcomeFault) == 0) {
                expected.faultMessage.clear();
            }
            EXPECT_EQ(AnswerOf(part.Evaluate(text, true, columns)), expected);
        }
    }
    std::vector<std::string> shown;
    Context showing(SettingsOf(Build::First));
    showing.SetBoxSink([&](const evalcalc::Box& box) { shown.push_back(box.text); });
    // No part is asked for, so the outcome's text is empty, yet the sink must still receive the
    // full result text.
    EXPECT_EQ(showing.Evaluate("1+2", false, 0).text, "");
    EXPECT_EQ(shown, std::vector<std::string>{"Result: 3"});
}

// The refused rows cover null pointers, lengths out of range and a thread count of 0. They share
// one codes array, which shows whether a refused call evaluated anything.
TEST(BatchTest, TheCBatchRefusesBadArgumentsBeforeEvaluating) {
    evalcalc_context* context = evalcalc_new(EVALCALC_BUILD_FIRST);
    ASSERT_NE(context, nullptr);
    // The null in the middle is valid with length 0, where it stands for an empty text. With
    // badLengths it claims 4 characters and is refused.
    const char* texts[] = {"1+1", nullptr, "2"};
    const size_t lengths[] = {3, 0, 1};
    const size_t badLengths[] = {3, 4, 1};
    // A length beyond PTRDIFF_MAX on a real text, which must not be read.
    const char* realTexts[] = {"1+1", "", "2"};
    // The cast comes before the addition, so the sum is made in size_t. Adding 1 to PTRDIFF_MAX
    // itself would overflow a signed type.
    const size_t hugeLengths[] = {3, static_cast<size_t>(PTRDIFF_MAX) + 1, 1};
    const size_t allOnesLengths[] = {3, 0, static_cast<size_t>(-1)};
    int codes[3] = {-1, -1, -1};
    evalcalc_batch* batch = nullptr;
    // A pointer that is not null but leads to no batch. It must never be used as one: it is only
    // there to show that a refused call resets the caller's pointer to null.
    evalcalc_batch* notNull = reinterpret_cast<evalcalc_batch*>(&codes);
    struct Row {
        int line;
        evalcalc_context* context;
        const char* const* texts;
        const size_t* lengths;
        size_t count;
        int threads;
        int status;
    };
    // The refused rows must come before the accepted ones, since the last row writes the codes
    // that refused rows expect to find at -1. The row with texts and hugeLengths breaks two rules
    // at once, and the null text with a length decides the status.
    const Row rows[] = {
        ROW(nullptr, texts, lengths, 3, 1, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(context, nullptr, lengths, 3, 1, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(context, texts, nullptr, 3, 1, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(context, texts, badLengths, 3, 1, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(context, texts, lengths, 3, 0, EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(context, realTexts, hugeLengths, 3, 1, EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(context, realTexts, allOnesLengths, 3, 2, EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(context, texts, hugeLengths, 3, 1, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(context, nullptr, nullptr, 0, 1, EVALCALC_OK),
        ROW(context, texts, lengths, 3, 2, EVALCALC_OK),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        batch = notNull;
        EXPECT_EQ(evalcalc_evaluate_many(row.context, row.texts, row.lengths, row.count,
                                         row.threads, codes, nullptr, &batch),
                  row.status);
        if (row.status != EVALCALC_OK) {
            EXPECT_EQ(batch, nullptr);
            EXPECT_EQ(codes[0], -1) << "evaluated although refused";
        }
        // After a refusal this frees null, after an accepted call the real batch. It depends on
        // the call having replaced notNull.
        evalcalc_batch_free(batch);
    }
    // The accepted batches wrote their codes.
    EXPECT_EQ(codes[0], 0);
    // Row 1 of the last batch was a null text of length 0, so it must give the code of an empty
    // text.
    EXPECT_EQ(codes[1], Context(Build::First).Evaluate("").code);
    EXPECT_EQ(evalcalc_batch_count(nullptr, nullptr), EVALCALC_ERROR_NULL_ARGUMENT);
    evalcalc_free(context);
}

TEST(BatchTest, ErrorTextsAndVersionAgreeBetweenCAndCpp) {
    // The list mixes codes in use with others, such as 3 and 256, that have no name. Those must
    // give a text as well, since a std::string cannot be built from null.
    for (const int code : {-1, 0, 1, 2, 4, 8, 16, 3, 256}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(std::string(evalcalc_error_text(code)), evalcalc::ErrorText(code));
        EXPECT_EQ(evalcalc_error_text(code)[std::strlen(evalcalc_error_text(code))], '\0');
    }
    EXPECT_EQ(std::string(evalcalc_error_text(2)), "Error: Wrong syntax!");
    EXPECT_EQ(std::string(evalcalc_error_text(16)), "");
    // Joins the four number macros with dots, so that raising one of them without the version
    // text, or the reverse, fails here.
    const std::string parts =
        std::to_string(EVALCALC_VERSION_MAJOR) + "." + std::to_string(EVALCALC_VERSION_MINOR) +
        "." + std::to_string(EVALCALC_VERSION_PATCH) + "." + std::to_string(EVALCALC_VERSION_TWEAK);
    EXPECT_EQ(parts, EVALCALC_VERSION_TEXT);
    EXPECT_EQ(std::string(evalcalc_version()), EVALCALC_VERSION_TEXT);
    EXPECT_EQ(std::string(evalcalc::Version()), EVALCALC_VERSION_TEXT);
}

}  // namespace
