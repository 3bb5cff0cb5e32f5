// The library answers alike whatever the caller's floating-point
// environment, and leaves that environment as it found it.

#include <gtest/gtest.h>

#include <cfenv>
#include <evalcalc/evalcalc.hpp>
#include <functional>
#include <string>
#include <vector>

#include "library/FloatingPointEnvironment.h"
#include "tests/support/TableRow.h"

namespace {

using evalcalc::Build;

const char* const kTexts[] = {
    "SQR(2)",
    "1/3",
    "2/3*3",
    "1/0",
    "LOG(0)",
    "SQR(-1)",
    "10^308+10^308",
    "10^308*10",
    "EXP(1000)",
    "HSEC(20000)",
    "SIN(1)+COS(1)",
    "ARCSIN(0.5)",
    "HARCTAN(0.999999)",
    "10^-310/10^10",
    "RND(0)",
    "1.00000000000001-1",
    "TAN(PI(0)/2)",
};

std::vector<std::string> Answers(Build build) {
    evalcalc::Context context(build);
    std::vector<std::string> answers;
    for (const char* text : kTexts) {
        const evalcalc::Outcome outcome = context.Evaluate(text);
        std::string answer =
            std::to_string(outcome.code) + " " + outcome.text + " " + outcome.faultMessage;
        for (const evalcalc::Box& box : outcome.boxes) {
            answer += " [" + box.text + "]";
        }
        answers.push_back(answer);
    }
    answers.push_back(evalcalc::FormatNumber(2.0 / 3));
    return answers;
}

#if defined(__SSE__)
unsigned Mxcsr() {
    unsigned value = 0;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}
void SetMxcsr(unsigned value) {
    asm volatile("ldmxcsr %0" : : "m"(value));
}
#endif

// Where doubles are computed on the x87 (Debian's i386), the engine rounds them to 53
// bits whatever precision the caller left the unit in.
#if EVALCALC_X87_DOUBLES
unsigned short X87Control() {
    unsigned short value = 0;
    asm volatile("fnstcw %0" : "=m"(value));
    return value;
}
void SetX87Control(unsigned short value) {
    asm volatile("fldcw %0" : : "m"(value));
}
#endif

struct Environment {
    int line;
    const char* name;
    std::function<void()> set;
};

// Each environment set in turn: the answers of both builds are the ones of
// the default environment, and the caller's rounding, masks, modes and
// precision come back after each evaluation.
void ExpectAnswersAlikeIn(const std::vector<Environment>& environments) {
    std::fenv_t standard;
    ASSERT_EQ(std::fegetenv(&standard), 0);
    const std::vector<std::string> expected[] = {Answers(Build::First), Answers(Build::Second)};
    for (const Environment& environment : environments) {
        TRACE_ROW(environment);
        SCOPED_TRACE(environment.name);
        // From the default environment with no flag raised: unmasking a
        // trap while the evaluations above left its flag raised would trap
        // at once, in the test rather than in the library.
        std::fesetenv(&standard);
        std::feclearexcept(FE_ALL_EXCEPT);
        environment.set();
        std::fenv_t before;
        ASSERT_EQ(std::fegetenv(&before), 0);
        const int rounding = std::fegetround();
#if EVALCALC_X87_DOUBLES
        const unsigned short controlBefore = X87Control();
#endif
#if defined(__SSE__)
        const unsigned control = Mxcsr() & 0xFFC0u;
#endif
        const std::vector<std::string> first = Answers(Build::First);
        const std::vector<std::string> second = Answers(Build::Second);
        EXPECT_EQ(std::fegetround(), rounding) << "the caller's rounding mode comes back";
#if EVALCALC_X87_DOUBLES
        EXPECT_EQ(X87Control(), controlBefore) << "the caller's x87 precision comes back";
#endif
#if defined(__SSE__)
        EXPECT_EQ(Mxcsr() & 0xFFC0u, control) << "the caller's masks and modes come back";
#endif
        std::fesetenv(&standard);
        EXPECT_EQ(first, expected[0]);
        EXPECT_EQ(second, expected[1]);
    }
}

TEST(FloatingPointEnvironmentTest, AnswersDoNotDependOnTheCallersEnvironment) {
    ExpectAnswersAlikeIn({
        ROW("rounding upward", [] { std::fesetround(FE_UPWARD); }),
            ROW("rounding downward", [] { std::fesetround(FE_DOWNWARD); }),
            ROW("rounding toward zero", [] { std::fesetround(FE_TOWARDZERO); }),
#if defined(__SSE__)
            ROW("flush-to-zero and denormals-are-zero", [] { SetMxcsr(Mxcsr() | 0x8040u); }),
#endif
#if EVALCALC_X87_DOUBLES
            ROW("the x87's 64-bit precision", [] { SetX87Control(X87Control() | 0x0300u); }),
#endif
    });
}

// Traps are unmasked with glibc's feenableexcept, which other C libraries
// (mingw-w64's among them) do not have, CMake looks for it; and which some
// of glibc's ports have as a stub that always fails (riscv64).
TEST(FloatingPointEnvironmentTest, AnswersDoNotDependOnTheCallersTraps) {
#if EVALCALC_HAVE_FEENABLEEXCEPT && !defined(__stub_feenableexcept)
    ExpectAnswersAlikeIn({
        ROW("traps on division by zero, invalid operation and overflow",
            [] { feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }),
#if defined(__SSE__)
            ROW("all of them", [] {
                std::fesetround(FE_TOWARDZERO);
                feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
                SetMxcsr(Mxcsr() | 0x8040u);
            }),
#endif
    });
#else
    GTEST_SKIP() << "no working feenableexcept in this C library to unmask traps with";
#endif
}

}  // namespace
