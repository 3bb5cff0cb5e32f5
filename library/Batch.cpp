// A batch of texts on one context, or cut into contiguous parts that new
// contexts with the same settings evaluate on threads of their own. Kept
// apart from Context.cpp: it needs nothing of a context's inside but its
// settings and Evaluate. Every batch, the C++ EvaluateMany's and the
// Python module's, is cut and run here.

#include <algorithm>
#include <atomic>
#include <evalcalc/evalcalc.hpp>
#include <exception>
#include <thread>
#include <utility>

namespace evalcalc {

namespace {

// Rows evaluated between two calls of the sink: the outcomes of a block stay
// in the processor's caches while the sink converts or moves them, where a
// whole part's outcomes would be written to fresh memory and read back.
constexpr std::size_t kBlockRows = 1024;

// Rows [begin, end) on context, a block at a time; stops early once stop is
// set (another part failed).
void EvaluatePart(Context& context, std::span<const std::string_view> texts, unsigned columns,
                  std::size_t part, std::size_t begin, std::size_t end, const BatchBlockSink& sink,
                  const std::atomic<bool>& stop) {
    std::vector<Outcome> block(std::min(kBlockRows, end - begin));
    for (std::size_t first = begin; first < end && !stop.load(std::memory_order_relaxed);
         first += kBlockRows) {
        const std::size_t size = std::min(kBlockRows, end - first);
        for (std::size_t i = 0; i < size; ++i) {
            block[i] = context.Evaluate(texts[first + i], true, columns);
        }
        sink(part, first, std::span<Outcome>(block.data(), size));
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

void EvaluateInBlocks(Context& context, std::span<const std::string_view> texts,
                      const BatchBlockSink& sink) {
    EvaluateInBlocks(context, texts, kOutcomeAll, sink);
}

void EvaluateInBlocks(const Settings& settings, std::span<const std::string_view> texts,
                      int threads, const BatchBlockSink& sink) {
    EvaluateInBlocks(settings, texts, threads, kOutcomeAll, sink);
}

void EvaluateInBlocks(Context& context, std::span<const std::string_view> texts, unsigned columns,
                      const BatchBlockSink& sink) {
    const std::atomic<bool> never{false};
    EvaluatePart(context, texts, columns, 0, 0, texts.size(), sink, never);
}

void EvaluateInBlocks(const Settings& settings, std::span<const std::string_view> texts,
                      int threads, unsigned columns, const BatchBlockSink& sink) {
    const std::size_t count = texts.size();
    if (count == 0) {
        return;
    }
    // Part p holds rows [p*count/parts, (p+1)*count/parts): sizes differ by
    // at most one row. The calling thread takes the first part itself, with
    // a new context like every part's, also when it is the only one.
    const std::size_t parts = BatchParts(count, threads);
    const auto bound = [&](std::size_t part) { return part * count / parts; };
    std::vector<std::exception_ptr> failures(parts);
    std::atomic<bool> stop{false};
    const auto runPart = [&](std::size_t part) {
        try {
            Context context(settings);
            EvaluatePart(context, texts, columns, part, bound(part), bound(part + 1), sink, stop);
        } catch (...) {
            failures[part] = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    const auto joinAll = [&] {
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        for (std::size_t part = 1; part < parts; ++part) {
            workers.emplace_back(runPart, part);
        }
    } catch (...) {
        stop = true;
        joinAll();
        throw;
    }
    runPart(0);
    joinAll();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

std::vector<Outcome> Context::EvaluateMany(const std::string_view* texts, std::size_t count,
                                           int threads) {
    std::vector<Outcome> outcomes(count);
    const BatchBlockSink keep = [&](std::size_t, std::size_t first, std::span<Outcome> block) {
        std::move(block.begin(), block.end(),
                  outcomes.begin() + static_cast<std::ptrdiff_t>(first));
    };
    const std::span<const std::string_view> rows(texts, count);
    Settings settings = CurrentSettings();
    // A box sink is never called from two threads: the whole batch is then
    // this context's, as with one thread.
    if (settings.boxSink || threads <= 1) {
        EvaluateInBlocks(*this, rows, keep);
    } else {
        EvaluateInBlocks(settings, rows, threads, keep);
    }
    return outcomes;
}

}  // namespace evalcalc
