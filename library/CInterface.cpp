// The C interface over the C++ one. Every entry checks its arguments before
// it touches them and catches everything, so that no C++ exception reaches a
// C caller.

#include <evalcalc/evalcalc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Evaluator.h"

// The handle holds the C++ context by value, so deleting the handle destroys the context with it,
// and every pointer passed to an entry must come from evalcalc_new.
struct evalcalc_context {
    evalcalc::Context context;
};

// One layout serves both a single outcome allocated by Evaluate and a row inside a batch, so the
// same evalcalc_outcome_ readers work on either. Ownership differs: a single outcome is freed on
// its own, a row goes with its batch.
struct evalcalc_outcome {
    evalcalc::Outcome outcome;
};

// The vector gets its full size before any row is filled and is not resized afterwards, so a
// pointer to a row stays valid until the batch is freed.
struct evalcalc_batch {
    std::vector<evalcalc_outcome> rows;
};

namespace {

// The C numbers of the box kinds.
constexpr std::pair<evalcalc::BoxKind, int> kBoxKindNumbers[] = {
    {evalcalc::BoxKind::RuntimeError, EVALCALC_BOX_RUNTIME_ERROR},
    {evalcalc::BoxKind::Result, EVALCALC_BOX_RESULT},
    {evalcalc::BoxKind::Error, EVALCALC_BOX_ERROR},
};

// A linear search of the three-row table above, which evalcalc_box_kind_name reads in the other
// direction. A new box kind needs a row there to be told apart in C.
int KindNumber(evalcalc::BoxKind kind) {
    for (const auto& [known, number] : kBoxKindNumbers) {
        if (known == kind) {
            return number;
        }
    }
    // A kind without a row falls back to the runtime error number, the same fallback BoxKindName
    // uses for its name.
    return EVALCALC_BOX_RUNTIME_ERROR;
}

// The number is compared, not cast, because a C caller can pass any int and a cast would carry an
// unknown one into the engine as a Build.
std::optional<evalcalc::Build> BuildOf(int build) {
    if (build == EVALCALC_BUILD_FIRST) {
        return evalcalc::Build::First;
    }
    if (build == EVALCALC_BUILD_SECOND) {
        return evalcalc::Build::Second;
    }
    return std::nullopt;
}

// Runs the body and turns whatever it throws into a status number. A refused decimal separator
// arrives as std::invalid_argument; a nested call on a context that is already evaluating throws a
// plain std::logic_error and so ends as the internal error.
template <class Body>
int Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return EVALCALC_ERROR_OUT_OF_MEMORY;
    } catch (const std::invalid_argument&) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    } catch (...) {
        return EVALCALC_ERROR_INTERNAL;
    }
}

// Rows whose views a one-thread batch makes at a time: four of the engine's
// blocks of 1,024.
constexpr size_t kViewRows = 4096;

// A length beyond PTRDIFF_MAX is no real text's: C libraries pass (size_t)-1
// to mean "up to the terminating NUL", which this interface does not read.
bool IsTextLength(size_t length) {
    return length <= static_cast<size_t>(PTRDIFF_MAX);
}

// The shared body of the two single-line entries. The result pointer is cleared before any check,
// so a caller that ignores the status finds null and not an old pointer. On success the caller
// owns the new outcome.
int Evaluate(evalcalc_context* context, const char* text, size_t length, evalcalc_outcome** outcome,
             bool silent) {
    if (outcome != nullptr) {
        *outcome = nullptr;
    }
    // A null text is accepted with length 0 and stands for the empty line; with any other length
    // it is refused before it is read.
    if (context == nullptr || outcome == nullptr || (text == nullptr && length != 0)) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    if (!IsTextLength(length)) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        const std::string_view line =
            length == 0 ? std::string_view() : std::string_view(text, length);
        *outcome = new evalcalc_outcome{context->context.Evaluate(line, silent)};
        return EVALCALC_OK;
    });
}

// Lends the string's own storage without copying: the pointer is valid only as long as the outcome
// that holds the string. The text ends in a NUL, which the length does not count; the length is
// still needed where the text itself contains a NUL.
void GiveText(const std::string& from, const char** text, size_t* length) {
    *text = from.c_str();
    *length = from.size();
}

// Returns a pointer into the static table of CodeDescriptions, so it stays valid after the call.
// Null means that the number is not in the table.
const evalcalc::CodeDescription* FindCode(int code) {
    for (const evalcalc::CodeDescription& row : evalcalc::CodeDescriptions()) {
        if (static_cast<int>(row.code) == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

// Null covers both an unknown build number and a failed construction; the caller cannot tell them
// apart.
evalcalc_context* evalcalc_new(int build) {
    const std::optional<evalcalc::Build> kind = BuildOf(build);
    if (!kind) {
        return nullptr;
    }
    try {
        return new evalcalc_context{evalcalc::Context(*kind)};
    } catch (...) {
        return nullptr;
    }
}

void evalcalc_free(evalcalc_context* context) {
    delete context;
}

// An empty separator passes the checks here but is refused by the context, which gives the invalid
// argument status. The context checks before it assigns, so after a refusal the former separator
// still applies.
int evalcalc_set_decimal_separator(evalcalc_context* context, const char* separator,
                                   size_t length) {
    if (context == nullptr || (separator == nullptr && length != 0)) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    if (!IsTextLength(length)) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        context->context.SetDecimalSeparator(length == 0 ? std::string()
                                                         : std::string(separator, length));
        return EVALCALC_OK;
    });
}

// Silent leaves out the closing result or error box only; reports of the maths functions are still
// delivered during the evaluation.
int evalcalc_evaluate(evalcalc_context* context, const char* text, size_t length,
                      evalcalc_outcome** outcome) {
    return Evaluate(context, text, length, outcome, true);
}

// Adds the closing box to the reports. Without a box sink on the context it becomes the last entry
// of the outcome's boxes.
int evalcalc_evaluate_showing(evalcalc_context* context, const char* text, size_t length,
                              evalcalc_outcome** outcome) {
    return Evaluate(context, text, length, outcome, false);
}

// For outcomes from the two evaluate entries only. A row obtained from evalcalc_batch_outcome lies
// inside the batch's vector and must not be passed here. Null is allowed.
void evalcalc_outcome_free(evalcalc_outcome* outcome) {
    delete outcome;
}

int evalcalc_outcome_code(const evalcalc_outcome* outcome, int* code) {
    if (outcome == nullptr || code == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *code = outcome->outcome.code;
    return EVALCALC_OK;
}

// The text is borrowed from the outcome: copy it before freeing the outcome, or before freeing the
// batch if the outcome is a row.
int evalcalc_outcome_text(const evalcalc_outcome* outcome, const char** text, size_t* length) {
    if (outcome == nullptr || text == nullptr || length == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    GiveText(outcome->outcome.text, text, length);
    return EVALCALC_OK;
}

// The value is NaN whenever the code is not 0 or a fault escaped, so it needs no separate flag to
// be recognised as no number.
int evalcalc_outcome_value(const evalcalc_outcome* outcome, double* value) {
    if (outcome == nullptr || value == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *value = outcome->outcome.value;
    return EVALCALC_OK;
}

int evalcalc_outcome_ok(const evalcalc_outcome* outcome, int* ok) {
    if (outcome == nullptr || ok == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *ok = outcome->outcome.Ok() ? 1 : 0;
    return EVALCALC_OK;
}

int evalcalc_outcome_box_count(const evalcalc_outcome* outcome, size_t* count) {
    if (outcome == nullptr || count == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *count = outcome->outcome.boxes.size();
    return EVALCALC_OK;
}

// Valid indexes run from 0 to one less than evalcalc_outcome_box_count. On an error the three
// results are left untouched; on success the text is borrowed from the outcome.
int evalcalc_outcome_box(const evalcalc_outcome* outcome, size_t index, int* kind,
                         const char** text, size_t* length) {
    if (outcome == nullptr || kind == nullptr || text == nullptr || length == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    if (index >= outcome->outcome.boxes.size()) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    const evalcalc::Box& box = outcome->outcome.boxes[index];
    *kind = KindNumber(box.kind);
    GiveText(box.text, text, length);
    return EVALCALC_OK;
}

// An evaluation that no fault left gives 0 and an empty message. In a batch the message is also
// empty if the fault column was not asked for, so escaped is the field to test.
int evalcalc_outcome_fault(const evalcalc_outcome* outcome, int* escaped, const char** message,
                           size_t* length) {
    if (outcome == nullptr || escaped == nullptr || message == nullptr || length == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *escaped = outcome->outcome.faultEscaped ? 1 : 0;
    GiveText(outcome->outcome.faultMessage, message, length);
    return EVALCALC_OK;
}

// Can be called twice: first with a null buffer and size 0 to learn the length, then with a buffer
// of at least length + 1 bytes. Length may be null if the caller does not want it.
int evalcalc_format_number(double value, const char* separator, size_t separator_length,
                           char* buffer, size_t size, size_t* length) {
    if ((separator == nullptr && separator_length != 0) || (buffer == nullptr && size != 0)) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    if (!IsTextLength(separator_length)) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    return Guarded([&] {
        const std::string text = evalcalc::FormatNumber(
            value, separator_length == 0 ? std::string_view()
                                         : std::string_view(separator, separator_length));
        // Written before the size check, so that the too-small status still tells how much room is
        // needed.
        if (length != nullptr) {
            *length = text.size();
        }
        // The terminating NUL counts too: a text of 3 characters needs a size of 4, and size 3 is
        // refused with nothing written to the buffer.
        if (text.size() + 1 > size) {
            return EVALCALC_ERROR_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return EVALCALC_OK;
    });
}

// Asks for every column if the caller wants a batch and for none otherwise; codes and values are
// filled in both cases, since they do not depend on the columns.
int evalcalc_evaluate_many(evalcalc_context* context, const char* const* texts,
                           const size_t* lengths, size_t count, int threads, int* codes,
                           double* values, evalcalc_batch** batch) {
    return evalcalc_evaluate_columns(context, texts, lengths, count, threads,
                                     batch != nullptr ? EVALCALC_COLUMNS_ALL : 0U, codes, values,
                                     batch);
}

// All arguments of all rows are checked before the first row is evaluated, so a bad argument
// leaves codes and values untouched. A failure during the evaluation can leave some of their rows
// written, while the batch pointer stays null.
int evalcalc_evaluate_columns(evalcalc_context* context, const char* const* texts,
                              const size_t* lengths, size_t count, int threads, unsigned columns,
                              int* codes, double* values, evalcalc_batch** batch) {
    if (batch != nullptr) {
        *batch = nullptr;
    }
    if (context == nullptr || (count != 0 && (texts == nullptr || lengths == nullptr))) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    for (size_t row = 0; row < count; ++row) {
        if (texts[row] == nullptr && lengths[row] != 0) {
            return EVALCALC_ERROR_NULL_ARGUMENT;
        }
    }
    // Unknown column bits are refused, not ignored.
    if (threads < 1 || (columns & ~EVALCALC_COLUMNS_ALL) != 0) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    for (size_t row = 0; row < count; ++row) {
        if (!IsTextLength(lengths[row])) {
            return EVALCALC_ERROR_INVALID_ARGUMENT;
        }
    }
    // Without a batch no part of a row outlives its block.
    const unsigned kept = batch != nullptr ? columns : 0U;
    // The rows' views, from row first on, as many as fit in lines.
    const auto view = [&](std::size_t first, std::vector<std::string_view>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t row = first + i;
            lines[i] =
                lengths[row] != 0 ? std::string_view(texts[row], lengths[row]) : std::string_view();
        }
    };
    return Guarded([&] {
        // Owns the batch until the very end, so that an exception from any row frees it.
        std::unique_ptr<evalcalc_batch> made;
        if (batch != nullptr) {
            made = std::make_unique<evalcalc_batch>();
            // Sized up front because worker threads write into the rows at the same time; growing
            // the vector then would move rows under them.
            made->rows.resize(count);
        }
        // Called for one part's block at a time; parts write disjoint rows.
        // offset: the first row of the views that EvaluateInBlocks was given.
        std::size_t offset = 0;
        // With several threads this runs on the workers too, without a lock, which holds because
        // no row belongs to two parts. The row in the caller's arrays is offset + first + i: in
        // the second stretch of views, offset 4096, block start 1024 and i 5 give row 5125.
        const evalcalc::BatchBlockSink fill = [&](std::size_t, std::size_t first,
                                                  std::span<evalcalc::Outcome> block) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                const std::size_t row = offset + first + i;
                if (codes != nullptr) {
                    codes[row] = block[i].code;
                }
                if (values != nullptr) {
                    // An outcome that is no number already holds NaN.
                    values[row] = block[i].value;
                }
                if (made) {
                    // Moving is enough, as the block's slot is assigned a new outcome before it is
                    // read again.
                    made->rows[row].outcome = std::move(block[i]);
                }
            }
        };
        const evalcalc::Settings settings = context->context.CurrentSettings();
        // As EvaluateMany: a box sink is never called from two threads.
        if (settings.boxSink || threads <= 1) {
            // On this context, in order, a stretch of views at a time: views
            // of every row would be fresh memory as large as the codes and
            // values together, for rows that one thread reads once.
            std::vector<std::string_view> lines(std::min<size_t>(count, kViewRows));
            // 10,000 rows go as stretches of 4,096, 4,096 and 1,808. Each call numbers its rows
            // from 0 again, which is why the sink adds offset. With no rows the loop does not run.
            for (; offset < count; offset += lines.size()) {
                lines.resize(std::min(lines.size(), count - offset));
                view(offset, lines);
                evalcalc::EvaluateInBlocks(context->context, lines, kept, fill);
            }
        } else {
            // The parts run side by side over the whole range, so every view must exist before
            // they start; offset stays 0 here.
            std::vector<std::string_view> lines(count);
            view(0, lines);
            // Each part gets a new context made from the settings. These do not include the random
            // sequences, so this context's own are neither used nor advanced.
            evalcalc::EvaluateInBlocks(settings, lines, threads, kept, fill);
        }
        if (batch != nullptr) {
            *batch = made.release();
        }
        return EVALCALC_OK;
    });
}

int evalcalc_batch_count(const evalcalc_batch* batch, size_t* count) {
    if (batch == nullptr || count == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    *count = batch->rows.size();
    return EVALCALC_OK;
}

// Lends a pointer into the batch, good for the evalcalc_outcome_ readers until
// evalcalc_batch_free.
int evalcalc_batch_outcome(const evalcalc_batch* batch, size_t index,
                           const evalcalc_outcome** outcome) {
    if (batch == nullptr || outcome == nullptr) {
        return EVALCALC_ERROR_NULL_ARGUMENT;
    }
    if (index >= batch->rows.size()) {
        return EVALCALC_ERROR_INVALID_ARGUMENT;
    }
    *outcome = &batch->rows[index];
    return EVALCALC_OK;
}

void evalcalc_batch_free(evalcalc_batch* batch) {
    delete batch;
}

// The range is checked before the cast to a byte, which would turn 256 into 0 and answer for the
// wrong code. Unknown numbers give an empty string here, not null.
const char* evalcalc_error_text(int code) {
    if (code < 0 || code > 0xFF) {
        return "";
    }
    // The engine's texts are string literals, so their views end in a NUL.
    const std::string_view text = evalcalc::ErrorTextFor(static_cast<std::uint8_t>(code));
    return text.empty() ? "" : text.data();
}

// Unlike evalcalc_error_text, this answers null for a number outside the table.
const char* evalcalc_code_name(int code) {
    const evalcalc::CodeDescription* row = FindCode(code);
    return row == nullptr ? nullptr : row->name;
}

const char* evalcalc_code_description(int code) {
    const evalcalc::CodeDescription* row = FindCode(code);
    return row == nullptr ? nullptr : row->description;
}

// The reverse of KindNumber, but without its fallback: an unknown number gives null.
const char* evalcalc_box_kind_name(int kind) {
    for (const auto& [known, number] : kBoxKindNumbers) {
        if (number == kind) {
            return evalcalc::BoxKindName(known);
        }
    }
    return nullptr;
}

const char* evalcalc_version(void) {
    return EVALCALC_VERSION_TEXT;
}

}  // extern "C"
