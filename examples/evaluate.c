/* Evaluates each argument as the evaluator window would, with the C interface. */
#include <evalcalc/evalcalc.h>
#include <stdio.h>
#include <string.h>

/* Exit status: 0 when each argument gives code 0, 1 when one gives another code or no context
   could be made, 2 as soon as an evaluate call itself does not return EVALCALC_OK. */
int main(int argc, char** argv) {
    evalcalc_context* context = evalcalc_new(EVALCALC_BUILD_FIRST);
    int failed = context == NULL;
    for (int i = 1; i < argc && context != NULL; ++i) {
        evalcalc_outcome* outcome = NULL;
        const char* text = NULL;
        size_t length = 0;
        int code = 0;
        if (evalcalc_evaluate(context, argv[i], strlen(argv[i]), &outcome) != EVALCALC_OK)
            return 2;
        evalcalc_outcome_code(outcome, &code);
        evalcalc_outcome_text(outcome, &text, &length);
        /* The precision limits printing to length characters, so text needs no terminating null;
           printf takes it as an int, hence the cast. */
        printf("%s -> %.*s (code %d)\n", argv[i], (int)length, text, code);
        /* An error code is only remembered, so the remaining arguments are still evaluated. */
        failed |= code != 0;
        evalcalc_outcome_free(outcome);
    }
    evalcalc_free(context);
    return failed;
}
