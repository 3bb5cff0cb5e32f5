/* The outcome contract as a C caller meets it: answers each case of
   standard input (build, mode, decimal separator and expression, separated
   by tabs) with one JSON object a line in the contract's own terms, and
   names in "broken" each rule of the C interface that the outcome broke. */
#include <evalcalc/evalcalc.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

static void put_string(const char* text, size_t length) {
    putchar('"');
    for (size_t i = 0; i < length; ++i) {
        /* Where plain char is signed, a byte such as 0xC3 would be negative without this cast, and
           would take the control-character branch below. */
        const unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\') {
            printf("\\%c", c);
        } else if (c < 0x20) {
            printf("\\u%04x", c);
        } else {
            putchar(c);
        }
    }
    putchar('"');
}

/* JSON has no literal for NaN or the infinities, so these go out as quoted strings. Seventeen
   significant digits let a reader recover the exact double: 0.1 prints as 0.10000000000000001. */
static void put_value(double value) {
    if (isnan(value)) {
        printf("\"nan\"");
    } else if (isinf(value)) {
        printf(value > 0 ? "\"inf\"" : "\"-inf\"");
    } else {
        printf("%.17g", value);
    }
}

/* Splits line at its tabs into at most count fields. */
static int split(char* line, char** fields, int count) {
    int found = 0;
    fields[found++] = line;
    /* Stops once count fields are found, so the last field keeps any further tabs. Two tabs in a
       row give an empty field, not a skipped one. */
    for (char* at = line; *at != '\0' && found < count; ++at) {
        if (*at == '\t') {
            *at = '\0';
            fields[found++] = at + 1;
        }
    }
    return found;
}

/* Returns 0 without having printed anything, or 1 after one complete JSON line, so the caller can
   print a substitute line on failure. */
static int answer(char* line) {
    char* fields[4];
    if (split(line, fields, 4) != 4) {
        return 0;
    }
    const int build =
        strcmp(fields[0], "second") == 0 ? EVALCALC_BUILD_SECOND : EVALCALC_BUILD_FIRST;
    evalcalc_context* context = evalcalc_new(build);
    evalcalc_outcome* outcome = NULL;
    const size_t length = strlen(fields[3]);
    /* The order matters: || stops at the first failure, so the expression is evaluated only in a
       context that exists and has its separator set. */
    if (context == NULL ||
        evalcalc_set_decimal_separator(context, fields[2], strlen(fields[2])) != EVALCALC_OK ||
        (strcmp(fields[1], "showing") == 0
             ? evalcalc_evaluate_showing(context, fields[3], length, &outcome)
             : evalcalc_evaluate(context, fields[3], length, &outcome)) != EVALCALC_OK) {
        evalcalc_free(context);
        return 0;
    }
    int code = 0;
    int ok = 0;
    int escaped = 0;
    double value = 0;
    const char* text = NULL;
    const char* fault = NULL;
    size_t text_length = 0;
    size_t fault_length = 0;
    size_t boxes = 0;
    evalcalc_outcome_code(outcome, &code);
    evalcalc_outcome_ok(outcome, &ok);
    evalcalc_outcome_value(outcome, &value);
    evalcalc_outcome_text(outcome, &text, &text_length);
    evalcalc_outcome_fault(outcome, &escaped, &fault, &fault_length);
    evalcalc_outcome_box_count(outcome, &boxes);

    const char* name = evalcalc_code_name(code);
    const char* description = evalcalc_code_description(code);
    printf("{\"code\":%d,\"name\":", code);
    put_string(name ? name : "", name ? strlen(name) : 0);
    printf(",\"description\":");
    put_string(description ? description : "", description ? strlen(description) : 0);
    printf(",\"text\":");
    put_string(text, text_length);
    /* C has no "none": a value that is not a number is NaN. */
    printf(",\"value\":");
    if (ok) {
        put_value(value);
    } else {
        printf("null");
    }
    /* The value as a C caller reads it. */
    printf(",\"raw\":\"%s\"", isnan(value) ? "NaN" : "");
    printf(",\"ok\":%s,\"boxes\":[", ok ? "true" : "false");
    for (size_t i = 0; i < boxes; ++i) {
        int kind = 0;
        const char* box = NULL;
        size_t box_length = 0;
        evalcalc_outcome_box(outcome, i, &kind, &box, &box_length);
        const char* kind_name = evalcalc_box_kind_name(kind);
        printf(i == 0 ? "[" : ",[");
        put_string(kind_name ? kind_name : "?", kind_name ? strlen(kind_name) : 1);
        putchar(',');
        put_string(box, box_length);
        putchar(']');
    }
    printf("],\"fault\":");
    /* An escaped fault with an empty message prints "", which stays distinct from the null of no
       fault. */
    if (escaped) {
        put_string(fault, fault_length);
    } else {
        printf("null");
    }
    printf(",\"broken\":[");
    /* Empty until a rule is broken, then a comma, so the entries are separated whichever rules
       fail. */
    const char* comma = "";
    if (!ok && !isnan(value)) {
        printf("%s\"the value of an outcome that is no number is not NaN\"", comma);
        comma = ",";
    }
    /* The right side is exactly 0 or 1, so an ok of 2 would also count as broken. */
    if (ok != (code == 0 && !escaped)) {
        printf("%s\"ok is not: code 0 and no fault\"", comma);
        comma = ",";
    }
    if (!escaped && fault_length != 0) {
        printf("%s\"a fault message without a fault\"", comma);
    }
    printf("]}\n");
    evalcalc_outcome_free(outcome);
    evalcalc_free(context);
    return 1;
}

int main(void) {
    char line[4096];
    while (fgets(line, sizeof line, stdin) != NULL) {
        /* On a last line without a newline, strcspn stops at the terminator and this changes
           nothing. */
        line[strcspn(line, "\n")] = '\0';
        if (!answer(line)) {
            printf("{\"broken\":[\"the case could not be evaluated\"]}\n");
        }
    }
    /* Output may still be buffered here, so a failed write shows in the exit status. */
    return fflush(stdout) == 0 ? 0 : 1;
}
