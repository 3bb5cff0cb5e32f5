#pragma once

// Reproducible arithmetic expressions for the benchmarks: sums, products,
// divisions by non-zero numbers, powers of small integers, brackets and calls
// of built-in names, nested at most three deep. They stay clear of faults and
// domain errors, so that every one is a number in eval and in the peer
// parser alike.

#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace evalcalc::bench {

struct Name {
    std::string_view eval;
    std::string_view muparser;
    // The argument is a number between 0 and 1: a root or logarithm of a
    // negative number is an error in eval, and a sine of 2^53 or more is one
    // in its second build.
    bool smallArgument;
};

inline constexpr Name kNames[] = {
    {"sin", "sin", true},  {"cos", "cos", true}, {"atn", "atan", false}, {"abs", "abs", false},
    {"sqr", "sqrt", true}, {"exp", "exp", true}, {"log", "ln", true},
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
        const std::string argument =
            name.smallArgument ? "0." + std::to_string(1 + Pick(999)) : Sum(depth + 1);
        return std::string(name.eval) + "(" + argument + ")";
    }

    static constexpr std::size_t kMeanTermLength = 80;
    std::mt19937 random;
};

// No eval name followed by "(" occurs inside another one.
inline std::string InMuparserDialect(std::string text) {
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

}  // namespace evalcalc::bench
