// Time per character of flat sums and products at growing lengths. The
// reduction works on views of the prepared text, so the time per character
// must stay flat across the sizes.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/Evaluator.h"

namespace {

using evalcalc::Build;
using evalcalc::Evaluator;

std::string Repeat(const std::string& first, const std::string& next, std::size_t length) {
    std::string text = first;
    while (text.size() + next.size() <= length) {
        text += next;
    }
    return text;
}

void Run(benchmark::State& state, const std::string& text) {
    Evaluator evaluator(Build::Second);
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluator.Evaluate(text, true));
    }
    // Seconds per character, shown with an SI prefix ("5.1n" is 5.1 ns).
    state.counters["per_char"] = benchmark::Counter(
        static_cast<double>(text.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FlatSum(benchmark::State& state) {
    Run(state, Repeat("1", "+1.5", static_cast<std::size_t>(state.range(0))));
}

void FlatProduct(benchmark::State& state) {
    Run(state, Repeat("1", "*1.0001", static_cast<std::size_t>(state.range(0))));
}

void NestedBrackets(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    Run(state, std::string(depth, '(') + "1+2" + std::string(depth, ')'));
}

}  // namespace

BENCHMARK(FlatSum)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatProduct)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedBrackets)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
