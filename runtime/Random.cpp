#include "runtime/Random.h"

#include "runtime/Extended.h"

namespace evalcalc {

namespace {

// Linear congruential steps modulo 2^32; the unsigned arithmetic wraps.
double NextFirstBuildFraction(std::uint32_t& firstBuildState) {
    firstBuildState = firstBuildState * 22695477u + 1u;
    const std::uint32_t k = (firstBuildState >> 16) & 0x7FFFu;
    // Divided in 80 bits and rounded once to 64, as the floating-point unit
    // does; for four values of k (31935, for one) this is one bit above the
    // correctly rounded quotient.
    return extended::ToDouble(Extended(static_cast<int>(k)) / Extended(32767));
}

double NextSecondBuildFraction(std::uint32_t& secondBuildState) {
    secondBuildState = secondBuildState * 134775813u + 1u;
    const auto k = static_cast<std::uint32_t>((std::uint64_t{secondBuildState} * 1000u) >> 32);
    return extended::ToFloat(Extended(static_cast<int>(k)) / Extended(1000));
}

}  // namespace

double RandomFraction(Build build, RandomState& state) {
    return build == Build::First ? NextFirstBuildFraction(state.firstBuild)
                                 : NextSecondBuildFraction(state.secondBuild);
}

}  // namespace evalcalc
