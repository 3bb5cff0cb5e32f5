#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "extended/Wide128.h"

namespace evalcalc::soft {
namespace {

// The product from 32-bit halves, which WebAssembly uses, against the
// compiler's own 128-bit multiplication: the carries out of the middle
// products are where such code goes wrong.
TEST(FullProductTest, HalvesGiveTheExactProduct) {
    const std::uint64_t kEdges[] = {0,
                                    1,
                                    0xFFFFFFFFu,
                                    0x100000000u,
                                    0x8000000000000000u,
                                    0xFFFFFFFF00000000u,
                                    0xFFFFFFFFFFFFFFFFu,
                                    0x00000001FFFFFFFFu,
                                    0xB504F333F9DE6484u};
    for (const std::uint64_t a : kEdges) {
        for (const std::uint64_t b : kEdges) {
            EXPECT_TRUE(FullProductByHalves(a, b) == U128{a} * b) << a << " * " << b;
        }
    }
    std::mt19937_64 random(2024);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = random();
        const std::uint64_t b = random();
        ASSERT_TRUE(FullProductByHalves(a, b) == U128{a} * b) << a << " * " << b;
    }
}

}  // namespace
}  // namespace evalcalc::soft
