#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace evalcalc::fuzz {

// A broken invariant stops the run; libFuzzer keeps the input as a crash
// artifact. The input is printed with escapes so that it can be pasted into
// a regression test as it stands.
[[noreturn]] inline void Fail(const char* invariant, std::string_view input) {
    std::fprintf(stderr, "invariant broken: %s\ninput (%zu bytes): \"", invariant, input.size());
    for (const char c : input) {
        const auto code = static_cast<unsigned char>(c);
        if (code == '"' || code == '\\') {
            std::fprintf(stderr, "\\%c", c);
        } else if (code >= 32 && code < 127) {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02X\"\"", code);
        }
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

inline void Require(bool holds, const char* invariant, std::string_view input) {
    if (!holds) {
        Fail(invariant, input);
    }
}

}  // namespace evalcalc::fuzz
