// Time per character of the reduction at 10^3 to 10^6 characters: flat sums,
// flat products, nested brackets and a realistic mix of names, powers and
// brackets. The reduction works on views of the prepared text, so the time
// per character must stay flat across the sizes. After the usual table, a
// summary prints ns per character, the growth from 10^4 to 10^6 characters,
// and the ratio to one plain pass over the same text (the floor: reading
// every character once).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ExpressionGenerator.h"
#include "engine/Evaluator.h"

namespace {

using evalcalc::Build;
using evalcalc::Evaluator;

constexpr long kSizes[] = {1'000, 10'000, 100'000, 1'000'000};

std::string Repeat(const std::string& first, const std::string& next, std::size_t length) {
    std::string text = first;
    while (text.size() + next.size() <= length) {
        text += next;
    }
    return text;
}

// Blocks of 20 nested brackets, (((...(1+1)+1)...)+1), added up.
std::string NestedText(std::size_t length) {
    const std::string block = std::string(20, '(') + "1" + Repeat("", "+1)", 60);
    std::string text = block;
    while (text.size() + 1 + block.size() <= length) {
        text += '+';
        text += block;
    }
    return text;
}

std::string TextOf(const std::string& family, std::size_t length) {
    if (family == "FlatSum") {
        return Repeat("1", "+1.5", length);
    }
    if (family == "FlatProduct") {
        return Repeat("1", "*1.0001", length);
    }
    if (family == "NestedBrackets") {
        return NestedText(length);
    }
    return evalcalc::bench::Generator(1).Expression(length);
}

void SetPerCharacter(benchmark::State& state, std::size_t length) {
    // Seconds per character, shown with an SI prefix ("5.1n" is 5.1 ns).
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(length) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Evaluate(benchmark::State& state, const std::string& family) {
    const std::string text = TextOf(family, static_cast<std::size_t>(state.range(0)));
    evalcalc::EvaluationContext context;
    context.build = Build::Second;
    Evaluator evaluator(context);
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluator.Evaluate(text));
    }
    if (evaluator.ErrorCode() != evalcalc::errNone) {
        state.SkipWithError("the text does not evaluate");
    }
    SetPerCharacter(state, text.size());
}

// The floor: one pass that looks at every character of the same text.
void SinglePass(benchmark::State& state, const std::string& family) {
    const std::string text = TextOf(family, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '+'));
        benchmark::ClobberMemory();
    }
    SetPerCharacter(state, text.size());
}

// Keeps every run's time per character for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto counter = run.counters.find("per_char");
            if (!run.error_occurred && counter != run.counters.end()) {
                nanoseconds[run.benchmark_name()] = counter->second.value * 1e9;
            }
        }
    }

    void PrintSummary(const std::vector<std::string>& families) const {
        std::printf("\nns per character (ratio to one plain pass over the same text)\n");
        std::printf("%-16s", "family");
        for (const long size : kSizes) {
            std::printf(" %18ld", size);
        }
        std::printf("  growth 10^4..10^6\n");
        for (const std::string& family : families) {
            std::printf("%-16s", family.c_str());
            for (const long size : kSizes) {
                const double evaluate = Find("Evaluate/" + family, size);
                const double pass = Find("SinglePass/" + family, size);
                std::printf(" %8.1f (%6.1fx)", evaluate, pass > 0 ? evaluate / pass : 0.0);
            }
            const double small = Find("Evaluate/" + family, 10'000);
            std::printf("  %.2fx\n", small > 0 ? Find("Evaluate/" + family, 1'000'000) / small : 0);
        }
    }

  private:
    double Find(const std::string& name, long size) const {
        const auto found = nanoseconds.find(name + "/" + std::to_string(size));
        return found == nanoseconds.end() ? 0 : found->second;
    }

    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> families = {"FlatSum", "FlatProduct", "NestedBrackets",
                                               "RealisticMix"};
    for (const std::string& family : families) {
        for (const auto& [kind, function] :
             {std::pair{"Evaluate/", &Evaluate}, std::pair{"SinglePass/", &SinglePass}}) {
            auto* benchmark = benchmark::RegisterBenchmark(
                (kind + family).c_str(),
                [function, family](benchmark::State& state) { function(state, family); });
            for (const long size : kSizes) {
                benchmark->Arg(size);
            }
            benchmark->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary(families);
    benchmark::Shutdown();
    return 0;
}
