// eval-cli's option parsing and line reading on arbitrary argument vectors
// and input chunkings. The input is: a byte giving the number of arguments
// (low three bits) and the seed of the chunk sizes, that many arguments
// ended by NUL bytes, and then standard input, which is written into a pipe
// in chunks of 1 to 64 bytes while the reader reads the other end.
// Invariants:
// - Parsing ends in options or a complaint, never both nor neither; a given
//   decimal separator is one character; the expressions are the arguments
//   that are not options, in their order, and all arguments after "--".
// - Line N read is input line N: the input split at "\n", without one "\r"
//   before it, the last line without a line end kept when not empty, however
//   the input arrived in pieces.

#include <unistd.h>

#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "cli/CliOptions.h"
#include "cli/LineReader.h"
#include "cli/OutputChannel.h"

namespace {

using namespace evalcalc;
using namespace evalcalc::cli;

void CheckArguments(const std::vector<std::string>& arguments, std::string_view input) {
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
        return;
    }
    fuzz::Require(!options.decimalGiven || IsDecimalSeparator(options.decimal),
                  "a given decimal separator is a valid one", input);
    // The expressions, in order, are a part of the arguments, and every
    // argument after the first "--" is one.
    std::size_t next = 0;
    bool ended = false;
    std::size_t after = 0;
    for (const auto& argument : arguments) {
        if (ended) {
            ++after;
        }
        if (next < options.expressions.size() && options.expressions[next] == argument) {
            ++next;
        }
        ended = ended || argument == "--";
    }
    fuzz::Require(next == options.expressions.size(), "the expressions are arguments, in order",
                  input);
    fuzz::Require(options.expressions.size() >= after, "what follows -- is an expression", input);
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

void CheckLines(std::string_view text, unsigned seed, std::string_view input) {
    int ends[2];
    fuzz::Require(::pipe(ends) == 0, "a pipe", input);
    std::thread writer([&] {
        unsigned state = seed * 2654435761u + 1;
        for (std::size_t at = 0; at < text.size();) {
            state = state * 1103515245u + 12345u;
            const std::size_t chunk =
                std::min<std::size_t>(1 + (state >> 16) % 64, text.size() - at);
            fuzz::Require(WriteAll(ends[1], text.data() + at, chunk) == 0, "the pipe takes input",
                          input);
            at += chunk;
        }
        ::close(ends[1]);
    });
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
    writer.join();
    ::close(ends[0]);
    fuzz::Require(lines == ExpectedLines(text), "line N read is input line N", input);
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
    CheckArguments(arguments, input);
    CheckLines(rest, head >> 3, input);
    return 0;
}
