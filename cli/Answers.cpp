/*
 * Turns input lines into answers in plain, table or JSON form. AnswerLines pulls lines from the
 * reader, numbers them and hands those it does not skip to AnswerLine, which evaluates the text
 * and passes the outcome to AnswerWriter. The writer builds the answer in its one reused buffer
 * and then sends it whole to the output channel; plain format sends its diagnostics to standard
 * error before that. A line lost to memory exhaustion takes a separate path that needs only a
 * small stack buffer. The line number and the success flag belong to the caller and carry over
 * from call to call.
 */
#include "cli/Answers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "cli/OutputChannel.h"

namespace evalcalc::cli {

namespace {

// Length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    // Reads the first byte unchecked, so text must not be empty; AppendJsonString calls this only
    // with a byte at hand.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0x80 to 0xBF can only continue a sequence, and 0xC0 and 0xC1 could only start overlong
    // forms, so all of them end in the 0 below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        // Only the second byte has the narrowed range; later ones take 0x80 to 0xBF. E0 80 80
        // fails at i = 1 because 0x80 is below 0xA0, while E2 82 AC passes with length 3.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
    constexpr std::string_view kHex = "0123456789abcdef";
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

#if defined(__cpp_lib_to_chars)
// The shortest form of a double takes at most 24 characters, so 32 suffice; on an error nothing
// would be appended.
void AppendJsonNumber(std::string& out, double value) {
    char digits[32];
    const auto [end, status] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, status == std::errc() ? end : digits);
}
#else
// For C++ libraries without the floating-point to_chars (emscripten's):
// the same text that to_chars gives, the shortest digits that read back as
// the value, written plain or with an exponent, whichever is shorter (plain
// on a tie).
void AppendJsonNumber(std::string& out, double value) {
    // The value must be finite: the search for 'e' below relies on it, and AppendJsonObject checks
    // it before calling.
    char text[40];
    int length = 0;
    // Seventeen significant digits identify any double, so the loop ends with a text that reads
    // back exactly; 0.1 already stops at one digit, as "1e-01".
    for (int precision = 1; precision <= 17; ++precision) {
        length = std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    const std::string_view scientific(text, static_cast<std::size_t>(length));
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    const bool negative = scientific[0] == '-';
    const int exponent = std::atoi(scientific.data() + e + 1);
    const auto count = static_cast<int>(digits.size());
    std::string plain = negative ? "-" : "";
    // 0.0015 is "1.5e-03": digits "15" and exponent -3 give "0.", two zeros and "15".
    if (exponent < 0) {
        plain += "0.";
        plain.append(static_cast<std::size_t>(-exponent - 1), '0');
        plain += digits;
    } else if (exponent + 1 >= count) {
        // A whole number is written with all its exact digits, as to_chars
        // writes it: the same length as the shortest digits with zeros.
        char whole[400];
        // Replaces the sign set above, since snprintf writes its own. The largest double has 309
        // digits, well within the buffer.
        plain.assign(whole,
                     static_cast<std::size_t>(std::snprintf(whole, sizeof whole, "%.0f", value)));
    } else {
        // 12.5 is "1.25e+01": digits "125" and exponent 1 put the point after the second digit.
        plain += digits.substr(0, static_cast<std::size_t>(exponent + 1));
        plain += '.';
        plain += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    // 10000 ties with "1e+04" at five characters and stays plain; 100000 is longer than "1e+05"
    // and takes the exponent.
    if (plain.size() <= scientific.size()) {
        out += plain;
    } else {
        out += scientific;
    }
}
#endif

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            if (const std::size_t length = Utf8SequenceLength(text.substr(i))) {
                out.append(text.substr(i, length));
                i += length;
            } else {
                // Moves on by one byte only, so that a valid sequence starting right after a stray
                // byte is still recognised.
                AppendUnicodeEscape(out, byte);
                ++i;
            }
            continue;
        }
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    AppendUnicodeEscape(out, byte);
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++i;
    }
    out += '"';
}

bool AnswerLine(LineEvaluator& evaluator, AnswerWriter& writer, std::string_view line,
                std::size_t lineNumber) {
    // The try covers the writing as well as the evaluation, because building the answer allocates
    // too. Write sends the answer only once it is complete, so running out while building it
    // leaves no partial answer ahead of the replacement.
    try {
        const Outcome outcome = evaluator.Evaluate(line);
        writer.Write(outcome, lineNumber, line);
        return !outcome.faultEscaped && outcome.code == 0;
    } catch (const std::bad_alloc&) {
        writer.WriteOutOfMemory(lineNumber);
        return false;
    }
}

// Only spaces count as blank, so a line holding just a tab is not skipped. An empty line is, and
// so is "  # note".
bool IsSkipped(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos || line[first] == '#';
}

bool IsSkipped(OutputFormat format, std::string_view line) {
    return format == OutputFormat::Plain && IsSkipped(line);
}

void AnswerLines(LineReader& reader, LineEvaluator& evaluator, AnswerWriter& writer,
                 std::size_t& lineNumber, bool& allSucceeded) {
    std::string_view line;
    while (!writer.Failed() && reader.Next(line)) {
        ++lineNumber;
        // The text of a lost line is not looked at, so it counts as a failure without the
        // exemption for blank and # lines.
        if (reader.LineLost()) {
            writer.WriteOutOfMemory(lineNumber);
            allSucceeded = false;
            continue;
        }
        if (IsSkipped(writer.Format(), line)) {
            continue;
        }
        // Blank and # lines count neither way in any format: machine output
        // answers them, but the exit status stays that of plain output.
        const bool succeeded = AnswerLine(evaluator, writer, line, lineNumber);
        // Uses the overload without a format on purpose: the other one is false for every line in
        // machine output. Once false, the flag stays false.
        allSucceeded = (succeeded || IsSkipped(line)) && allSucceeded;
    }
}

LineEvaluator::LineEvaluator(Build build, const std::string& decimalSeparator, ClockSource clock)
    : context(Settings{build, decimalSeparator, {}, std::move(clock)}) {}

LineEvaluator::~LineEvaluator() = default;

namespace {

// Advice for an error's line; none for a number or a maths fault, whose
// text is no spelling to mend.
Hint HintOf(const Outcome& outcome, std::string_view text) {
    const bool error = !outcome.faultEscaped && outcome.code != 0 &&
                       outcome.code != static_cast<int>(ErrorCode::Fault);
    return error ? HintFor(text) : Hint{};
}

// code, text, boxes and fault between tabs.
void AppendTableRow(std::string& line, const Outcome& outcome) {
    // All three tabs are written even around empty fields, so a row keeps four columns: code 0
    // with text 5 and nothing else is "0", tab, "5", tab, tab. WriteOutOfMemory repeats this shape
    // by hand.
    line += std::to_string(outcome.code);
    line += '\t';
    line += outcome.text;
    line += '\t';
    for (std::size_t i = 0; i < outcome.boxes.size(); ++i) {
        line += i == 0 ? "" : "|";
        line += outcome.boxes[i].text;
    }
    line += '\t';
    if (outcome.faultEscaped) {
        line += outcome.faultMessage;
    }
}

// The members of eval-cli(1)'s JSON OUTPUT, in their order.
void AppendJsonObject(std::string& line, const Outcome& outcome, std::size_t lineNumber,
                      const Hint& hint) {
    // WriteOutOfMemory spells out the same members in a fixed format string, so a member added,
    // renamed or moved here must change there too.
    line += "{\"line\":" + std::to_string(lineNumber) +
            ",\"code\":" + std::to_string(outcome.code) + ",\"text\":";
    AppendJsonString(line, outcome.text);
    line += ",\"value\":";
    // JSON has no spelling for infinity or NaN.
    if (std::isfinite(outcome.value)) {
        AppendJsonNumber(line, outcome.value);
    } else {
        line += "null";
    }
    line += outcome.Ok() ? ",\"ok\":true" : ",\"ok\":false";
    line += ",\"boxes\":[";
    for (std::size_t i = 0; i < outcome.boxes.size(); ++i) {
        line += i == 0 ? "" : ",";
        AppendJsonString(line, outcome.boxes[i].text);
    }
    line += "],\"fault\":";
    if (outcome.faultEscaped) {
        AppendJsonString(line, outcome.faultMessage);
    } else {
        line += "null";
    }
    line += ",\"hint\":";
    // An empty hint text is the sign for no hint; the column then means nothing.
    if (!hint.text.empty()) {
        line += "{\"column\":" + std::to_string(hint.column) + ",\"text\":";
        AppendJsonString(line, hint.text);
        line += '}';
    } else {
        line += "null";
    }
    line += '}';
}

// What goes to standard error beside a plain answer: the escaped fault as
// the windows' error box says it, the maths reports, the hint, code 16's
// words.
std::string Diagnostics(const Outcome& outcome, const Hint& hint) {
    std::string diagnostics;
    if (outcome.faultEscaped) {
        diagnostics += outcome.faultMessage + ".\n";
    }
    for (const Box& box : outcome.boxes) {
        diagnostics += box.text + '\n';
    }
    if (!hint.text.empty()) {
        diagnostics +=
            "eval-cli: hint: column " + std::to_string(hint.column) + ": " + hint.text + "\n";
    }
    // An escaped fault has already given its message above, so this is only for a fault that came
    // back as a code. HintOf gives no hint in either case.
    if (!outcome.faultEscaped && outcome.code == static_cast<int>(ErrorCode::Fault)) {
        diagnostics +=
            "eval-cli: " + std::string(evalcalc_code_description(outcome.code)) + " (code 16)\n";
    }
    return diagnostics;
}

}  // namespace

void AnswerWriter::Write(const Outcome& outcome, std::size_t lineNumber, std::string_view text) {
    line.clear();
    switch (format) {
        case OutputFormat::Table:
            AppendTableRow(line, outcome);
            break;
        case OutputFormat::Json:
            AppendJsonObject(line, outcome, lineNumber, HintOf(outcome, text));
            break;
        case OutputFormat::Plain:
            // The diagnostics go first, so that on a terminal they stand on
            // their own lines above the answer they belong to.
            StandardError().Write(Diagnostics(outcome, HintOf(outcome, text)));
            // An escaped fault leaves an empty line on the output, so the answer still takes up
            // its place.
            if (!outcome.faultEscaped) {
                line += outcome.text;
            }
            break;
    }
    line += '\n';
    output.Write(line);
}

void AnswerWriter::WriteOutOfMemory(std::size_t lineNumber) {
    StandardError().Write("eval-cli: out of memory\n");
    // The longest answer, JSON with a 20-digit line number and an 11-character code, comes to 119
    // characters, so nothing is cut and length can be used below as it is.
    char answer[128];
    int length = 0;
    switch (format) {
        case OutputFormat::Table:
            length = std::snprintf(answer, sizeof answer, "%d\t\t\t\n", kOutOfMemoryCode);
            break;
        case OutputFormat::Json:
            length = std::snprintf(answer, sizeof answer,
                                   "{\"line\":%zu,\"code\":%d,\"text\":\"\",\"value\":null,"
                                   "\"ok\":false,\"boxes\":[],\"fault\":null,\"hint\":null}\n",
                                   lineNumber, kOutOfMemoryCode);
            break;
        case OutputFormat::Plain:
            length = std::snprintf(answer, sizeof answer, "\n");
            break;
    }
    output.Write(std::string_view(answer, static_cast<std::size_t>(length)));
}

void AnswerWriter::WriteText(std::string_view text) {
    output.Write(text);
}

// Does not flush, so an error in text still buffered shows here only after a later send; the final
// verdict has to come from WriteError.
bool AnswerWriter::Failed() const {
    return output.Error() != 0;
}

int AnswerWriter::WriteError() {
    output.Flush();
    return output.Error();
}

}  // namespace evalcalc::cli
