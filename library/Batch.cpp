// A batch of texts on one context, or cut into contiguous parts that new
// contexts with the same settings evaluate on threads of their own. Kept
// apart from Context.cpp: it needs nothing of a context's inside but its
// settings and Evaluate.

#include <algorithm>
#include <evalcalc/evalcalc.hpp>
#include <exception>
#include <thread>
#include <utility>

namespace evalcalc {

namespace {

void EvaluateRange(Context& context, const std::string_view* texts, std::size_t begin,
                   std::size_t end, std::vector<Outcome>& outcomes) {
    for (std::size_t row = begin; row < end; ++row) {
        outcomes[row] = context.Evaluate(texts[row], true);
    }
}

}  // namespace

std::size_t BatchParts(std::size_t count, int threads) {
    if (threads <= 1 || count <= 1) {
        return 1;
    }
    // hardware_concurrency answers 0 where it cannot tell.
    const std::size_t processors = std::max(1U, std::thread::hardware_concurrency());
    return std::min({static_cast<std::size_t>(threads), count, processors});
}

std::vector<Outcome> Context::EvaluateMany(const std::string_view* texts, std::size_t count,
                                           int threads) {
    std::vector<Outcome> outcomes(count);
    Settings settings = CurrentSettings();
    if (settings.boxSink || threads <= 1) {
        EvaluateRange(*this, texts, 0, count, outcomes);
        return outcomes;
    }
    if (count == 0) {
        return outcomes;
    }
    // Part p holds rows [p*count/parts, (p+1)*count/parts): sizes differ by
    // at most one row. The calling thread takes the first part itself, with
    // a new context like every part's, also when it is the only one.
    const std::size_t parts = BatchParts(count, threads);
    const auto bound = [&](std::size_t part) { return part * count / parts; };
    std::vector<std::exception_ptr> failures(parts);
    const auto runPart = [&](std::size_t part) {
        try {
            Context context(settings);
            EvaluateRange(context, texts, bound(part), bound(part + 1), outcomes);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    try {
        for (std::size_t part = 1; part < parts; ++part) {
            workers.emplace_back(runPart, part);
        }
    } catch (...) {
        for (std::thread& worker : workers) {
            worker.join();
        }
        throw;
    }
    runPart(0);
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return outcomes;
}

}  // namespace evalcalc
