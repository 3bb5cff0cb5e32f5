#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The bit-level helpers that the software arithmetic, the number reading and
// the number writing share: unsigned 128-bit integers, the full product of two
// 64-bit words, leading zeros, rounding to nearest with ties to even, tables
// of powers of ten and five, and bit casts.
//
// U128 converts explicitly to any integer type but bool, keeping the low
// bits; a test for zero is written out (x != 0), as the low bits alone would
// answer it wrongly.
//
// U128 is the compiler's unsigned __int128 where it has one, behind a class
// of the same operations as the two-word implementation used elsewhere (and
// wherever EVALCALC_NO_INT128 is defined, to test that one): code written
// against U128 compiles and answers alike with either.
namespace evalcalc::bits {

// std::bit_cast is missing from the libc++ that emscripten's clang 14 ships.
template <class To, class From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

inline std::uint64_t DoubleBits(double x) {
    return BitCast<std::uint64_t>(x);
}

inline double DoubleFromBits(std::uint64_t bits) {
    return BitCast<double>(bits);
}

// Not-a-number as the engine makes and reads it, by its bits: the highest
// bit of the significand set is a quiet one, clear a signalling one, as
// IEEE 754-2008 and amd64 have it. The C library's quiet_NaN() and the
// processor's own answers are not used, as some processors read that bit
// the other way round (the legacy NaNs of Debian's mips64el).
inline constexpr std::uint64_t kQuietNaNBits = 0x7FF8000000000000ULL;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;

inline bool IsNaNBits(std::uint64_t bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL;
}

inline double QuietNaN() {
    return DoubleFromBits(kQuietNaNBits);
}

inline bool IsSignallingNaN(double x) {
    const std::uint64_t bits = DoubleBits(x);
    return IsNaNBits(bits) && (bits & kQuietBit) == 0;
}

// A not-a-number operand as amd64's arithmetic hands it on: quieted, with
// its sign and payload.
inline double Quieted(double x) {
    return DoubleFromBits(DoubleBits(x) | kQuietBit);
}

// The whole 128-bit product of two 64-bit numbers as its two words, from
// four 32-bit products.
constexpr void ProductByHalves(std::uint64_t a, std::uint64_t b, std::uint64_t& high,
                               std::uint64_t& low) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    high = aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
}

// An unsigned 128-bit integer in two 64-bit words, with the arithmetic of
// unsigned __int128 (wrapping, shifts below 128, division by nonzero).
class Pair128 {
  public:
    constexpr Pair128() = default;
    constexpr Pair128(std::uint64_t value) : low(value) {}

    static constexpr Pair128 FromWords(std::uint64_t high, std::uint64_t low) {
        Pair128 value;
        value.high = high;
        value.low = low;
        return value;
    }
    static constexpr Pair128 Product(std::uint64_t a, std::uint64_t b) {
        Pair128 value;
        ProductByHalves(a, b, value.high, value.low);
        return value;
    }

    constexpr std::uint64_t High() const { return high; }
    constexpr std::uint64_t Low() const { return low; }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) explicit constexpr operator T()
        const {
        return static_cast<T>(low);
    }

    friend constexpr bool operator==(Pair128 a, Pair128 b) = default;
    friend constexpr std::strong_ordering operator<=>(Pair128 a, Pair128 b) {
        return a.high != b.high ? a.high <=> b.high : a.low <=> b.low;
    }

    friend constexpr Pair128 operator+(Pair128 a, Pair128 b) {
        const std::uint64_t low = a.low + b.low;
        return FromWords(a.high + b.high + (low < a.low ? 1 : 0), low);
    }
    friend constexpr Pair128 operator-(Pair128 a, Pair128 b) {
        return FromWords(a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low);
    }
    friend constexpr Pair128 operator*(Pair128 a, Pair128 b) {
        Pair128 product = Product(a.low, b.low);
        product.high += a.high * b.low + a.low * b.high;
        return product;
    }
    friend constexpr Pair128 operator/(Pair128 a, Pair128 b) { return DivideWithRest(a, b, a); }
    friend constexpr Pair128 operator%(Pair128 a, Pair128 b) {
        DivideWithRest(a, b, a);
        return a;
    }
    friend constexpr Pair128 operator&(Pair128 a, Pair128 b) {
        return FromWords(a.high & b.high, a.low & b.low);
    }
    friend constexpr Pair128 operator|(Pair128 a, Pair128 b) {
        return FromWords(a.high | b.high, a.low | b.low);
    }
    friend constexpr Pair128 operator^(Pair128 a, Pair128 b) {
        return FromWords(a.high ^ b.high, a.low ^ b.low);
    }
    friend constexpr Pair128 operator~(Pair128 a) { return FromWords(~a.high, ~a.low); }
    friend constexpr Pair128 operator<<(Pair128 a, int shift) {
        if (shift == 0) {
            return a;
        }
        if (shift >= 64) {
            return FromWords(a.low << (shift - 64), 0);
        }
        return FromWords((a.high << shift) | (a.low >> (64 - shift)), a.low << shift);
    }
    friend constexpr Pair128 operator>>(Pair128 a, int shift) {
        if (shift == 0) {
            return a;
        }
        if (shift >= 64) {
            return FromWords(0, a.high >> (shift - 64));
        }
        return FromWords(a.high >> shift, (a.low >> shift) | (a.high << (64 - shift)));
    }

    constexpr Pair128& operator+=(Pair128 b) { return *this = *this + b; }
    constexpr Pair128& operator-=(Pair128 b) { return *this = *this - b; }
    constexpr Pair128& operator*=(Pair128 b) { return *this = *this * b; }
    constexpr Pair128& operator/=(Pair128 b) { return *this = *this / b; }
    constexpr Pair128& operator&=(Pair128 b) { return *this = *this & b; }
    constexpr Pair128& operator|=(Pair128 b) { return *this = *this | b; }
    constexpr Pair128& operator<<=(int shift) { return *this = *this << shift; }
    constexpr Pair128& operator>>=(int shift) { return *this = *this >> shift; }
    constexpr Pair128& operator++() { return *this += 1; }
    constexpr Pair128& operator--() { return *this -= 1; }

  private:
    // The quotient of a by b, b nonzero, and the remainder in rest: by 64
    // bits where both fit, else a bit at a time from the divisor shifted up
    // under the dividend's leading one.
    static constexpr Pair128 DivideWithRest(Pair128 a, Pair128 b, Pair128& rest) {
        if (a.high == 0 && b.high == 0) {
            rest = a.low % b.low;
            return a.low / b.low;
        }
        Pair128 quotient;
        if (b > a) {
            rest = a;
            return quotient;
        }
        const int shift = Zeros(b) - Zeros(a);
        b <<= shift;
        for (int i = 0; i <= shift; ++i) {
            quotient <<= 1;
            if (a >= b) {
                a -= b;
                quotient.low |= 1;
            }
            b >>= 1;
        }
        rest = a;
        return quotient;
    }
    static constexpr int Zeros(Pair128 x) {
        return x.high != 0 ? std::countl_zero(x.high) : 64 + std::countl_zero(x.low);
    }

    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

#if defined(__SIZEOF_INT128__)
#define EVALCALC_HAS_INT128 1

// The compiler's own 128-bit integer, with the interface of Pair128; every
// operation is the builtin one inline.
class Native128 {
  public:
    __extension__ typedef unsigned __int128 Word;

    constexpr Native128() = default;
    constexpr Native128(std::uint64_t value) : value(value) {}

    static constexpr Native128 FromWords(std::uint64_t high, std::uint64_t low) {
        return Native128((Word{high} << 64) | low, 0);
    }
    // Where the processor has no 64-bit multiplication of full width
    // (WebAssembly), the compiler calls a routine that multiplies two
    // 128-bit numbers; the four 32-bit products inline cost a fraction of
    // that.
    static constexpr Native128 Product(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        ProductByHalves(a, b, high, low);
        return FromWords(high, low);
#else
        return Native128(Word{a} * b, 0);
#endif
    }

    constexpr std::uint64_t High() const {
        return static_cast<std::uint64_t>(value >> 64);
    }
    constexpr std::uint64_t Low() const {
        return static_cast<std::uint64_t>(value);
    }
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) explicit constexpr operator T()
        const {
        return static_cast<T>(value);
    }

    friend constexpr bool operator==(Native128 a, Native128 b) = default;
    friend constexpr std::strong_ordering operator<=>(Native128 a, Native128 b) {
        return a.value <=> b.value;
    }

    friend constexpr Native128 operator+(Native128 a, Native128 b) {
        return Of(a.value + b.value);
    }
    friend constexpr Native128 operator-(Native128 a, Native128 b) {
        return Of(a.value - b.value);
    }
    friend constexpr Native128 operator*(Native128 a, Native128 b) {
        return Of(a.value * b.value);
    }
    friend constexpr Native128 operator/(Native128 a, Native128 b) {
        return Of(a.value / b.value);
    }
    friend constexpr Native128 operator%(Native128 a, Native128 b) {
        return Of(a.value % b.value);
    }
    friend constexpr Native128 operator&(Native128 a, Native128 b) {
        return Of(a.value & b.value);
    }
    friend constexpr Native128 operator|(Native128 a, Native128 b) {
        return Of(a.value | b.value);
    }
    friend constexpr Native128 operator^(Native128 a, Native128 b) {
        return Of(a.value ^ b.value);
    }
    friend constexpr Native128 operator~(Native128 a) {
        return Of(~a.value);
    }
    friend constexpr Native128 operator<<(Native128 a, int shift) {
        return Of(a.value << shift);
    }
    friend constexpr Native128 operator>>(Native128 a, int shift) {
        return Of(a.value >> shift);
    }

    constexpr Native128& operator+=(Native128 b) {
        return *this = *this + b;
    }
    constexpr Native128& operator-=(Native128 b) {
        return *this = *this - b;
    }
    constexpr Native128& operator*=(Native128 b) {
        return *this = *this * b;
    }
    constexpr Native128& operator/=(Native128 b) {
        return *this = *this / b;
    }
    constexpr Native128& operator&=(Native128 b) {
        return *this = *this & b;
    }
    constexpr Native128& operator|=(Native128 b) {
        return *this = *this | b;
    }
    constexpr Native128& operator<<=(int shift) {
        return *this = *this << shift;
    }
    constexpr Native128& operator>>=(int shift) {
        return *this = *this >> shift;
    }
    constexpr Native128& operator++() {
        return *this += 1;
    }
    constexpr Native128& operator--() {
        return *this -= 1;
    }

  private:
    constexpr Native128(Word value, int) : value(value) {}
    static constexpr Native128 Of(Word value) {
        return Native128(value, 0);
    }

    Word value = 0;
};

#else
#define EVALCALC_HAS_INT128 0
#endif

#if EVALCALC_HAS_INT128 && !defined(EVALCALC_NO_INT128)
using U128 = Native128;
#else
using U128 = Pair128;
#endif

// The whole 128-bit product of two 64-bit numbers.
constexpr U128 FullProduct(std::uint64_t a, std::uint64_t b) {
    return U128::Product(a, b);
}

// Leading zero bits of a 128-bit number (128 for zero).
template <class Wide>
requires requires(Wide x) {
    x.High();
}
constexpr int LeadingZeros(Wide x) {
    return x.High() != 0 ? std::countl_zero(x.High()) : 64 + std::countl_zero(x.Low());
}

// Whether a value cut short rounds up to nearest, ties to even: rest is what
// was cut off, half is half a unit of the last place kept, odd tells that
// the last bit kept is set, and sticky that the true value lies a little
// above rest (a tie is then no tie).
template <class T>
constexpr bool RoundsUpToEven(T rest, T half, bool odd, bool sticky = false) {
    return rest > half || (rest == half && (odd || sticky));
}

// base^0 .. base^(Count - 1).
template <std::size_t Count>
constexpr std::array<std::uint64_t, Count> PowersOf(std::uint64_t base) {
    std::array<std::uint64_t, Count> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= base;
    }
    return powers;
}

// Every power of ten and five that 64 bits hold.
inline constexpr auto kPowersOfTen = PowersOf<20>(10);
inline constexpr auto kPowersOfFive = PowersOf<28>(5);

// The powers of ten that a double holds exactly, 10^0 .. 10^22.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace evalcalc::bits
