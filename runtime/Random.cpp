#include "runtime/Random.h"

#include <cstdint>

namespace evalcalc {

namespace {

constexpr std::uint32_t kFirstBuildStart = 1;
constexpr std::uint32_t kSecondBuildStart = 0;

std::uint32_t firstBuildState = kFirstBuildStart;
std::uint32_t secondBuildState = kSecondBuildStart;

// Linear congruential steps modulo 2^32; the unsigned arithmetic wraps.
double NextFirstBuildFraction() {
    firstBuildState = firstBuildState * 22695477u + 1u;
    const std::uint32_t k = (firstBuildState >> 16) & 0x7FFFu;
    // Divided in 80 bits and rounded once to 64, as the floating-point unit
    // does; for four values of k (31935, for one) this is one bit above the
    // correctly rounded quotient.
    return static_cast<double>(static_cast<long double>(k) / 32767);
}

double NextSecondBuildFraction() {
    secondBuildState = secondBuildState * 134775813u + 1u;
    const auto k = static_cast<std::uint32_t>((std::uint64_t{secondBuildState} * 1000u) >> 32);
    return static_cast<float>(static_cast<long double>(k) / 1000);
}

}  // namespace

double RandomFraction(Build build) {
    return build == Build::First ? NextFirstBuildFraction() : NextSecondBuildFraction();
}

void ResetRandomSequences() {
    firstBuildState = kFirstBuildStart;
    secondBuildState = kSecondBuildStart;
}

}  // namespace evalcalc
