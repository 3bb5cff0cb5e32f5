// Writes a reproducible workload of arithmetic expressions, one a line, for
// the whole-process comparison of eval-cli with a peer parser:
//
//   make_expressions COUNT LENGTH DIALECT [SEED]
//
// LENGTH is the mean length aimed at; DIALECT is "eval" or "muparser". The
// same seed gives the same expressions in both dialects; only the names of
// the functions differ (sqr/sqrt, atn/atan, log/ln), so a line is a few
// characters longer in the peer's dialect.
//
// The expressions use sums, products, divisions by non-zero numbers, powers
// of small integers, brackets and calls of built-in names, nested at most
// three deep, and stay clear of faults and domain errors: every line of the
// workload is a number in both programs.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace {

struct Name {
    std::string_view eval;
    std::string_view muparser;
    bool needsPositive;  // the argument must be a positive number
};

constexpr Name kNames[] = {
    {"sin", "sin", false}, {"cos", "cos", false},  {"atn", "atan", false}, {"abs", "abs", false},
    {"sqr", "sqrt", true}, {"exp", "exp", true},   {"log", "ln", true},
};

class Generator {
public:
    explicit Generator(unsigned seed) : random(seed) {}

    // In eval's dialect; the lengths, and so the random draws, never depend
    // on the dialect.
    std::string Expression(std::size_t length) {
        std::string text = Term(0);
        while (text.size() + kMeanTermLength / 2 < length) {
            text += Pick(2) == 0 ? '+' : '-';
            text += Term(0);
        }
        return text;
    }

private:
    unsigned Pick(unsigned count) { return static_cast<unsigned>(random() % count); }

    std::string Number() {
        std::string number = std::to_string(1 + Pick(99));
        if (Pick(2) == 0) {
            number += '.';
            number += std::to_string(Pick(1000));
        }
        return number;
    }

    std::string Sum(int depth) {
        std::string text = Term(depth);
        for (unsigned more = 1 + Pick(2); more > 0; --more) {
            text += Pick(2) == 0 ? '+' : '-';
            text += Term(depth);
        }
        return text;
    }

    std::string Term(int depth) {
        std::string text = Factor(depth);
        for (unsigned more = Pick(3); more > 0; --more) {
            if (Pick(3) == 0) {
                text += '/';
                text += std::to_string(2 + Pick(8));
            } else {
                text += '*';
                text += Factor(depth);
            }
        }
        return text;
    }

    std::string Factor(int depth) {
        std::string text = Operand(depth);
        if (Pick(5) == 0) {
            text += '^';
            text += std::to_string(2 + Pick(2));
        }
        return text;
    }

    std::string Operand(int depth) {
        const unsigned kind = depth >= 2 ? 0 : Pick(5);
        if (kind <= 2) {
            return Number();
        }
        if (kind == 3) {
            return "(" + Sum(depth + 1) + ")";
        }
        const Name& name = kNames[Pick(sizeof kNames / sizeof kNames[0])];
        const std::string argument = name.needsPositive ? "0." + std::to_string(1 + Pick(999))
                                                        : Sum(depth + 1);
        return std::string(name.eval) + "(" + argument + ")";
    }

    static constexpr std::size_t kMeanTermLength = 80;
    std::mt19937 random;
};

// No eval name followed by "(" occurs inside another one.
std::string InMuparserDialect(std::string text) {
    for (const Name& name : kNames) {
        const std::string from = std::string(name.eval) + "(";
        const std::string to = std::string(name.muparser) + "(";
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: make_expressions COUNT LENGTH eval|muparser [SEED]\n", stderr);
        return 2;
    }
    const long count = std::atol(argv[1]);
    const auto length = static_cast<std::size_t>(std::atol(argv[2]));
    const bool muparser = std::string_view(argv[3]) == "muparser";
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atol(argv[4])) : 1;
    Generator generator(seed);
    for (long i = 0; i < count; ++i) {
        std::string line = generator.Expression(length);
        if (muparser) {
            line = InMuparserDialect(std::move(line));
        }
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
