// eval-cli's option parsing, line reading and answering on arbitrary
// argument vectors and input chunkings. The input is: a byte giving the
// number of arguments (low three bits), the output format (next bit) and the
// seed of the chunk sizes, that many arguments ended by NUL bytes, and then
// standard input, which another thread writes into a pipe in chunks of 1 to
// 64 bytes while the reader reads the other end.
// Invariants:
// - Parsing ends in options or a complaint, never both nor neither; a given
//   decimal separator is one character; the operands are the arguments that
//   are not options, in their order ("-" standing for standard input), and
//   all arguments after "--".
// - Line N read is input line N: the input split at "\n", without one "\r"
//   before it, the last line without a line end kept when not empty, however
//   the input arrived in pieces.
// - With machine output (--table or --json, in the parsed build and
//   separator), output line N is the answer to input line N: the engine's
//   answer to that line's text, evaluated in order by a context of its own,
//   and in --json numbered N; blank and # lines included.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <evalcalc/evalcalc.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/Answers.h"
#include "cli/CliOptions.h"
#include "cli/LineReader.h"
#include "cli/OutputChannel.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace evalcalc;
using namespace evalcalc::cli;

// The options of a run, or nothing for a command line that is refused.
std::optional<Options> CheckArguments(const std::vector<std::string>& arguments,
                                      std::string_view input) {
    std::vector<char*> argv{const_cast<char*>("eval-cli")};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    Options options;
    std::string problem;
    const bool parsed =
        ParseArguments(static_cast<int>(argv.size() - 1), argv.data(), options, problem);
    fuzz::Require(parsed == problem.empty(), "options or a complaint", input);
    if (!parsed) {
        return std::nullopt;
    }
    fuzz::Require(!options.decimalGiven || IsDecimalSeparator(options.decimal),
                  "a given decimal separator is a valid one", input);
    // The operands, in order, are a part of the arguments, and every
    // argument after the first "--" is one.
    std::size_t next = 0;
    bool ended = false;
    std::size_t after = 0;
    for (const auto& argument : arguments) {
        if (ended) {
            ++after;
        }
        if (next < options.operands.size()) {
            const Operand& operand = options.operands[next];
            if (operand.standardInput ? argument == "-" : operand.expression == argument) {
                ++next;
            }
        }
        ended = ended || argument == "--";
    }
    fuzz::Require(next == options.operands.size(), "the operands are arguments, in order", input);
    fuzz::Require(options.operands.size() >= after, "what follows -- is an operand", input);
    for (const Operand& operand : options.operands) {
        fuzz::Require(!operand.standardInput || operand.expression.empty(),
                      "standard input carries no expression", input);
    }
    return options;
}

std::vector<std::string> ExpectedLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// Writes each run's text into its pipe in chunks of 1 to 64 bytes, their
// sizes drawn from the run's seed, and closes the pipe: one thread for the
// whole process, since under AddressSanitizer starting a thread for each run
// cost more than the run itself.
class Feeder {
  public:
    Feeder() : thread([this] { Loop(); }) {}
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    void Start(int fd, std::string_view text, unsigned seed, std::string_view input) {
        const std::lock_guard<std::mutex> lock(mutex);
        job = Job{fd, text, seed, input};
        changed.notify_all();
    }
    // Returns once the last job's pipe is closed.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !job; });
    }

  private:
    struct Job {
        int fd;
        std::string_view text;
        unsigned seed;
        std::string_view input;
    };

    [[noreturn]] void Loop() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return job.has_value(); });
            const Job current = *job;
            lock.unlock();
            Feed(current);
            lock.lock();
            job.reset();
            changed.notify_all();
        }
    }

    static void Feed(const Job& job) {
        unsigned state = job.seed * 2654435761u + 1;
        for (std::size_t at = 0; at < job.text.size();) {
            state = state * 1103515245u + 12345u;
            const std::size_t chunk =
                std::min<std::size_t>(1 + (state >> 16) % 64, job.text.size() - at);
            fuzz::Require(WriteAll(job.fd, job.text.data() + at, chunk) == 0,
                          "the pipe takes input", job.input);
            at += chunk;
        }
        ::close(job.fd);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
    std::thread thread;
};

// Never destroyed: its thread waits for the next run until the process ends.
Feeder& TheFeeder() {
    static Feeder* const feeder = new Feeder;
    return *feeder;
}

void CheckLines(std::string_view text, unsigned seed, std::string_view input) {
    int ends[2];
    fuzz::Require(::pipe(ends) == 0, "a pipe", input);
    TheFeeder().Start(ends[1], text, seed, input);
    std::vector<std::string> lines;
    {
        LineReader reader(ends[0]);
        std::string_view line;
        while (reader.Next(line)) {
            fuzz::Require(!reader.LineLost(), "no line lost", input);
            lines.emplace_back(line);
        }
        fuzz::Require(reader.ReadError() == 0, "no read error", input);
    }
    TheFeeder().Wait();
    ::close(ends[0]);
    fuzz::Require(lines == ExpectedLines(text), "line N read is input line N", input);
}

// What the answer to one line must be, written out here from the outcome
// rather than by the answer writer.
std::string ExpectedAnswer(OutputFormat format, const Outcome& outcome, std::size_t number,
                           std::string_view line) {
    std::string boxes;
    for (std::size_t i = 0; i < outcome.boxes.size(); ++i) {
        if (format == OutputFormat::Table) {
            boxes += (i == 0 ? "" : "|") + outcome.boxes[i].text;
        } else {
            boxes += i == 0 ? "" : ",";
            AppendJsonString(boxes, outcome.boxes[i].text);
        }
    }
    const std::string fault = outcome.faultEscaped ? outcome.faultMessage : "";
    if (format == OutputFormat::Table) {
        return std::to_string(outcome.code) + "\t" + outcome.text + "\t" + boxes + "\t" + fault;
    }
    std::string text;
    AppendJsonString(text, outcome.text);
    std::string faultMember = "null";
    if (outcome.faultEscaped) {
        faultMember.clear();
        AppendJsonString(faultMember, fault);
    }
    // The value's digits are read back and held to the outcome's value
    // (Matches); the rest is held here as it stands.
    // A line with an error code (not a fault) carries the library's hint.
    std::string hintMember = "null";
    const bool error = !outcome.faultEscaped && outcome.code != 0 && outcome.code != 16;
    if (const Hint hint = error ? HintFor(line) : Hint{}; !hint.text.empty()) {
        hintMember = "{\"column\":" + std::to_string(hint.column) + ",\"text\":";
        AppendJsonString(hintMember, hint.text);
        hintMember += "}";
    }
    return "{\"line\":" + std::to_string(number) + ",\"code\":" + std::to_string(outcome.code) +
           ",\"text\":" + text + ",\"value\":\x01,\"ok\":" + (outcome.Ok() ? "true" : "false") +
           ",\"boxes\":[" + boxes + "],\"fault\":" + faultMember + ",\"hint\":" + hintMember + "}";
}

// Whether line is the expected answer. A "\x01" in expected stands for the
// JSON value of the outcome's number: digits that read back as it exactly,
// or null when it is not finite.
bool Matches(std::string_view line, std::string_view expected, double value) {
    const std::size_t hole = expected.find('\x01');
    if (hole == std::string_view::npos) {
        return line == expected;
    }
    const std::string_view before = expected.substr(0, hole);
    const std::string_view after = expected.substr(hole + 1);
    if (line.size() < before.size() + after.size() || !line.starts_with(before) ||
        !line.ends_with(after)) {
        return false;
    }
    const std::string number(
        line.substr(before.size(), line.size() - before.size() - after.size()));
    if (!std::isfinite(value)) {
        return number == "null";
    }
    char* end = nullptr;
    const double read = std::strtod(number.c_str(), &end);
    return !number.empty() && end == number.c_str() + number.size() &&
           number.find_first_not_of("0123456789.-+e") == std::string::npos && read == value;
}

void CheckAnswers(std::string_view text, unsigned seed, OutputFormat format, const Options& options,
                  std::string_view input) {
    const std::string decimal = options.decimalGiven ? options.decimal : ".";
    // The clock stands still, so that both evaluations of a line read the same time.
    const ClockSource clock = [] { return LocalTime{2024, 2, 29, 13, 45, 30, 250}; };
    int ends[2];
    fuzz::Require(::pipe(ends) == 0, "a pipe", input);
    TheFeeder().Start(ends[1], text, seed, input);
    // The output goes to a file in memory, one for the process, emptied
    // before each run.
    static const int sink = ::memfd_create("fuzz_cli_lines-output", MFD_CLOEXEC);
    fuzz::Require(sink >= 0, "a file for the output", input);
    fuzz::Require(::ftruncate(sink, 0) == 0 && ::lseek(sink, 0, SEEK_SET) == 0,
                  "the output file is emptied", input);
    std::vector<char> storage(4096);
    OutputChannel channel(sink, storage.data(), storage.size());
    std::size_t lineNumber = 0;
    {
        LineEvaluator evaluator(options.build, decimal, clock);
        AnswerWriter writer(format, channel);
        LineReader reader(ends[0]);
        bool allSucceeded = true;
        AnswerLines(reader, evaluator, writer, lineNumber, allSucceeded);
        fuzz::Require(reader.ReadError() == 0, "no read error", input);
        fuzz::Require(writer.WriteError() == 0, "the output is written", input);
    }
    TheFeeder().Wait();
    ::close(ends[0]);
    std::string output;
    char block[4096];
    for (ssize_t count;
         (count = ::pread(sink, block, sizeof block, static_cast<off_t>(output.size()))) > 0;) {
        output.append(block, static_cast<std::size_t>(count));
    }

    const std::vector<std::string> lines = ExpectedLines(text);
    fuzz::Require(lineNumber == lines.size(), "every input line is counted", input);
    Context reference(Settings{options.build, decimal, {}, clock});
    std::string_view rest = output;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = rest.find('\n');
        fuzz::Require(end != std::string_view::npos, "an answer for every input line", input);
        const Outcome outcome = reference.Evaluate(lines[i]);
        fuzz::Require(Matches(rest.substr(0, end), ExpectedAnswer(format, outcome, i + 1, lines[i]),
                              outcome.value),
                      "output line N answers input line N", input);
        rest.remove_prefix(end + 1);
    }
    fuzz::Require(rest.empty(), "no answer beyond the input lines", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) {
        return 0;
    }
    const auto head = static_cast<unsigned char>(input[0]);
    std::string_view rest = input.substr(1);
    std::vector<std::string> arguments;
    for (unsigned i = 0; i < (head & 7u) && !rest.empty(); ++i) {
        const std::size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::optional<Options> options = CheckArguments(arguments, input);
    CheckLines(rest, head >> 4, input);
    CheckAnswers(rest, head >> 4, (head & 8u) != 0 ? OutputFormat::Json : OutputFormat::Table,
                 options.value_or(Options{}), input);
    return 0;
}
