#pragma once

#include <cstdint>

#include "extended/SoftExtended.h"

// Maths functions in integer arithmetic alone, so that every platform gives
// the same bits: the 80-bit ones stand in for the x87 long double functions
// of amd64 (glibc's sinl, cosl, tanl, atanl, logl, expl) where long double
// is not the x87 format (arm64, WebAssembly), and the 64-bit ones for glibc's
// double functions. Each computes a value good to about 120 bits and rounds
// it once to nearest, so it differs from glibc only where glibc's own answer
// is not the nearest one, or the exact value lies within about 2^-56 of a
// last-bit boundary (see the README's known last-bit cases).

namespace evalcalc::soft {

// The x87 results as glibc gives them on amd64: a not-a-number argument comes
// back quieted with its payload; the sine, cosine and tangent of an infinity,
// the logarithm of a negative number and an unsupported encoding give the
// default not-a-number (sign set, significand 0xC000000000000000).
Extended80 SinExtended(Extended80 x);
Extended80 CosExtended(Extended80 x);
Extended80 TanExtended(Extended80 x);
Extended80 AtanExtended(Extended80 x);
Extended80 LogExtended(Extended80 x);
Extended80 ExpExtended(Extended80 x);

// Correctly rounded to nearest (ties to even) 64-bit functions, with the
// special values of C99 Annex F as glibc gives them on amd64.
double SinDouble(double x);
double CosDouble(double x);
double TanDouble(double x);
double AtanDouble(double x);
double LogDouble(double x);
double ExpDouble(double x);
double PowDouble(double x, double y);

}  // namespace evalcalc::soft
