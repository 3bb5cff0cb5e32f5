/* The C interface's loop over a file of expressions, one a line: each line
 * evaluated silently by one context and its outcome freed, as a C caller
 * would. Prints the loop's time in nanoseconds (reading the file is not
 * timed) and the sum of the codes, so that the work cannot be skipped.
 *   c_loop FILE [BUILD] */
/* clock_gettime under -std=c11. */
#define _POSIX_C_SOURCE 199309L

#include <evalcalc/evalcalc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: c_loop FILE [1|2]\n", stderr);
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* bytes = malloc((size_t)size + 1);
    if (bytes == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size) {
        fputs("cannot read the file\n", stderr);
        return 1;
    }
    fclose(file);
    bytes[size] = '\n';
    evalcalc_context* context = evalcalc_new(argc > 2 ? atoi(argv[2]) : EVALCALC_BUILD_FIRST);
    long codes = 0;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (char* line = bytes; line < bytes + size;) {
        char* stop = memchr(line, '\n', (size_t)(bytes + size + 1 - line));
        evalcalc_outcome* outcome = NULL;
        int code = 0;
        if (evalcalc_evaluate(context, line, (size_t)(stop - line), &outcome) != EVALCALC_OK ||
            evalcalc_outcome_code(outcome, &code) != EVALCALC_OK) {
            return 1;
        }
        codes += code;
        evalcalc_outcome_free(outcome);
        line = stop + 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%lld %ld\n",
           (long long)(end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
           codes);
    evalcalc_free(context);
    free(bytes);
    return 0;
}
