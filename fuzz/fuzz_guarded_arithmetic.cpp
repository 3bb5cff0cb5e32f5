// The guarded arithmetic, the powers of both builds and the rounding of an
// 80-bit intermediate on arbitrary operands. Invariant: each gives the value,
// the fault and the report that the floating-point unit's status flags give
// (the second model in FlaggedArithmetic.h), and leaves no fault flag raised.
//
// Input: 16 bytes, the two operands' bit patterns; each operation runs on
// them, and the rounding on the 80-bit sum and product of the two.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "tests/support/FlaggedArithmetic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    if (size < 2 * sizeof(double)) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    double a = 0;
    double b = 0;
    std::memcpy(&a, data, sizeof a);
    std::memcpy(&b, data + sizeof a, sizeof b);
    for (const model::Operation operation : model::kOperations) {
        if (!model::Compared(operation, a, b)) {
            continue;
        }
        fuzz::Require(
            model::SameOutcome(model::Flagged(operation, a, b), model::Guarded(operation, a, b)),
            "guarded operation agrees with the status flags", input);
    }
    for (const long double value :
         {static_cast<long double>(a) + b, static_cast<long double>(a) * b}) {
        fuzz::Require(
            model::SameOutcome(model::FlaggedRounding(value), model::GuardedRounding(value)),
            "rounding to 64 bits agrees with the status flags", input);
    }
    return 0;
}
