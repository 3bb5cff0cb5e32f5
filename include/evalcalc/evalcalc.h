/* The expression engine of eval and eval-b as a C library.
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

#if defined(EVALCALC_BUILDING_LIBRARY)
#define EVALCALC_API __attribute__((visibility("default")))
#else
#define EVALCALC_API
#endif

#define EVALCALC_VERSION_MAJOR 1
#define EVALCALC_VERSION_MINOR 0
#define EVALCALC_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
#define EVALCALC_OK 0
#define EVALCALC_ERROR_NULL_ARGUMENT (-1)  /* a required pointer is null   */
#define EVALCALC_ERROR_INVALID_ARGUMENT (-2) /* unknown build, index beyond the boxes */
#define EVALCALC_ERROR_BUFFER_TOO_SMALL (-3) /* the needed length is still reported */
#define EVALCALC_ERROR_OUT_OF_MEMORY (-4)
#define EVALCALC_ERROR_INTERNAL (-5)

/* Builds. */
#define EVALCALC_BUILD_FIRST 1
#define EVALCALC_BUILD_SECOND 2

/* Kinds of box an evaluation raises. */
#define EVALCALC_BOX_RUNTIME_ERROR 1 /* "sqrt: DOMAIN error" (first build's maths) */
#define EVALCALC_BOX_RESULT 2        /* "Eval Result": "Result: 5" (not silent)    */
#define EVALCALC_BOX_ERROR 3         /* "Eval Error": the error text (not silent)  */

typedef struct evalcalc_context evalcalc_context;
typedef struct evalcalc_outcome evalcalc_outcome;

/* A new context of a build (EVALCALC_BUILD_FIRST or _SECOND), decimal
 * separator ".", system clock, random sequences at their start, boxes
 * collected into each outcome. NULL for an unknown build or no memory. */
EVALCALC_API evalcalc_context* evalcalc_new(int build);
EVALCALC_API void evalcalc_free(evalcalc_context* context);

/* The decimal separator of shown texts: exactly one UTF-8 character, not a
 * control character; any other is refused with
 * EVALCALC_ERROR_INVALID_ARGUMENT. */
EVALCALC_API int evalcalc_set_decimal_separator(evalcalc_context* context, const char* separator,
                                                size_t length);

/* Evaluates one line silently (no result or error box). On EVALCALC_OK
 * *outcome is a new outcome that the caller frees with
 * evalcalc_outcome_free; on any other status *outcome is set to NULL when
 * outcome itself is not null. */
EVALCALC_API int evalcalc_evaluate(evalcalc_context* context, const char* text, size_t length,
                                   evalcalc_outcome** outcome);
/* The same, raising the "Eval Result" or "Eval Error" box as well. */
EVALCALC_API int evalcalc_evaluate_showing(evalcalc_context* context, const char* text,
                                           size_t length, evalcalc_outcome** outcome);
EVALCALC_API void evalcalc_outcome_free(evalcalc_outcome* outcome);

/* 0, or the error code 1, 2, 4, 8 or 16. */
EVALCALC_API int evalcalc_outcome_code(const evalcalc_outcome* outcome, int* code);
/* What the evaluator window shows: the number or the error text. The text
 * belongs to the outcome and lives as long as it. */
EVALCALC_API int evalcalc_outcome_text(const evalcalc_outcome* outcome, const char** text,
                                       size_t* length);
/* The number shown; NaN when the outcome is not a number (an error code or
 * an escaped fault). */
EVALCALC_API int evalcalc_outcome_value(const evalcalc_outcome* outcome, double* value);
EVALCALC_API int evalcalc_outcome_box_count(const evalcalc_outcome* outcome, size_t* count);
/* Box number index (from 0): its kind and text. */
EVALCALC_API int evalcalc_outcome_box(const evalcalc_outcome* outcome, size_t index, int* kind,
                                      const char** text, size_t* length);
/* Whether a floating-point fault escaped the evaluation (the programs show it
 * in their error box), and its message ("Floating point overflow"); an
 * empty message when none escaped. */
EVALCALC_API int evalcalc_outcome_fault(const evalcalc_outcome* outcome, int* escaped,
                                        const char** message, size_t* length);

/* Writes value as the programs show it, with the given decimal separator
 * (one character, as evalcalc_set_decimal_separator takes),
 * into buffer and a terminating NUL; *length (when not null) receives the
 * text's length without the NUL, also when the buffer is too small. */
EVALCALC_API int evalcalc_format_number(double value, const char* separator,
                                        size_t separator_length, char* buffer, size_t size,
                                        size_t* length);

/* "1.0.0" */
EVALCALC_API const char* evalcalc_version(void);

#ifdef __cplusplus
}
#endif

#endif
