/*
 * Holds constant descriptive text for the built-in functions and lends it out as a read-only view.
 * Nothing here computes a value: the formulas are in the table behind BuiltinTable, and a row here
 * is tied to its formula only by position and spelling. A built-in that is added, removed or moved
 * there therefore needs the same change here, along with the array's size. The examples are
 * expressions in the evaluator's own syntax, with "." as the decimal point, which preparation
 * turns into ",".
 */
#include "engine/BuiltinNotes.h"

#include <array>

namespace evalcalc {

namespace {

// In the order of the table of built-in names (a test holds the two
// together). Angles are in radians; every name takes one argument, which the
// constants and the clock and random names ignore (PI(0)).
constexpr std::array<BuiltinNote, 43> kNotes{{
    {"ABS", "x", "absolute value of x", "ABS(-2.5)"},
    {"ATN", "x", "arctangent of x", "ATN(1)"},
    {"COS", "x", "cosine of x", "COS(0)"},
    {"EXP", "x", "e raised to x", "EXP(1)"},
    {"FIX", "x", "whole part of x, toward zero", "FIX(-2.5)"},
    {"INT", "x", "largest whole number not above x", "INT(-2.5)"},
    {"LOG", "x", "natural logarithm of x", "LOG(2)"},
    {"RND", "ignored", "next pseudo-random fraction of the build's sequence", "RND(0)"},
    {"SGN", "x", "sign of x: 1, 0 or -1", "SGN(-3)"},
    {"SIN", "x", "sine of x", "SIN(PI(0)/6)"},
    {"SQR", "x", "square root of x", "SQR(2)"},
    {"TAN", "x", "tangent of x", "TAN(PI(0)/4)"},
    {"SEC", "x", "secant of x, 1/COS(x)", "SEC(0)"},
    {"COSEC", "x", "cosecant of x, 1/SIN(x)", "COSEC(PI(0)/2)"},
    {"COTAN", "x", "cotangent of x, 1/TAN(x)", "COTAN(PI(0)/4)"},
    {"ARCSIN", "x", "arcsine of x", "ARCSIN(0.5)"},
    {"ARCCOS", "x", "arccosine of x", "ARCCOS(0.5)"},
    {"ARCSEC", "x", "arcsecant of x", "ARCSEC(2)"},
    {"ARCCOSEC", "x", "arccosecant of x", "ARCCOSEC(2)"},
    {"ARCCOTAN", "x", "arccotangent of x", "ARCCOTAN(1)"},
    {"HSIN", "x", "hyperbolic sine of x", "HSIN(1)"},
    {"HCOS", "x", "hyperbolic cosine of x", "HCOS(1)"},
    {"HTAN", "x", "hyperbolic tangent of x", "HTAN(1)"},
    {"HSEC", "x", "hyperbolic secant of x", "HSEC(1)"},
    {"HCOSEC", "x", "hyperbolic cosecant of x", "HCOSEC(1)"},
    {"HCOTAN", "x", "hyperbolic cotangent of x", "HCOTAN(1)"},
    {"HARCSIN", "x", "inverse hyperbolic sine of x", "HARCSIN(1)"},
    {"HARCCOS", "x", "inverse hyperbolic cosine of x", "HARCCOS(2)"},
    {"HARCTAN", "x", "inverse hyperbolic tangent of x", "HARCTAN(0.5)"},
    {"HARCSEC", "x", "inverse hyperbolic secant of x", "HARCSEC(0.5)"},
    {"HARCCOSEC", "x", "inverse hyperbolic cosecant of x", "HARCCOSEC(2)"},
    {"HARCCOTAN", "x", "inverse hyperbolic cotangent of x", "HARCCOTAN(2)"},
    {"TIMER", "ignored", "seconds since midnight, local time", "TIMER(0)"},
    {"YEAR", "ignored", "the current year", "YEAR(0)"},
    {"MONTH", "ignored", "the current month, 1 to 12", "MONTH(0)"},
    {"DAY", "ignored", "the current day of the month", "DAY(0)"},
    {"WEEKDAY", "ignored", "the current day of the week, 1 (Sunday) to 7", "WEEKDAY(0)"},
    {"HOUR", "ignored", "the current hour, 0 to 23", "HOUR(0)"},
    {"MINUTE", "ignored", "the current minute", "MINUTE(0)"},
    {"SECOND", "ignored", "the current second", "SECOND(0)"},
    {"PI", "ignored", "pi to 15 digits", "PI(0)"},
    {"E", "ignored", "e to 15 digits", "E(0)"},
    {"ZERO", "ignored", "zero", "ZERO(0)"},
}};

}  // namespace

// The view stays valid for the whole run, because the array has static storage and its strings are
// literals, so a caller may keep it or any row without copying. Calls share no changing state and
// need no set-up first.
std::span<const BuiltinNote> BuiltinNotes() {
    // The array converts to a span over itself, so no row is copied and the span's size is the
    // declared 43. Too many rows would not compile, but too few would leave rows with empty
    // strings at the end.
    return kNotes;
}

}  // namespace evalcalc
