/**
 * @file evalcalc.h
 * @brief The expression engine of eval and eval-b as a C library.
 *
 * Every text passes with its length (in bytes, UTF-8); no text needs a
 * terminating NUL, and a NUL inside a text is a character like any other.
 * A length above PTRDIFF_MAX (such as (size_t)-1) is refused with
 * EVALCALC_ERROR_INVALID_ARGUMENT.
 * Every function that can be given a bad argument answers a status: a null
 * handle, a null text with a non-zero length or a null place for a result
 * is refused with an error code, never a crash. No C++ exception leaves the
 * library.
 *
 * A context may be used by one thread at a time; contexts in different
 * threads evaluate at the same time and give the answers they would give one
 * after the other.
 */
#ifndef EVALCALC_EVALCALC_H
#define EVALCALC_EVALCALC_H

#include <stddef.h>

/** @cond INTERNAL */
#if defined(EVALCALC_BUILDING_LIBRARY)
#define EVALCALC_API __attribute__((visibility("default")))
#else
#define EVALCALC_API
#endif
/** @endcond */

/** The project's major version number. */
#define EVALCALC_VERSION_MAJOR 1
/** The project's minor version number. */
#define EVALCALC_VERSION_MINOR 0
/** The project's patch number. */
#define EVALCALC_VERSION_PATCH 0
/** The project's fourth version number. */
#define EVALCALC_VERSION_TWEAK 0
/** The whole version as text, what evalcalc_version() answers. */
#define EVALCALC_VERSION_TEXT "1.0.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/** @name Status codes
 *  What every function that can fail answers.
 *  @{ */
/** Success. */
#define EVALCALC_OK 0
/** A required pointer is null. */
#define EVALCALC_ERROR_NULL_ARGUMENT (-1)
/** An unknown build, an index beyond the boxes or rows, a thread count below 1. */
#define EVALCALC_ERROR_INVALID_ARGUMENT (-2)
/** The buffer is too small; the needed length is still reported. */
#define EVALCALC_ERROR_BUFFER_TOO_SMALL (-3)
/** Memory ran out. */
#define EVALCALC_ERROR_OUT_OF_MEMORY (-4)
/** Anything else went wrong inside the library. */
#define EVALCALC_ERROR_INTERNAL (-5)
/** @} */

/** @name Outcome codes
 *  An outcome's code: 0 for a number, else the last error of the
 *  evaluation. evalcalc_code_name and evalcalc_code_description tell each
 *  one's name and meaning, the same in every face of the library.
 *  @{ */
/** A number (NAN and INF included). */
#define EVALCALC_CODE_NONE 0
/** "Error: Wrong decimal separator placement!" */
#define EVALCALC_CODE_DECIMAL_SEPARATOR 1
/** "Error: Wrong syntax!" */
#define EVALCALC_CODE_SYNTAX 2
/** "Error: Wrong sign or bracket placement!" */
#define EVALCALC_CODE_SIGN_OR_BRACKET 4
/** "Error: Wrong bracket placement!" */
#define EVALCALC_CODE_BRACKET 8
/** A second-build maths fault inside a term; the window shows no text. */
#define EVALCALC_CODE_FAULT 16
/** @} */

/** @name Builds
 *  @{ */
/** The first build, eval: maths reports, NAN and INF as numbers. */
#define EVALCALC_BUILD_FIRST 1
/** The second build, eval-b: maths faults end the evaluation. */
#define EVALCALC_BUILD_SECOND 2
/** @} */

/** @name Kinds of box an evaluation raises
 *  @{ */
/** A first-build maths report, such as "sqrt: DOMAIN error". */
#define EVALCALC_BOX_RUNTIME_ERROR 1
/** "Eval Result": "Result: 5" (only when not silent). */
#define EVALCALC_BOX_RESULT 2
/** "Eval Error": the error text (only when not silent). */
#define EVALCALC_BOX_ERROR 3
/** @} */

/** An evaluation context: build, separator, random sequences, last number. */
typedef struct evalcalc_context evalcalc_context;
/** What one evaluation produced: code, text, value, boxes, fault. */
typedef struct evalcalc_outcome evalcalc_outcome;
/** The outcomes of one evalcalc_evaluate_many call, one per row. */
typedef struct evalcalc_batch evalcalc_batch;

/** A new context of a build (EVALCALC_BUILD_FIRST or _SECOND), decimal
 *  separator ".", system clock, random sequences at their start, boxes
 *  collected into each outcome.
 *  @param build EVALCALC_BUILD_FIRST or EVALCALC_BUILD_SECOND.
 *  @return the context, which the caller frees with evalcalc_free; NULL for
 *          an unknown build or no memory. */
EVALCALC_API evalcalc_context* evalcalc_new(int build);
/** Frees a context; NULL is ignored.
 *  @param context a context from evalcalc_new, or NULL. */
EVALCALC_API void evalcalc_free(evalcalc_context* context);

/** The rule for a decimal separator in words, the text with which every
 *  face refuses another. The separator stands between an answer's digits,
 *  so it may not read as part of a number or an expression. */
#define EVALCALC_DECIMAL_SEPARATOR_RULE                                            \
    "a decimal separator is one punctuation mark or symbol (not a letter, digit, " \
    "space, bracket, sign or operator)"

/** Sets the decimal separator of shown texts: exactly one UTF-8 character
 *  that EVALCALC_DECIMAL_SEPARATOR_RULE allows; any other is refused.
 *  @param context the context.
 *  @param separator the separator's bytes (UTF-8).
 *  @param length the separator's length in bytes.
 *  @return EVALCALC_OK, EVALCALC_ERROR_INVALID_ARGUMENT for a separator that
 *          is not one such character, or a status code. */
EVALCALC_API int evalcalc_set_decimal_separator(evalcalc_context* context, const char* separator,
                                                size_t length);

/** Evaluates one line silently (no result or error box).
 *  @param context the context.
 *  @param text the line (UTF-8), NULL when length is 0.
 *  @param length its length in bytes.
 *  @param outcome receives, on EVALCALC_OK, a new outcome that the caller
 *         frees with evalcalc_outcome_free; on any other status it is set
 *         to NULL when outcome itself is not null.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_evaluate(evalcalc_context* context, const char* text, size_t length,
                                   evalcalc_outcome** outcome);
/** The same as evalcalc_evaluate, raising the "Eval Result" or "Eval Error"
 *  box as well.
 *  @param context the context.
 *  @param text the line (UTF-8), NULL when length is 0.
 *  @param length its length in bytes.
 *  @param outcome receives the new outcome, as with evalcalc_evaluate.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_evaluate_showing(evalcalc_context* context, const char* text,
                                           size_t length, evalcalc_outcome** outcome);
/** Frees an outcome; NULL is ignored. Never pass an outcome that belongs to
 *  a batch.
 *  @param outcome an outcome from evalcalc_evaluate, or NULL. */
EVALCALC_API void evalcalc_outcome_free(evalcalc_outcome* outcome);

/** Evaluates count lines silently, as a loop of evalcalc_evaluate would.
 *
 *  With threads 1 the rows are evaluated on this context, in order: the
 *  answers, random draws included, are those of a loop of
 *  evalcalc_evaluate. With more threads the rows are cut into at most that
 *  many contiguous parts, and at most one per processor and per row, each
 *  evaluated on a thread of its own by a new context with this context's
 *  build and separator; this context is left as it was, and each part's
 *  random sequences start afresh.
 *
 *  @param context the context.
 *  @param texts count pointers to the lines (UTF-8); one may be NULL when
 *         its length is 0.
 *  @param lengths count lengths in bytes.
 *  @param count the number of rows; texts and lengths may be NULL when 0.
 *  @param threads 1 or more.
 *  @param codes NULL, or count places for each row's code (0, 1, 2, 4, 8
 *         or 16).
 *  @param values NULL, or count places for each row's number: NaN when the
 *         row's code is not 0 or a fault escaped.
 *  @param batch NULL, or receives a new batch through which each row's
 *         outcome (text, boxes, fault) is reached; the caller frees it with
 *         evalcalc_batch_free. Set to NULL on any status but EVALCALC_OK.
 *  @return EVALCALC_OK or a status code; nothing is evaluated when an
 *          argument is refused. */
EVALCALC_API int evalcalc_evaluate_many(evalcalc_context* context, const char* const* texts,
                                        const size_t* lengths, size_t count, int threads,
                                        int* codes, double* values, evalcalc_batch** batch);
/** @name Columns
 *  The parts of each row that evalcalc_evaluate_columns keeps in its batch
 *  besides code and value (flags, combined with |); a part left out reads
 *  as empty (no text, no boxes, no fault message), and the work of making
 *  it is skipped.
 *  @{ */
/** The shown text (evalcalc_outcome_text). */
#define EVALCALC_COLUMN_TEXT 1u
/** The boxes raised (evalcalc_outcome_box_count, evalcalc_outcome_box). */
#define EVALCALC_COLUMN_BOXES 2u
/** An escaped fault's message (evalcalc_outcome_fault; whether a fault
 *  escaped is given either way). */
#define EVALCALC_COLUMN_FAULT 4u
/** Every part: the batch of evalcalc_evaluate_many. */
#define EVALCALC_COLUMNS_ALL 7u
/** @} */

/** evalcalc_evaluate_many with the parts of each row that columns names
 *  (EVALCALC_COLUMN_ flags) kept in the batch. The codes and values are
 *  written as each block of rows is evaluated, and nothing of a row is kept
 *  beyond what is asked: with batch NULL (or columns 0) no row's text is
 *  made at all. The rows, threads and answers are those of
 *  evalcalc_evaluate_many.
 *  @param context the context.
 *  @param texts count pointers to the lines (UTF-8); one may be NULL when
 *         its length is 0.
 *  @param lengths count lengths in bytes.
 *  @param count the number of rows; texts and lengths may be NULL when 0.
 *  @param threads 1 or more.
 *  @param columns EVALCALC_COLUMN_ flags, or 0 for code and value alone.
 *  @param codes NULL, or count places for each row's code.
 *  @param values NULL, or count places for each row's number (NaN when it
 *         is none).
 *  @param batch NULL, or receives a new batch of the rows with the asked
 *         parts, freed with evalcalc_batch_free; NULL on any status but
 *         EVALCALC_OK.
 *  @return EVALCALC_OK or a status code; EVALCALC_ERROR_INVALID_ARGUMENT
 *          for an unknown flag in columns; nothing is evaluated when an
 *          argument is refused. */
EVALCALC_API int evalcalc_evaluate_columns(evalcalc_context* context, const char* const* texts,
                                           const size_t* lengths, size_t count, int threads,
                                           unsigned columns, int* codes, double* values,
                                           evalcalc_batch** batch);
/** The number of rows of a batch.
 *  @param batch the batch.
 *  @param count receives the number of rows.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_batch_count(const evalcalc_batch* batch, size_t* count);
/** Row number index (from 0) of a batch as an outcome, which belongs to the
 *  batch and lives as long as it; the evalcalc_outcome_ functions read it.
 *  @param batch the batch.
 *  @param index the row.
 *  @param outcome receives the row's outcome.
 *  @return EVALCALC_OK, or EVALCALC_ERROR_INVALID_ARGUMENT beyond the rows. */
EVALCALC_API int evalcalc_batch_outcome(const evalcalc_batch* batch, size_t index,
                                        const evalcalc_outcome** outcome);
/** Frees a batch and its outcomes; NULL is ignored.
 *  @param batch a batch from evalcalc_evaluate_many, or NULL. */
EVALCALC_API void evalcalc_batch_free(evalcalc_batch* batch);

/** An outcome's code.
 *  @param outcome the outcome.
 *  @param code receives 0, or the error code 1, 2, 4, 8 or 16.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_code(const evalcalc_outcome* outcome, int* code);
/** What the evaluator window shows: the number or the error text.
 *  @param outcome the outcome.
 *  @param text receives the text, which belongs to the outcome and lives as
 *         long as it (NUL-terminated as well).
 *  @param length receives its length in bytes.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_text(const evalcalc_outcome* outcome, const char** text,
                                       size_t* length);
/** The number shown.
 *  @param outcome the outcome.
 *  @param value receives the number; NaN when the outcome is not a number
 *         (an error code, or an escaped fault).
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_value(const evalcalc_outcome* outcome, double* value);
/** The number of boxes the evaluation raised.
 *  @param outcome the outcome.
 *  @param count receives the number of boxes.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_box_count(const evalcalc_outcome* outcome, size_t* count);
/** Whether the line answered a number (NAN and INF among them): code 0 and
 *  no escaped fault. The value is then the number, and otherwise NaN.
 *  @param outcome the outcome.
 *  @param ok receives 1 for a number, else 0.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_ok(const evalcalc_outcome* outcome, int* ok);
/** Box number index (from 0): its kind and text.
 *  @param outcome the outcome.
 *  @param index the box.
 *  @param kind receives EVALCALC_BOX_RUNTIME_ERROR, _RESULT or _ERROR.
 *  @param text receives the box's text, which lives as long as the outcome.
 *  @param length receives its length in bytes.
 *  @return EVALCALC_OK, or EVALCALC_ERROR_INVALID_ARGUMENT beyond the boxes. */
EVALCALC_API int evalcalc_outcome_box(const evalcalc_outcome* outcome, size_t index, int* kind,
                                      const char** text, size_t* length);
/** Whether a floating-point fault escaped the evaluation (the programs show
 *  it in their error box), and its message.
 *  @param outcome the outcome.
 *  @param escaped receives 1 when a fault escaped, else 0.
 *  @param message receives the message ("Floating point overflow"), empty
 *         when none escaped; it lives as long as the outcome.
 *  @param length receives its length in bytes.
 *  @return EVALCALC_OK or a status code. */
EVALCALC_API int evalcalc_outcome_fault(const evalcalc_outcome* outcome, int* escaped,
                                        const char** message, size_t* length);

/** Writes value as the programs show it, with the given decimal separator,
 *  into buffer and a terminating NUL.
 *  @param value the number.
 *  @param separator the separator's bytes, NULL only when separator_length is 0
 *         (one character, as evalcalc_set_decimal_separator takes).
 *  @param separator_length its length in bytes.
 *  @param buffer where the text goes; NULL when size is 0.
 *  @param size the buffer's size in bytes.
 *  @param length NULL, or receives the text's length without the NUL, also
 *         when the buffer is too small.
 *  @return EVALCALC_OK, EVALCALC_ERROR_BUFFER_TOO_SMALL or a status code. */
EVALCALC_API int evalcalc_format_number(double value, const char* separator,
                                        size_t separator_length, char* buffer, size_t size,
                                        size_t* length);

/** The message shown for an error code.
 *  @param code an error code (1, 2, 4 or 8).
 *  @return the NUL-terminated message, such as "Error: Wrong syntax!", of
 *          static storage; empty for 0, 16 (whose message is the escaped
 *          fault's) and unknown codes. */
EVALCALC_API const char* evalcalc_error_text(int code);
/** The name of an outcome code, as Python and JavaScript name it too:
 *  "NONE", "DECIMAL_SEPARATOR", "SYNTAX", "SIGN_OR_BRACKET", "BRACKET" or
 *  "FAULT".
 *  @param code any integer.
 *  @return the name, of static storage; NULL for a code that is none of these. */
EVALCALC_API const char* evalcalc_code_name(int code);
/** What an outcome code means, in words for people ("wrong syntax",
 *  "floating-point fault"), also for the codes whose message is empty.
 *  @param code any integer.
 *  @return the description, of static storage; NULL for a code that is none. */
EVALCALC_API const char* evalcalc_code_description(int code);

/** A box kind's name, spelt so in every face: "runtime_error", "result"
 *  or "error" for EVALCALC_BOX_RUNTIME_ERROR, _RESULT and _ERROR.
 *  @param kind any integer.
 *  @return the name, of static storage; NULL for a kind that is none. */
EVALCALC_API const char* evalcalc_box_kind_name(int kind);

/** The library's version.
 *  @return EVALCALC_VERSION_TEXT of the library that is loaded, "1.0.0.0". */
EVALCALC_API const char* evalcalc_version(void);

#ifdef __cplusplus
}
#endif

#endif
