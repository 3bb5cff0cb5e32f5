// Writes a reproducible workload of arithmetic expressions, one a line, for
// the whole-process comparison of eval-cli with a peer parser:
//
//   make_expressions COUNT LENGTH DIALECT [SEED]
//
// LENGTH is the mean length aimed at; DIALECT is "eval" or "muparser". The
// same seed gives the same expressions in both dialects; only the names of
// the functions differ (sqr/sqrt, atn/atan, log/ln), so a line is a few
// characters longer in the peer's dialect.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "bench/ExpressionGenerator.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: make_expressions COUNT LENGTH eval|muparser [SEED]\n", stderr);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const auto length = static_cast<std::size_t>(std::atol(argv[2]));
    const bool muparser = std::string_view(argv[3]) == "muparser";
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atol(argv[4])) : 1;
    evalcalc::bench::Generator generator(seed);
    for (long i = 0; i < count; ++i) {
        std::string line = generator.Expression(length);
        if (muparser) {
            line = evalcalc::bench::InMuparserDialect(std::move(line));
        }
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
