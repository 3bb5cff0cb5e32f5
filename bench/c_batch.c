/* The C interface's batch against its loop of single calls, over a file of
 * expressions, one a line. Prints the nanoseconds that the chosen way takes
 * (reading the file and cutting it into lines are not timed), the sum of
 * the codes and the sum of the finite values, so that the work cannot be
 * skipped and two ways can be held equal.
 *   c_batch FILE MODE
 * MODE: loop     evalcalc_evaluate on each line, code and value read, the
 *                outcome freed, as a C caller's loop would;
 *       many     evalcalc_evaluate_many into codes and values, no batch;
 *       columns  evalcalc_evaluate_columns with no column beyond codes and
 *                values (where the library has it). */
#define _POSIX_C_SOURCE 199309L

#include <evalcalc/evalcalc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char* ReadFile(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        perror(path);
        return NULL;
    }
    fseek(file, 0, SEEK_END);
    const long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* bytes = malloc((size_t)length + 1);
    if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        fclose(file);
        free(bytes);
        return NULL;
    }
    fclose(file);
    bytes[length] = '\n';
    *size = (size_t)length;
    return bytes;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fputs("usage: c_batch FILE loop|many|columns\n", stderr);
        return 2;
    }
    size_t size = 0;
    char* bytes = ReadFile(argv[1], &size);
    if (bytes == NULL) {
        fputs("cannot read the file\n", stderr);
        return 1;
    }
    size_t count = 0;
    for (size_t at = 0; at < size; ++at) {
        count += bytes[at] == '\n';
    }
    if (size > 0 && bytes[size - 1] != '\n') {
        ++count;
    }
    const char** texts = malloc((count + 1) * sizeof *texts);
    size_t* lengths = malloc((count + 1) * sizeof *lengths);
    int* codes = malloc((count + 1) * sizeof *codes);
    double* values = malloc((count + 1) * sizeof *values);
    if (texts == NULL || lengths == NULL || codes == NULL || values == NULL) {
        return 1;
    }
    size_t row = 0;
    for (char* line = bytes; line < bytes + size; ++row) {
        char* stop = memchr(line, '\n', (size_t)(bytes + size + 1 - line));
        texts[row] = line;
        lengths[row] = (size_t)(stop - line);
        line = stop + 1;
    }
    /* The caller's arrays are its own, written before: only the library's
     * work is timed. */
    memset(codes, 0, count * sizeof *codes);
    memset(values, 0, count * sizeof *values);
    evalcalc_context* context = evalcalc_new(EVALCALC_BUILD_FIRST);
    struct timespec start, end;
    int status = EVALCALC_OK;
    clock_gettime(CLOCK_MONOTONIC, &start);
    if (strcmp(argv[2], "loop") == 0) {
        for (size_t i = 0; i < count && status == EVALCALC_OK; ++i) {
            evalcalc_outcome* outcome = NULL;
            status = evalcalc_evaluate(context, texts[i], lengths[i], &outcome);
            if (status == EVALCALC_OK) {
                status = evalcalc_outcome_code(outcome, &codes[i]);
            }
            if (status == EVALCALC_OK) {
                status = evalcalc_outcome_value(outcome, &values[i]);
            }
            evalcalc_outcome_free(outcome);
        }
    } else if (strcmp(argv[2], "many") == 0) {
        status = evalcalc_evaluate_many(context, texts, lengths, count, 1, codes, values, NULL);
#ifdef EVALCALC_COLUMN_TEXT
    } else if (strcmp(argv[2], "columns") == 0) {
        status =
            evalcalc_evaluate_columns(context, texts, lengths, count, 1, 0, codes, values, NULL);
#endif
    } else {
        fprintf(stderr, "c_batch: no mode %s here\n", argv[2]);
        return 2;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (status != EVALCALC_OK) {
        fprintf(stderr, "c_batch: status %d\n", status);
        return 1;
    }
    long codeSum = 0;
    double valueSum = 0;
    for (size_t i = 0; i < count; ++i) {
        codeSum += codes[i];
        valueSum += isfinite(values[i]) ? values[i] : 0;
    }
    printf("%lld %ld %.17g\n",
           (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
           codeSum, valueSum);
    evalcalc_free(context);
    free(texts);
    free(lengths);
    free(codes);
    free(values);
    free(bytes);
    return 0;
}
