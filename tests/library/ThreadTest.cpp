// Contexts in different threads evaluate at the same time and answer as they
// do one after the other: the floating-point flags, the maths reports, the
// random sequences and the clock all belong to a context or to its thread.
// The sanitizer script runs this test under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

using evalcalc::Build;
using evalcalc::Context;
using evalcalc::Outcome;

// Faults inside and outside the guards, the first build's reports, both
// builds' number reading, random draws and the clock.
constexpr const char* kTable[] = {
    "1+2+3+4+(1*2*3^(3-1)/18-1/2)",
    "1/0",
    "10^308*10",
    "10^308+10^308",
    "0^0",
    "(-8)^(1/3)",
    "SQR(-1)",
    "LOG(0)+LOG(-1)",
    "EXP(1000)",
    "HTAN(1000)",
    "SIN(2^60)",
    "ARCSIN(2)",
    "RND(0)+RND(0)*10",
    "RND(10^39)",
    "1,5+1.5",
    "&H1F+&O17",
    "2*-3",
    "((2)",
    "2)",
    "YEAR(0)*10000+MONTH(0)*100+DAY(0)",
    "TIMER(0)",
    "HOUR(0)+MINUTE(0)+SECOND(0)+WEEKDAY(0)",
    "PI(0)*E(0)",
    "123456789012345678901234567890/7",
    "HARCSIN(-(10^400))",
};

constexpr int kThreads = 4;
constexpr int kPasses = 40;

struct Answer {
    int code;
    std::uint64_t valueBits;
    std::string text;
    std::vector<std::string> boxes;
    bool faultEscaped;
    std::string faultMessage;

    bool operator==(const Answer&) const = default;
};

Context NewContext(Build build) {
    evalcalc::Settings settings;
    settings.build = build;
    settings.decimalSeparator = build == Build::First ? "." : ",";
    settings.clock = [] { return evalcalc::LocalTime{2024, 6, 2, 10, 30, 45, 250}; };
    return Context(std::move(settings));
}

// One pass over the table in a new context.
std::vector<Answer> Pass(Build build) {
    Context context = NewContext(build);
    std::vector<Answer> answers;
    for (const char* text : kTable) {
        const Outcome outcome = context.Evaluate(text);
        Answer answer{outcome.code,         std::bit_cast<std::uint64_t>(outcome.value),
                      outcome.text,         {},
                      outcome.faultEscaped, outcome.faultMessage};
        for (const evalcalc::Box& box : outcome.boxes) {
            answer.boxes.push_back(box.text);
        }
        answers.push_back(std::move(answer));
    }
    return answers;
}

TEST(ThreadTest, FourThreadsAnswerAsOneAfterTheOther) {
    const std::vector<Answer> sequential[] = {Pass(Build::First), Pass(Build::Second)};
    // The table reaches every kind of answer, so a thread that lost its flags
    // or its reports could not match by chance.
    EXPECT_FALSE(sequential[0][6].boxes.empty());
    EXPECT_TRUE(sequential[0][3].faultEscaped);
    EXPECT_EQ(sequential[1][1].code, 16);

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &sequential, &mismatches] {
            // Threads of both builds run side by side.
            const Build build = t % 2 == 0 ? Build::First : Build::Second;
            for (int pass = 0; pass < kPasses; ++pass) {
                if (Pass(build) != sequential[t % 2]) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t << ": passes unlike the sequential answers";
    }
}

}  // namespace
