// The engine library's C interface under random sequences of calls, each
// held against the C++ interface: a C context and a C++ Context with the same
// build and separator are given the same calls, so that they also draw the
// same random numbers.
//
// The input: a first byte, the build (bit 0) and the separator (bits 1-4,
// an index into kSeparators) of the first context; then operations, each a
// byte (its value modulo the number of operations) and its operands: texts
// as a length byte (255: two more bytes, little endian) and that many bytes
// (NULs and bytes that are not UTF-8 included), numbers as bytes.
//
// Invariants:
// - Every call answers the status its arguments ask for: a null handle, a
//   null text with a length or a null place for a result
//   EVALCALC_ERROR_NULL_ARGUMENT; a length beyond PTRDIFF_MAX (given with a
//   real text of a few bytes, which must not be read), a separator that is
//   not one character other than a control, a thread count below 1, an
//   index beyond the boxes or rows EVALCALC_ERROR_INVALID_ARGUMENT; a small
//   buffer EVALCALC_ERROR_BUFFER_TOO_SMALL with the length still told.
// - A refused call changes nothing: its place for an outcome or batch is
//   set to null, a batch writes no code, and later answers are still those
//   of the C++ context, which never saw the call.
// - An evaluation's outcome, silent or showing, is the C++ one: code, shown
//   text (also NUL-terminated), value bits, boxes with kind and text,
//   escaped fault and message.
// - A batch on one thread answers as the C++ context's loop of Evaluate and
//   carries its random draws on; on more threads each contiguous part
//   answers as a new C++ context with the same settings, and the context is
//   left as it was. Codes and values (NaN where a row is not a number) are
//   the rows' own.
// - evalcalc_format_number, evalcalc_error_text and evalcalc_version say
//   what FormatNumber, ErrorText and Version say.
// A text that names a clock function may read another time in each
// interface: its outcome is checked for consistency only. If it names RND
// as well, its draws may differ, and RND is compared no more until the next
// new context (or part of a batch).
// Memory: every outcome and batch is freed, so LeakSanitizer sees what the
// interface itself leaks.

#include <evalcalc/evalcalc.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.h"

namespace {

using evalcalc::fuzz::Require;

// Separators to choose from: good ones of one to four bytes, and every kind
// of refused one.
constexpr std::array<std::string_view, 16> kSeparators = {
    ".",  ",",    "\xC2\xB7", "\xD9\xAB", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E", "'", " ", "", "..",
    "\n", "\x7F", "\xC2\x85", "\xFF",     "\xC3",         {"\0", 1},
};

// Lengths no text has: (size_t)-1 is "up to the NUL" to some C libraries.
constexpr std::array<std::size_t, 4> kHugeLengths = {
    static_cast<std::size_t>(PTRDIFF_MAX) + 1, static_cast<std::size_t>(-1),
    static_cast<std::size_t>(-2), static_cast<std::size_t>(PTRDIFF_MAX) + 4096};

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : whole(reinterpret_cast<const char*>(data), size), rest(whole) {}

    bool Empty() const { return rest.empty(); }
    std::string_view Whole() const { return whole; }

    std::uint8_t Byte() {
        if (rest.empty()) {
            return 0;
        }
        const auto byte = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return byte;
    }

    std::uint64_t Word() {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) {
            word |= std::uint64_t{Byte()} << (8 * i);
        }
        return word;
    }

    std::string_view Text() {
        std::size_t length = Byte();
        if (length == 255) {
            length = Byte();
            length |= std::size_t{Byte()} << 8;
        }
        length = std::min(length, rest.size());
        const std::string_view text = rest.substr(0, length);
        rest.remove_prefix(length);
        return text;
    }

  private:
    std::string_view whole;
    std::string_view rest;
};

// A text in memory of exactly its own length, so that a read beyond it is
// AddressSanitizer's finding.
class ExactText {
  public:
    explicit ExactText(std::string_view text)
        : bytes(text.empty() ? nullptr : new char[text.size()]), size(text.size()) {
        if (!text.empty()) {
            std::memcpy(bytes.get(), text.data(), text.size());
        }
    }
    const char* Data() const { return bytes.get(); }
    std::size_t Size() const { return size; }
    std::string_view View() const { return {bytes.get(), size}; }

  private:
    std::unique_ptr<char[]> bytes;
    std::size_t size;
};

// The prepared form as far as names go: upper case, no spaces. Only ASCII
// letters make a name, and no byte that is not one joins two of them.
std::string NameLetters(std::string_view text) {
    std::string letters;
    for (const char c : text) {
        if (c != ' ') {
            letters += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return letters;
}

bool NamesAny(std::string_view text, std::initializer_list<std::string_view> names) {
    const std::string letters = NameLetters(text);
    for (const std::string_view name : names) {
        if (letters.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool NamesClock(std::string_view text) {
    return NamesAny(text, {"TIMER", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"});
}

bool NamesRandom(std::string_view text) {
    return NamesAny(text, {"RND"});
}

// Whether a text's outcome can be held against the other interface's, given
// whether the two random sequences may have parted; parts them when the
// text may draw differently.
bool Comparable(std::string_view text, bool& randomApart) {
    const bool clock = NamesClock(text);
    const bool random = NamesRandom(text);
    const bool comparable = !clock && !(random && randomApart);
    randomApart = randomApart || (clock && random);
    return comparable;
}

struct Answer {
    int code = 0;
    std::string text;
    std::uint64_t valueBits = 0;
    std::vector<std::pair<int, std::string>> boxes;
    bool faultEscaped = false;
    std::string faultMessage;

    bool operator==(const Answer&) const = default;
};

int KindNumber(evalcalc::BoxKind kind) {
    struct Row {
        evalcalc::BoxKind kind;
        int number;
    };
    constexpr Row kKinds[] = {{evalcalc::BoxKind::RuntimeError, EVALCALC_BOX_RUNTIME_ERROR},
                              {evalcalc::BoxKind::Result, EVALCALC_BOX_RESULT},
                              {evalcalc::BoxKind::Error, EVALCALC_BOX_ERROR}};
    for (const Row& row : kKinds) {
        if (row.kind == kind) {
            return row.number;
        }
    }
    return 0;
}

Answer AnswerOf(const evalcalc::Outcome& outcome) {
    Answer answer{outcome.code, outcome.text,         std::bit_cast<std::uint64_t>(outcome.value),
                  {},           outcome.faultEscaped, outcome.faultMessage};
    for (const evalcalc::Box& box : outcome.boxes) {
        answer.boxes.emplace_back(KindNumber(box.kind), box.text);
    }
    return answer;
}

std::string TextAt(const char* text, std::size_t length, std::string_view input) {
    Require(text != nullptr, "an outcome's text is never null", input);
    Require(text[length] == '\0', "an outcome's text ends in a NUL", input);
    return {text, length};
}

// Every accessor of an outcome, with good arguments and with null ones.
Answer AnswerOf(const evalcalc_outcome* outcome, std::string_view input) {
    Answer answer;
    const char* text = nullptr;
    std::size_t length = 0;
    Require(evalcalc_outcome_code(outcome, &answer.code) == EVALCALC_OK, "code read", input);
    Require(evalcalc_outcome_text(outcome, &text, &length) == EVALCALC_OK, "text read", input);
    answer.text = TextAt(text, length, input);
    double value = 0;
    Require(evalcalc_outcome_value(outcome, &value) == EVALCALC_OK, "value read", input);
    answer.valueBits = std::bit_cast<std::uint64_t>(value);
    std::size_t count = 0;
    Require(evalcalc_outcome_box_count(outcome, &count) == EVALCALC_OK, "box count read", input);
    for (std::size_t box = 0; box <= count; ++box) {
        int kind = 0;
        const int status = evalcalc_outcome_box(outcome, box, &kind, &text, &length);
        if (box == count) {
            Require(status == EVALCALC_ERROR_INVALID_ARGUMENT, "no box beyond the count", input);
            break;
        }
        Require(status == EVALCALC_OK, "box read", input);
        answer.boxes.emplace_back(kind, TextAt(text, length, input));
    }
    int escaped = -1;
    Require(evalcalc_outcome_fault(outcome, &escaped, &text, &length) == EVALCALC_OK, "fault read",
            input);
    Require(escaped == 0 || escaped == 1, "escaped is 0 or 1", input);
    answer.faultEscaped = escaped == 1;
    answer.faultMessage = TextAt(text, length, input);

    int number = 0;
    Require(evalcalc_outcome_code(outcome, nullptr) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_code(nullptr, &number) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_text(outcome, nullptr, &length) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_text(outcome, &text, nullptr) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_value(nullptr, &value) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_box_count(outcome, nullptr) == EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_box(outcome, 0, nullptr, &text, &length) ==
                    EVALCALC_ERROR_NULL_ARGUMENT &&
                evalcalc_outcome_fault(outcome, &number, &text, nullptr) ==
                    EVALCALC_ERROR_NULL_ARGUMENT,
            "an accessor refuses a null argument", input);
    return answer;
}

// What an outcome must be whatever the clock read: a final code, NaN and
// the code's message when it is not a number, boxes of known kinds.
// columns: the parts that the answer was asked to hold (a batch of
// evalcalc_evaluate_columns); a part left out is empty.
void CheckConsistent(const Answer& answer, std::string_view input,
                     unsigned columns = EVALCALC_COLUMNS_ALL) {
    const int code = answer.code;
    Require(code == 0 || code == 2 || code == 4 || code == 8 || code == 16, "a final code", input);
    const double value = std::bit_cast<double>(answer.valueBits);
    const bool text = (columns & EVALCALC_COLUMN_TEXT) != 0;
    const bool message = (columns & EVALCALC_COLUMN_FAULT) != 0;
    Require(text || answer.text.empty(), "no text unless asked for", input);
    Require(message || answer.faultMessage.empty(), "no fault message unless asked for", input);
    Require((columns & EVALCALC_COLUMN_BOXES) != 0 || answer.boxes.empty(),
            "no boxes unless asked for", input);
    if (answer.faultEscaped) {
        Require(
            std::isnan(value) && answer.text.empty() && (!message || !answer.faultMessage.empty()),
            "an escaped fault shows no number and has its message", input);
    } else if (code != 0) {
        Require(std::isnan(value) && (!text || answer.text == evalcalc::ErrorText(code)),
                "an error shows its message and no number", input);
    } else {
        Require(answer.faultMessage.empty(), "no message without a fault", input);
    }
    for (const auto& [kind, text] : answer.boxes) {
        Require(kind == EVALCALC_BOX_RUNTIME_ERROR || kind == EVALCALC_BOX_RESULT ||
                    kind == EVALCALC_BOX_ERROR,
                "a known kind of box", input);
    }
}

void CheckAnswer(const Answer& got, const evalcalc::Outcome& expected, bool comparable,
                 std::string_view input, unsigned columns = EVALCALC_COLUMNS_ALL) {
    CheckConsistent(got, input, columns);
    if (comparable) {
        Require(got == AnswerOf(expected), "the C outcome is the C++ one", input);
    }
}

struct ContextDeleter {
    void operator()(evalcalc_context* context) const { evalcalc_free(context); }
};

// A C context and the C++ one that mirrors it.
struct Pair {
    std::unique_ptr<evalcalc_context, ContextDeleter> c;
    std::unique_ptr<evalcalc::Context> cpp;
    bool randomApart = false;
};

void NewPair(Pair& pair, int build, std::string_view separator, std::string_view input) {
    pair.c.reset(evalcalc_new(build));
    pair.cpp.reset();
    pair.randomApart = false;
    if (build != EVALCALC_BUILD_FIRST && build != EVALCALC_BUILD_SECOND) {
        Require(pair.c == nullptr, "an unknown build gives no context", input);
        return;
    }
    Require(pair.c != nullptr, "a known build gives a context", input);
    pair.cpp = std::make_unique<evalcalc::Context>(
        build == EVALCALC_BUILD_FIRST ? evalcalc::Build::First : evalcalc::Build::Second);
    if (!separator.empty()) {
        const ExactText exact(separator);
        const int status = evalcalc_set_decimal_separator(pair.c.get(), exact.Data(), exact.Size());
        const bool good = evalcalc::IsDecimalSeparator(separator);
        Require(status == (good ? EVALCALC_OK : EVALCALC_ERROR_INVALID_ARGUMENT),
                "a new context takes a good separator", input);
        if (good) {
            pair.cpp->SetDecimalSeparator(std::string(separator));
        }
    }
}

std::string_view SeparatorOf(Input& in) {
    const std::uint8_t choice = in.Byte();
    return choice < 0x80 ? kSeparators[choice % kSeparators.size()] : in.Text();
}

void Evaluate(Pair& pair, Input& in, bool showing) {
    const ExactText text(in.Text());
    // An empty text may come as a null pointer or as an empty string.
    const char* data = text.Size() != 0 ? text.Data() : (in.Byte() & 1) != 0 ? nullptr : "";
    evalcalc_outcome* outcome = nullptr;
    const int status = showing
                           ? evalcalc_evaluate_showing(pair.c.get(), data, text.Size(), &outcome)
                           : evalcalc_evaluate(pair.c.get(), data, text.Size(), &outcome);
    Require(status == EVALCALC_OK && outcome != nullptr, "an evaluation is accepted", in.Whole());
    const evalcalc::Outcome expected = pair.cpp->Evaluate(text.View(), !showing);
    CheckAnswer(AnswerOf(outcome, in.Whole()), expected, Comparable(text.View(), pair.randomApart),
                in.Whole());
    evalcalc_outcome_free(outcome);
}

// The single calls with a bad argument: a null context, a null text with a
// length, a null place for the outcome, a length beyond PTRDIFF_MAX.
void Refused(Pair& pair, Input& in) {
    const std::uint8_t kind = in.Byte();
    const ExactText text(in.Text());
    const char* data = text.Size() == 0 ? "" : text.Data();
    const std::size_t huge = kHugeLengths[(kind >> 3) % kHugeLengths.size()];
    evalcalc_context* context = pair.c.get();
    struct Call {
        evalcalc_context* context;
        const char* text;
        std::size_t length;
        bool outcome;
        int status;
    };
    const std::array<Call, 5> calls = {{
        {nullptr, data, text.Size(), true, EVALCALC_ERROR_NULL_ARGUMENT},
        {context, nullptr, text.Size() + 1, true, EVALCALC_ERROR_NULL_ARGUMENT},
        {context, data, text.Size(), false, EVALCALC_ERROR_NULL_ARGUMENT},
        {context, data, huge, true, EVALCALC_ERROR_INVALID_ARGUMENT},
        {context, nullptr, huge, true, EVALCALC_ERROR_NULL_ARGUMENT},
    }};
    const Call& call = calls[kind % calls.size()];
    evalcalc_outcome* sentinel = reinterpret_cast<evalcalc_outcome*>(&pair);
    evalcalc_outcome* outcome = sentinel;
    evalcalc_outcome** place = call.outcome ? &outcome : nullptr;
    const int status = (kind & 4) != 0
                           ? evalcalc_evaluate_showing(call.context, call.text, call.length, place)
                           : evalcalc_evaluate(call.context, call.text, call.length, place);
    Require(status == call.status, "a refused evaluation answers its status", in.Whole());
    if (call.outcome) {
        Require(outcome == nullptr, "a refused evaluation gives a null outcome", in.Whole());
    }
    // The separator's refusals, of the same arguments.
    const int separatorStatus =
        evalcalc_set_decimal_separator(call.context, call.text, call.length);
    const bool goodSeparator = call.context != nullptr && call.length == text.Size() &&
                               call.text != nullptr && evalcalc::IsDecimalSeparator(text.View());
    if (call.status == EVALCALC_ERROR_NULL_ARGUMENT && call.outcome) {
        Require(separatorStatus == EVALCALC_ERROR_NULL_ARGUMENT,
                "a separator refuses what an evaluation refuses", in.Whole());
    } else if (call.length != text.Size()) {
        Require(separatorStatus == EVALCALC_ERROR_INVALID_ARGUMENT,
                "a separator of a length beyond PTRDIFF_MAX is refused", in.Whole());
    } else {
        Require(separatorStatus == (goodSeparator ? EVALCALC_OK : EVALCALC_ERROR_INVALID_ARGUMENT),
                "a separator is taken when it is one", in.Whole());
        if (goodSeparator) {
            pair.cpp->SetDecimalSeparator(std::string(text.View()));
        }
    }
}

void SetSeparator(Pair& pair, Input& in) {
    const ExactText separator(SeparatorOf(in));
    const char* data = separator.Size() != 0  ? separator.Data()
                       : (in.Byte() & 1) != 0 ? nullptr
                                              : "";
    const int status = evalcalc_set_decimal_separator(pair.c.get(), data, separator.Size());
    const bool good = evalcalc::IsDecimalSeparator(separator.View());
    Require(status == (good ? EVALCALC_OK : EVALCALC_ERROR_INVALID_ARGUMENT),
            "a separator is taken exactly when it is one character, not a control", in.Whole());
    if (good) {
        pair.cpp->SetDecimalSeparator(std::string(separator.View()));
    }
}

// A batch of up to eight rows. The operands: the row count and thread
// count, a byte of which results to ask for and which bad argument to give
// (0x40: through evalcalc_evaluate_columns, with the columns of the next
// byte, an unknown flag among them at times), then per row a byte of flags
// (a null text, a length beyond PTRDIFF_MAX) and its text.
void EvaluateMany(Pair& pair, Input& in) {
    const std::size_t count = in.Byte() % 9;
    const int threads = static_cast<int>(in.Byte() % 6) - 1;
    const std::uint8_t asked = in.Byte();
    const bool byColumns = (asked & 0x40) != 0;
    const unsigned columns = byColumns ? in.Byte() % 9U : EVALCALC_COLUMNS_ALL;
    std::vector<ExactText> texts;
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    bool nullRow = false;
    bool hugeRow = false;
    for (std::size_t row = 0; row < count; ++row) {
        const std::uint8_t flags = in.Byte();
        // A null row has no text of its own (and is allowed with no length).
        const bool null = (flags & 0x0F) == 1;
        texts.emplace_back(null ? std::string_view() : in.Text());
        const char* data = texts.back().Data();
        std::size_t length = texts.back().Size();
        if (null) {
            length = (flags & 0x10) != 0 ? 1 : 0;
            nullRow = nullRow || length != 0;
        } else if ((flags & 0x0F) == 2) {
            length = kHugeLengths[(flags >> 4) % kHugeLengths.size()];
            data = data == nullptr ? "" : data;
            hugeRow = true;
        }
        pointers.push_back(data);
        lengths.push_back(length);
    }
    const bool nullArrays = count != 0 && (asked & 0x18) != 0;
    const int expectedStatus =
        (asked & 0x20) != 0 || nullArrays || nullRow               ? EVALCALC_ERROR_NULL_ARGUMENT
        : threads < 1 || hugeRow || columns > EVALCALC_COLUMNS_ALL ? EVALCALC_ERROR_INVALID_ARGUMENT
                                                                   : EVALCALC_OK;
    // Neither is anything a row can give.
    constexpr int kUnwritten = -7;
    constexpr std::uint64_t kUnwrittenValue = 0x7FF4DEADBEEF0001u;
    std::vector<int> codes(count, kUnwritten);
    std::vector<double> values(count, std::bit_cast<double>(kUnwrittenValue));
    evalcalc_batch* batch = reinterpret_cast<evalcalc_batch*>(&pair);
    evalcalc_context* context = (asked & 0x20) != 0 ? nullptr : pair.c.get();
    const char* const* textsGiven = (asked & 0x08) != 0 ? nullptr : pointers.data();
    const std::size_t* lengthsGiven = (asked & 0x10) != 0 ? nullptr : lengths.data();
    int* codesAsked = (asked & 1) != 0 ? codes.data() : nullptr;
    double* valuesAsked = (asked & 2) != 0 ? values.data() : nullptr;
    evalcalc_batch** batchAsked = (asked & 4) != 0 ? &batch : nullptr;
    const int status =
        byColumns ? evalcalc_evaluate_columns(context, textsGiven, lengthsGiven, count, threads,
                                              columns, codesAsked, valuesAsked, batchAsked)
                  : evalcalc_evaluate_many(context, textsGiven, lengthsGiven, count, threads,
                                           codesAsked, valuesAsked, batchAsked);
    Require(status == expectedStatus, "a batch answers the status its arguments ask for",
            in.Whole());
    if ((asked & 4) != 0 && status != EVALCALC_OK) {
        Require(batch == nullptr, "a refused batch gives no batch", in.Whole());
    }
    if (status != EVALCALC_OK) {
        for (const int code : codes) {
            Require(code == kUnwritten, "a refused batch writes no code", in.Whole());
        }
        return;
    }

    // What the C++ interface answers: one thread, its context's loop; more,
    // a new context with the same settings for each contiguous part.
    std::vector<evalcalc::Outcome> expected;
    std::vector<bool> comparable;
    // At most one part per row and per processor.
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t parts =
        threads <= 1 ? 1 : std::min({static_cast<std::size_t>(threads), count, processors});
    for (std::size_t part = 0; part < parts; ++part) {
        std::unique_ptr<evalcalc::Context> own;
        bool ownApart = false;
        evalcalc::Context* context = pair.cpp.get();
        bool* apart = &pair.randomApart;
        if (threads > 1) {
            own = std::make_unique<evalcalc::Context>(pair.cpp->CurrentSettings());
            context = own.get();
            apart = &ownApart;
        }
        for (std::size_t row = part * count / parts; row < (part + 1) * count / parts; ++row) {
            expected.push_back(context->Evaluate(texts[row].View(), true));
            comparable.push_back(Comparable(texts[row].View(), *apart));
        }
    }
    std::size_t rows = 0;
    if ((asked & 4) != 0) {
        Require(evalcalc_batch_count(batch, &rows) == EVALCALC_OK && rows == count,
                "a batch has a row per text", in.Whole());
        const evalcalc_outcome* beyond = nullptr;
        Require(evalcalc_batch_outcome(batch, count, &beyond) == EVALCALC_ERROR_INVALID_ARGUMENT &&
                    evalcalc_batch_outcome(batch, 0, nullptr) == EVALCALC_ERROR_NULL_ARGUMENT &&
                    evalcalc_batch_count(batch, nullptr) == EVALCALC_ERROR_NULL_ARGUMENT,
                "a batch refuses a row beyond its count and null places", in.Whole());
    }
    for (std::size_t row = 0; row < count; ++row) {
        // A batch keeps only the parts of each row asked for; the others
        // are empty.
        evalcalc::Outcome want = expected[row];
        if ((columns & EVALCALC_COLUMN_TEXT) == 0) {
            want.text.clear();
        }
        if ((columns & EVALCALC_COLUMN_BOXES) == 0) {
            want.boxes.clear();
        }
        if ((columns & EVALCALC_COLUMN_FAULT) == 0) {
            want.faultMessage.clear();
        }
        if ((asked & 4) != 0) {
            const evalcalc_outcome* outcome = nullptr;
            Require(evalcalc_batch_outcome(batch, row, &outcome) == EVALCALC_OK, "a row is read",
                    in.Whole());
            CheckAnswer(AnswerOf(outcome, in.Whole()), want, comparable[row], in.Whole(), columns);
        }
        if ((asked & 1) != 0) {
            Require(codes[row] == 0 || codes[row] == 2 || codes[row] == 4 || codes[row] == 8 ||
                        codes[row] == 16,
                    "a batch writes a final code", in.Whole());
            Require(!comparable[row] || codes[row] == want.code, "a row's code is the C++ one",
                    in.Whole());
        }
        if ((asked & 2) != 0) {
            if (comparable[row]) {
                const double number = want.code != 0 || want.faultEscaped
                                          ? std::numeric_limits<double>::quiet_NaN()
                                          : want.value;
                Require(std::bit_cast<std::uint64_t>(values[row]) ==
                            std::bit_cast<std::uint64_t>(number),
                        "a row's value is the C++ one, NaN when it is no number", in.Whole());
            } else {
                Require(std::bit_cast<std::uint64_t>(values[row]) != kUnwrittenValue,
                        "a batch writes every value", in.Whole());
            }
            if ((asked & 1) != 0 && codes[row] != 0) {
                Require(std::isnan(values[row]), "a row with an error code is no number",
                        in.Whole());
            }
        }
    }
    if ((asked & 4) != 0) {
        evalcalc_batch_free(batch);
    }
}

// The operands: the value's bits, the separator, the buffer's size and
// whether to give the separator a length beyond PTRDIFF_MAX.
void FormatNumber(Input& in) {
    const double value = std::bit_cast<double>(in.Word());
    const ExactText separator(SeparatorOf(in));
    const std::uint8_t sizing = in.Byte();
    const std::size_t size = sizing % 48;
    std::vector<char> buffer(size, '\x55');
    std::size_t length = 12345;
    if ((sizing & 0x80) != 0) {
        const std::size_t huge = kHugeLengths[(sizing >> 5) % kHugeLengths.size()];
        Require(evalcalc_format_number(value, separator.Size() == 0 ? "." : separator.Data(), huge,
                                       buffer.data(), size,
                                       &length) == EVALCALC_ERROR_INVALID_ARGUMENT &&
                    length == 12345,
                "a separator length beyond PTRDIFF_MAX is refused", in.Whole());
        return;
    }
    const int status = evalcalc_format_number(value, separator.Data(), separator.Size(),
                                              size == 0 ? nullptr : buffer.data(), size, &length);
    std::string expected;
    try {
        expected = evalcalc::FormatNumber(value, separator.View());
    } catch (const std::invalid_argument&) {
        Require(status == EVALCALC_ERROR_INVALID_ARGUMENT,
                "a number with a bad separator is refused", in.Whole());
        return;
    }
    Require(length == expected.size(), "the length of the text is told", in.Whole());
    if (expected.size() + 1 > size) {
        Require(status == EVALCALC_ERROR_BUFFER_TOO_SMALL, "a small buffer is told", in.Whole());
        return;
    }
    Require(status == EVALCALC_OK && std::string_view(buffer.data(), length) == expected &&
                buffer[length] == '\0',
            "the number is written as the C++ interface writes it", in.Whole());
}

void Texts(Input& in) {
    const auto code = static_cast<int>(static_cast<std::int16_t>(in.Byte() | in.Byte() << 8));
    for (const int asked : {code, code & 0x1F}) {
        const char* text = evalcalc_error_text(asked);
        Require(text != nullptr && text == evalcalc::ErrorText(asked),
                "an error text is the C++ one", in.Whole());
    }
    Require(std::string_view(evalcalc_version()) == evalcalc::Version() &&
                std::string_view(evalcalc_version()) == EVALCALC_VERSION_TEXT,
            "the version is the header's", in.Whole());
}

void Renew(Pair& pair, Input& in) {
    const std::uint8_t choice = in.Byte();
    // Mostly a known build; now and then 0, 3 or -1.
    constexpr std::array<int, 8> kBuilds = {EVALCALC_BUILD_FIRST,
                                            EVALCALC_BUILD_SECOND,
                                            EVALCALC_BUILD_FIRST,
                                            EVALCALC_BUILD_SECOND,
                                            EVALCALC_BUILD_FIRST,
                                            0,
                                            3,
                                            -1};
    NewPair(pair, kBuilds[choice % kBuilds.size()], SeparatorOf(in), in.Whole());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t first = in.Byte();
    Pair pair;
    NewPair(pair, (first & 1) != 0 ? EVALCALC_BUILD_SECOND : EVALCALC_BUILD_FIRST,
            kSeparators[(first >> 1) % kSeparators.size()], in.Whole());
    while (!in.Empty()) {
        const std::uint8_t operation = in.Byte() % 8;
        if (operation == 7) {
            FormatNumber(in);
            continue;
        }
        if (operation == 6) {
            Texts(in);
            continue;
        }
        if (operation == 5 || pair.c == nullptr) {
            Renew(pair, in);
            continue;
        }
        switch (operation) {
            case 0:
            case 1:
                Evaluate(pair, in, operation == 1);
                break;
            case 2:
                SetSeparator(pair, in);
                break;
            case 3:
                EvaluateMany(pair, in);
                break;
            default:
                Refused(pair, in);
                break;
        }
    }
    return 0;
}
