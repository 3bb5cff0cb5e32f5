// The C interface: every bad argument gives its status and no crash, texts
// pass with their lengths (NUL bytes included), and the outcome's accessors
// say what the C++ interface says.

#include <evalcalc/evalcalc.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/TableRow.h"

namespace {

// Lets a unique_ptr release the context on every way out of a test, including the early return of
// a failed ASSERT. The tests declare the context's handle before those of its outcomes, so the
// outcomes are released first.
struct ContextDeleter {
    void operator()(evalcalc_context* context) const { evalcalc_free(context); }
};
struct OutcomeDeleter {
    void operator()(evalcalc_outcome* outcome) const { evalcalc_outcome_free(outcome); }
};
using ContextHandle = std::unique_ptr<evalcalc_context, ContextDeleter>;
using OutcomeHandle = std::unique_ptr<evalcalc_outcome, OutcomeDeleter>;

// Evaluates a text that is expected to be accepted and hands the outcome to the caller as an
// owning handle. The text goes in as pointer and length, so NUL bytes inside it are passed on. A
// failed call is recorded but does not stop the test, because this function returns a value.
OutcomeHandle EvaluateText(evalcalc_context* context, std::string_view text) {
    evalcalc_outcome* outcome = nullptr;
    EXPECT_EQ(evalcalc_evaluate(context, text.data(), text.size(), &outcome), EVALCALC_OK);
    return OutcomeHandle(outcome);
}

// Copies the text by its length, so NUL bytes survive and the result does not depend on the
// outcome any more. That allows TextOf(EvaluateText(...).get()), where the outcome is freed at the
// end of the expression.
std::string TextOf(const evalcalc_outcome* outcome) {
    const char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(evalcalc_outcome_text(outcome, &text, &length), EVALCALC_OK);
    return std::string(text, length);
}

// Starts at -1 so that a failed call cannot pass for code 0, which means no error.
int CodeOf(const evalcalc_outcome* outcome) {
    int code = -1;
    EXPECT_EQ(evalcalc_outcome_code(outcome, &code), EVALCALC_OK);
    return code;
}

TEST(CInterfaceTest, BadArgumentsGiveTheirStatus) {
    ContextHandle context(evalcalc_new(EVALCALC_BUILD_FIRST));
    ASSERT_NE(context, nullptr);
    // SQR(-1) has code 0, the text NAN and exactly one box. Rows below rely on that: box 0 exists,
    // so only the null text can be at fault there, while index 1 is the first one beyond the
    // boxes.
    const OutcomeHandle outcome = EvaluateText(context.get(), "SQR(-1)");
    ASSERT_NE(outcome, nullptr);
    evalcalc_context* c = context.get();
    const evalcalc_outcome* o = outcome.get();
    // Shared by the evaluate rows and set again before each one. It is a plain pointer and is
    // never freed, since no row here should produce an outcome.
    evalcalc_outcome* out = nullptr;
    const char* text = nullptr;
    size_t length = 0;
    int number = 0;
    double value = 0;
    char buffer[64];

    struct Row {
        int line;
        // More than a label: the loop below reads it to decide whether out must be null
        // afterwards, so a row's wording affects what is checked.
        const char* call;
        // Each call is wrapped in a function so that it runs inside the loop, after out has been
        // given its starting value, and not while the table is being built.
        std::function<int()> run;
        int status;
    };
    // Each row aims at one fault and keeps its other arguments valid, so the status can be traced
    // to it. In the row with a buffer one short, 1.5 takes three characters and a closing NUL,
    // four bytes in all, and the buffer is given as three.
    const std::vector<Row> rows = {
        ROW(
            "evaluate: null context", [&] { return evalcalc_evaluate(nullptr, "1", 1, &out); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "evaluate: null text with a length",
            [&] { return evalcalc_evaluate(c, nullptr, 3, &out); }, EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "evaluate: null outcome", [&] { return evalcalc_evaluate(c, "1", 1, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "evaluate_showing: null context",
            [&] { return evalcalc_evaluate_showing(nullptr, "1", 1, &out); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "set_decimal_separator: null context",
            [&] { return evalcalc_set_decimal_separator(nullptr, ",", 1); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "set_decimal_separator: null text with a length",
            [&] { return evalcalc_set_decimal_separator(c, nullptr, 1); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_code: null outcome", [&] { return evalcalc_outcome_code(nullptr, &number); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_code: null code", [&] { return evalcalc_outcome_code(o, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_text: null outcome",
            [&] { return evalcalc_outcome_text(nullptr, &text, &length); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_text: null length", [&] { return evalcalc_outcome_text(o, &text, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_value: null value", [&] { return evalcalc_outcome_value(o, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_value: null outcome", [&] { return evalcalc_outcome_value(nullptr, &value); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_ok: null ok", [&] { return evalcalc_outcome_ok(o, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_ok: null outcome", [&] { return evalcalc_outcome_ok(nullptr, &number); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_box_count: null count", [&] { return evalcalc_outcome_box_count(o, nullptr); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_box: index beyond the boxes",
            [&] { return evalcalc_outcome_box(o, 1, &number, &text, &length); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "outcome_box: null text",
            [&] { return evalcalc_outcome_box(o, 0, &number, nullptr, &length); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "outcome_fault: null escaped",
            [&] { return evalcalc_outcome_fault(o, nullptr, &text, &length); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "format_number: null separator with a length",
            [&] { return evalcalc_format_number(1, nullptr, 1, buffer, sizeof buffer, &length); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "format_number: null buffer with a size",
            [&] { return evalcalc_format_number(1, ".", 1, nullptr, 8, &length); },
            EVALCALC_ERROR_NULL_ARGUMENT),
        ROW(
            "format_number: buffer one short",
            [&] { return evalcalc_format_number(1.5, ".", 1, buffer, 3, &length); },
            EVALCALC_ERROR_BUFFER_TOO_SMALL),
        // (size_t)-1 means "up to the NUL" to some C libraries; no text here
        // is that long.
        ROW(
            "evaluate: a length beyond PTRDIFF_MAX",
            [&] { return evalcalc_evaluate(c, "1", static_cast<size_t>(-1), &out); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "evaluate_showing: a length beyond PTRDIFF_MAX",
            [&] {
                // The smallest length beyond the limit, where the row before uses the largest
                // size_t. The cast comes first so that the addition is unsigned and cannot
                // overflow.
                return evalcalc_evaluate_showing(c, "1", static_cast<size_t>(PTRDIFF_MAX) + 1,
                                                 &out);
            },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "set_decimal_separator: a length beyond PTRDIFF_MAX",
            [&] { return evalcalc_set_decimal_separator(c, ",", static_cast<size_t>(-1)); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "format_number: a length beyond PTRDIFF_MAX",
            [&] {
                return evalcalc_format_number(1, ".", static_cast<size_t>(-1), buffer,
                                              sizeof buffer, &length);
            },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        // A separator is exactly one character, and no control character.
        ROW(
            "set_decimal_separator: two characters",
            [&] { return evalcalc_set_decimal_separator(c, "ab", 2); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "set_decimal_separator: empty",
            [&] { return evalcalc_set_decimal_separator(c, "", 0); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "set_decimal_separator: a line break",
            [&] { return evalcalc_set_decimal_separator(c, "\n", 1); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "set_decimal_separator: a broken UTF-8 character",
            [&] { return evalcalc_set_decimal_separator(c, "\xC2", 1); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "format_number: a tab as separator",
            [&] { return evalcalc_format_number(1.5, "\t", 1, buffer, sizeof buffer, &length); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
        ROW(
            "format_number: an empty separator",
            [&] { return evalcalc_format_number(1.5, "", 0, buffer, sizeof buffer, &length); },
            EVALCALC_ERROR_INVALID_ARGUMENT),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        // The address of number is not null and is no outcome, so a call that left out alone would
        // be noticed. Nothing may read or free it as an outcome.
        out = reinterpret_cast<evalcalc_outcome*>(&number);  // must come back null
        EXPECT_EQ(row.run(), row.status) << row.call;
        const std::string_view call = row.call;
        // The prefix takes in evaluate and evaluate_showing, the calls that receive out. The row
        // with a null outcome pointer is left out because it never sees out, which then still
        // holds the starting value.
        if (call.starts_with("evaluate") && call.find("null outcome") == std::string_view::npos) {
            EXPECT_EQ(out, nullptr) << row.call;
        }
    }
    // The refused calls left the context and the outcome as they were.
    EXPECT_EQ(CodeOf(o), 0);
    EXPECT_EQ(TextOf(o), "NAN");
    // The point in the answer also shows that none of the refused separators took effect.
    EXPECT_EQ(TextOf(EvaluateText(c, "1.5").get()), "1.5");
}

// An evaluation that its own sink starts again on the same context would
// spoil the outer answer; a moved-from context holds no state to evaluate
// with. Both are refused, not run.
TEST(ContextTest, ReentryAndMovedFromContextsAreRefused) {
    evalcalc::Context context(evalcalc::Build::First);
    bool refused = false;
    // The sink calls back into the context whose evaluation is still running. The exception is
    // caught inside the sink, so it does not pass through the outer evaluation, which must then
    // finish as usual.
    context.SetBoxSink([&](const evalcalc::Box&) {
        try {
            context.Evaluate("1");
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    // The text raises reports, which is what brings the sink into play. A text without any would
    // leave refused at false.
    const evalcalc::Outcome outcome = context.Evaluate("LOG(0)+SQR(-1)");
    EXPECT_TRUE(refused);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.text, "NAN");

    evalcalc::Context moved = std::move(context);
    // The use after the move is intended: for this type a moved-from context has a defined answer,
    // which is to throw std::logic_error.
    EXPECT_THROW(context.Evaluate("1"), std::logic_error);
    EXPECT_THROW(context.SetDecimalSeparator(","), std::logic_error);
    EXPECT_EQ(moved.Evaluate("2+3").text, "5");
    context = evalcalc::Context(evalcalc::Build::Second);
    EXPECT_EQ(context.Evaluate("2+3").text, "5") << "a moved-from context can be assigned anew";
    // std::invalid_argument derives from std::logic_error. Asking for the narrower type shows that
    // the assigned context refuses the separator itself and no longer refuses to be used.
    EXPECT_THROW(context.SetDecimalSeparator("ab"), std::invalid_argument);
}

// A sink or clock that replaces itself, or moves or replaces its own
// context, would free the function or evaluator still running: refused, and
// the evaluation ends as it would have. Each row acts from inside a sink
// (a maths report) and from inside a clock (a date function).
TEST(ContextTest, ReplacingWhatAnEvaluationRunsIsRefusedFromInsideIt) {
    using Action = std::function<void(evalcalc::Context&)>;
    // Each action would destroy or carry off something the running evaluation needs: the sink, the
    // clock, or the context's state, whether as the target of an assignment or as the source of a
    // move.
    const std::pair<const char*, Action> actions[] = {
        {"SetBoxSink", [](evalcalc::Context& c) { c.SetBoxSink({}); }},
        {"SetClockSource", [](evalcalc::Context& c) { c.SetClockSource({}); }},
        {"assigned to", [](evalcalc::Context& c) { c = evalcalc::Context(); }},
        {"assigned from",
         [](evalcalc::Context& c) {
             evalcalc::Context other;
             other = std::move(c);
         }},
        {"moved from", [](evalcalc::Context& c) { evalcalc::Context other(std::move(c)); }},
    };
    const evalcalc::LocalTime noon{2024, 5, 17, 12, 0, 0};
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        int calls = 0;
        int refused = 0;
        evalcalc::Context context(evalcalc::Build::First);
        // action is a structured binding, which lambdas could not capture before C++20; the
        // init-capture gives this lambda a copy of its own. The exception ends here, so the sink
        // and the clock return normally to the evaluation.
        const auto attempt = [&, action = action] {
            ++calls;
            try {
                // Throwing is the only accepted result. An action that went through would leave
                // refused behind calls, and the comparison after the evaluations would fail.
                action(context);
            } catch (const std::logic_error&) {
                ++refused;
            }
        };
        context.SetBoxSink([&](const evalcalc::Box&) { attempt(); });
        // Both hooks share attempt and its counters, so every action is tried from a sink and from
        // a clock. The clock still returns its time after the refusal, which is why YEAR(0) can be
        // expected to give 2024.
        context.SetClockSource([&] {
            attempt();
            return noon;
        });
        EXPECT_EQ(context.Evaluate("LOG(0)+SQR(-1)").text, "NAN");
        EXPECT_EQ(context.Evaluate("YEAR(0)").text, "2024");
        EXPECT_GE(calls, 3);  // two reports and a clock read at least
        // Every single attempt must be refused, not just one. The lower limit on calls keeps this
        // from holding for 0 and 0 when neither hook ran.
        EXPECT_EQ(refused, calls);
        EXPECT_EQ(context.Evaluate("2+3").text, "5") << "the context is whole afterwards";
    }
}

// An unknown build gives null instead of a context with some default build, so callers have to
// check the result. Both free functions must also accept null.
TEST(CInterfaceTest, UnknownBuildsGiveNoContext) {
    for (const int build : {0, 3, -1, 1000}) {
        EXPECT_EQ(evalcalc_new(build), nullptr) << build;
    }
    evalcalc_free(nullptr);
    evalcalc_outcome_free(nullptr);
}

TEST(CInterfaceTest, EmptyTextMayBeNull) {
    ContextHandle context(evalcalc_new(EVALCALC_BUILD_SECOND));
    evalcalc_outcome* outcome = nullptr;
    // A null text is allowed only with length 0. The same null with a length is refused with
    // EVALCALC_ERROR_NULL_ARGUMENT in the table of bad arguments.
    ASSERT_EQ(evalcalc_evaluate(context.get(), nullptr, 0, &outcome), EVALCALC_OK);
    const OutcomeHandle owned(outcome);
    EXPECT_EQ(CodeOf(outcome), evalcalc::Context(evalcalc::Build::Second).Evaluate("").code);
}

// A NUL byte is a character of the text: the evaluation sees all of it and
// answers as the C++ interface does for the same bytes.
TEST(CInterfaceTest, TextsWithNulBytesPassWhole) {
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal, so "2\0"s has two characters; a string
    // made from a plain literal would end at the first NUL. When adding a text, do not put an
    // octal digit right after \0, because it would be read as part of the escape.
    const std::string texts[] = {"2\0"s, "1+2\0+3"s, "\0"s, "7\0*2"s, "SQR(4)\0\0"s};
    for (const int build : {EVALCALC_BUILD_FIRST, EVALCALC_BUILD_SECOND}) {
        ContextHandle context(evalcalc_new(build));
        // Must be of the same build as the C context, because both the code and the text are
        // compared for each input.
        evalcalc::Context cpp(build == EVALCALC_BUILD_FIRST ? evalcalc::Build::First
                                                            : evalcalc::Build::Second);
        for (const std::string& text : texts) {
            const OutcomeHandle outcome = EvaluateText(context.get(), text);
            const evalcalc::Outcome expected = cpp.Evaluate(text);
            EXPECT_EQ(CodeOf(outcome.get()), expected.code) << build;
            EXPECT_EQ(TextOf(outcome.get()), expected.text) << build;
            // Cut at the NUL, the text would have evaluated without an error.
            const std::string cut = text.substr(0, text.find('\0'));
            // The text that is only a NUL leaves nothing in front of it, so it is compared with
            // the C++ answer alone. For the others the part before the NUL, such as 1+2, is valid,
            // and an error for the whole text proves that the rest was read too.
            if (!cut.empty()) {
                EXPECT_EQ(cpp.Evaluate(cut).code, 0) << cut;
                EXPECT_NE(CodeOf(outcome.get()), 0) << build;
            }
        }
    }
}

namespace {

// Encodes one code point as UTF-8, to turn the table's numbers into the bytes that the interfaces
// take. The first byte carries the top bits and the length, and each further byte carries six
// bits.
std::string Utf8Of(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // For 0xB7 the shift gives 2 and so the byte 0xC2; the low six bits are 0x37 and give
        // 0xB7. The result is the two bytes C2 B7.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // For 0x2009 the three bytes are E2, 80 and 89: the top four bits are 2, the middle six
        // are 0 and the low six are 9.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // For 0x1F600 the top bits are 0, and the groups of six that follow are 0x1F, 0x18 and 0,
        // which gives F0 9F 98 80.
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

}  // namespace

// The table that every face is held to: each character allowed or refused
// alike by the C and C++ interfaces, refused with the rule's own words.
TEST(CInterfaceTest, DecimalSeparatorsFollowTheSharedTable) {
    std::ifstream table(EVALCALC_SEPARATOR_TABLE);
    // The path is a macro that comes from outside this source. Without this check a table that
    // cannot be opened would read as one without rows.
    ASSERT_TRUE(table) << EVALCALC_SEPARATOR_TABLE;
    ContextHandle c(evalcalc_new(EVALCALC_BUILD_FIRST));
    int rows = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string verdict;
        unsigned long code = 0;
        // A row is the verdict followed by the code point in hexadecimal. Whatever follows on the
        // line is not read.
        fields >> verdict >> std::hex >> code;
        ASSERT_TRUE(verdict == "allowed" || verdict == "refused") << line;
        SCOPED_TRACE(line);
        ++rows;
        const std::string separator = Utf8Of(static_cast<char32_t>(code));
        const bool allowed = verdict == "allowed";
        EXPECT_EQ(evalcalc::IsDecimalSeparator(separator), allowed);
        // The one C context is used for all rows, so an allowed separator simply replaces the one
        // before it.
        EXPECT_EQ(evalcalc_set_decimal_separator(c.get(), separator.data(), separator.size()),
                  allowed ? EVALCALC_OK : EVALCALC_ERROR_INVALID_ARGUMENT);
        if (allowed) {
            EXPECT_EQ(evalcalc::FormatNumber(1.5, separator), "1" + separator + "5");
            // The rest of the round is only for refused separators. An allowed one would reach
            // ADD_FAILURE.
            continue;
        }
        try {
            // The C++ interface refuses in the constructor, by an exception, where the C call
            // returns a status. The next line is reached only if nothing was thrown.
            evalcalc::Context refused(
                evalcalc::Settings{evalcalc::Build::First, separator, {}, {}});
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            // The message has to contain the rule's wording but may say more around it, such as
            // the character that was refused.
            EXPECT_NE(std::string(error.what()).find(evalcalc::kDecimalSeparatorRule),
                      std::string::npos)
                << error.what();
        }
    }
    // A table that was emptied or cut short would otherwise pass, since each check above runs once
    // per row.
    EXPECT_GT(rows, 30);
}

// The codes' table that every face is held to: each code's name,
// description and message alike in C and C++, and no other code known.
TEST(CInterfaceTest, CodesFollowTheSharedTable) {
    std::ifstream table(EVALCALC_CODE_TABLE);
    ASSERT_TRUE(table) << EVALCALC_CODE_TABLE;
    std::vector<evalcalc::CodeDescription> expected;
    // The names and descriptions are kept as strings of their own because fields is gone after
    // each line. The entries of expected hold only the code, with null in the other two places.
    std::vector<std::string> names, descriptions;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // The fields are separated by tabs, not spaces, since names and messages may contain
        // spaces.
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        // getline yields no field after a trailing tab, so a row whose message is empty, as it is
        // for code 16, gives only three. This adds the missing one as an empty string and keeps
        // fields[3] valid.
        fields.resize(4);
        SCOPED_TRACE(line);
        const int code = std::stoi(fields[0]);
        // Stops the test at an unknown code before its name is compared with the table.
        ASSERT_NE(evalcalc_code_name(code), nullptr);
        EXPECT_STREQ(evalcalc_code_name(code), fields[1].c_str());
        EXPECT_STREQ(evalcalc_code_description(code), fields[2].c_str());
        EXPECT_STREQ(evalcalc_error_text(code), fields[3].c_str());
        EXPECT_EQ(evalcalc::ErrorText(code), fields[3]);
        names.push_back(fields[1]);
        descriptions.push_back(fields[2]);
        expected.push_back({static_cast<evalcalc::ErrorCode>(code), nullptr, nullptr});
    }
    const std::vector<evalcalc::CodeDescription>& codes = evalcalc::CodeDescriptions();
    // Must stop the test on a mismatch, because the loop below indexes expected, names and
    // descriptions by the positions in codes. The order counts as well: CodeDescriptions has to
    // list the codes as the table does.
    ASSERT_EQ(codes.size(), expected.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i].code, expected[i].code) << i;
        EXPECT_EQ(codes[i].name, names[i]) << i;
        EXPECT_EQ(codes[i].description, descriptions[i]) << i;
    }
    // Values that are not codes, with both ends of int among them. Their name and description are
    // null, whereas evalcalc_error_text gives a string even for codes such as 3 and 256, so only
    // these two calls tell a known code from an unknown one.
    for (const int code : {-1, 3, 5, 32, 256, 258, INT_MIN, INT_MAX}) {
        EXPECT_EQ(evalcalc_code_name(code), nullptr) << code;
        EXPECT_EQ(evalcalc_code_description(code), nullptr) << code;
    }
}

// The kinds' one spelling, which Python and JavaScript show too.
TEST(CInterfaceTest, BoxKindsHaveOneName) {
    EXPECT_STREQ(evalcalc_box_kind_name(EVALCALC_BOX_RUNTIME_ERROR), "runtime_error");
    EXPECT_STREQ(evalcalc_box_kind_name(EVALCALC_BOX_RESULT), "result");
    EXPECT_STREQ(evalcalc_box_kind_name(EVALCALC_BOX_ERROR), "error");
    // A kind without a name gives null and not an empty string, so a caller must check before
    // using the result.
    for (const int kind : {0, 4, -1, INT_MAX}) {
        EXPECT_EQ(evalcalc_box_kind_name(kind), nullptr) << kind;
    }
}

TEST(CInterfaceTest, OutcomeCarriesCodeTextValueBoxesAndFault) {
    ContextHandle context(evalcalc_new(EVALCALC_BUILD_FIRST));
    // The separator stays with the context, so it holds for every evaluation that follows, and 1/2
    // is shown as 0,5 while the value remains the plain double 0.5.
    ASSERT_EQ(evalcalc_set_decimal_separator(context.get(), ",", 1), EVALCALC_OK);
    const OutcomeHandle half = EvaluateText(context.get(), "1/2");
    EXPECT_EQ(TextOf(half.get()), "0,5");
    double value = 0;
    ASSERT_EQ(evalcalc_outcome_value(half.get(), &value), EVALCALC_OK);
    EXPECT_EQ(value, 0.5);

    const OutcomeHandle root = EvaluateText(context.get(), "SQR(-1)+LOG(0)");
    size_t count = 0;
    ASSERT_EQ(evalcalc_outcome_box_count(root.get(), &count), EVALCALC_OK);
    // Stops here if the count is wrong, since the loop uses it to index the two expected texts.
    ASSERT_EQ(count, 2u);
    // The boxes come in the order in which they were raised: the root on the left of the sum
    // reports before the logarithm on its right.
    const char* expected[] = {"sqrt: DOMAIN error", "log: SING error"};
    for (size_t i = 0; i < count; ++i) {
        int kind = 0;
        const char* text = nullptr;
        size_t length = 0;
        ASSERT_EQ(evalcalc_outcome_box(root.get(), i, &kind, &text, &length), EVALCALC_OK);
        EXPECT_EQ(kind, EVALCALC_BOX_RUNTIME_ERROR);
        EXPECT_EQ(std::string(text, length), expected[i]);
    }

    const OutcomeHandle wrong = EvaluateText(context.get(), "2)");
    EXPECT_EQ(CodeOf(wrong.get()), 8);
    EXPECT_EQ(TextOf(wrong.get()), "Error: Wrong bracket placement!");

    // Evaluated right before the overflow, so that a value left over from the previous evaluation
    // would be 8. It is read only after the overflow has run, which also shows that an outcome
    // keeps its own value when the context goes on.
    const OutcomeHandle eight = EvaluateText(context.get(), "8");
    const OutcomeHandle overflow = EvaluateText(context.get(), "10^308+10^308");
    int escaped = 0;
    const char* message = nullptr;
    size_t length = 0;
    ASSERT_EQ(evalcalc_outcome_fault(overflow.get(), &escaped, &message, &length), EVALCALC_OK);
    EXPECT_EQ(escaped, 1);
    EXPECT_EQ(std::string(message, length), "Floating point overflow");
    // An escaped fault is no number: the value is not the previous one.
    ASSERT_EQ(evalcalc_outcome_value(eight.get(), &value), EVALCALC_OK);
    EXPECT_EQ(value, 8);
    ASSERT_EQ(evalcalc_outcome_value(overflow.get(), &value), EVALCALC_OK);
    EXPECT_TRUE(std::isnan(value));
    ASSERT_EQ(evalcalc_outcome_value(wrong.get(), &value), EVALCALC_OK);
    EXPECT_TRUE(std::isnan(value)) << "an error text is no number either";
    // The message of an escaped fault is found only through evalcalc_outcome_fault; the outcome's
    // text stays empty.
    EXPECT_EQ(TextOf(overflow.get()), "");

    evalcalc_outcome* shown = nullptr;
    ASSERT_EQ(evalcalc_evaluate_showing(context.get(), "2+3", 3, &shown), EVALCALC_OK);
    // Takes over the outcome at once, so that the ASSERTs below can leave the test without leaking
    // it.
    const OutcomeHandle owned(shown);
    ASSERT_EQ(evalcalc_outcome_box_count(shown, &count), EVALCALC_OK);
    ASSERT_EQ(count, 1u);
    int kind = 0;
    const char* text = nullptr;
    ASSERT_EQ(evalcalc_outcome_box(shown, 0, &kind, &text, &length), EVALCALC_OK);
    EXPECT_EQ(kind, EVALCALC_BOX_RESULT);
    EXPECT_EQ(std::string(text, length), "Result: 5");
}

TEST(CInterfaceTest, FormatNumberWritesTheShownText) {
    struct Row {
        int line;
        double value;
        // A view, because the C call needs the length in bytes: the middle dot is one character
        // but takes two bytes in UTF-8.
        std::string_view separator;
        const char* text;
    };
    // The cases cover both separators in common use, the switch to an exponent at 1e15, a negative
    // zero that is shown without its sign, fifteen digits for a third, and a separator longer than
    // one byte.
    const Row rows[] = {
        ROW(1.5, ",", "1,5"),
        ROW(1.5, ".", "1.5"),
        ROW(1e15, ".", "1E15"),
        ROW(-0.0, ".", "0"),
        ROW(1.0 / 3, "·", "0·333333333333333"),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        char buffer[64];
        size_t length = 0;
        ASSERT_EQ(evalcalc_format_number(row.value, row.separator.data(), row.separator.size(),
                                         buffer, sizeof buffer, &length),
                  EVALCALC_OK);
        EXPECT_EQ(std::string(buffer, length), row.text);
        // The reported length leaves out the closing NUL, which is written right after the text.
        EXPECT_EQ(buffer[length], '\0');
    }
    size_t needed = 0;
    // A null buffer is allowed with size 0 and asks for the length alone. The status is still
    // EVALCALC_ERROR_BUFFER_TOO_SMALL, and needed is set all the same.
    EXPECT_EQ(evalcalc_format_number(123.25, ".", 1, nullptr, 0, &needed),
              EVALCALC_ERROR_BUFFER_TOO_SMALL);
    // 123.25 has six characters. The closing NUL is not counted, so a caller has to provide needed
    // + 1 bytes, seven in this case.
    EXPECT_EQ(needed, 6u);
}

// The project's version (CMake's project()), the one every interface reports.
TEST(CInterfaceTest, VersionIsTheProjects) {
    // Compares the library with the version given by the build, while the batch tests compare it
    // with the header's macros. Together they keep the header and the project in step.
    EXPECT_STREQ(evalcalc_version(), EVALCALC_PROJECT_VERSION);
    EXPECT_STREQ(evalcalc::Version(), evalcalc_version());
}

}  // namespace
