#pragma once

#include <span>
#include <string_view>

#include "runtime/EvaluationContext.h"
#include "runtime/Maths.h"

namespace evalcalc {

// One row's value for the argument value x, in 80 bits, computed with the
// maths functions of the build at hand and the evaluation's context (clock,
// random sequences, reports). A formula may ignore x. The argument is
// passed by reference: a copy of an 80-bit value made just before the call
// is read back in a way the processor cannot forward from the store.
using BuiltinFormula = FormulaValue (*)(const FormulaMaths& maths, const FormulaValue& x);

// A row that is one 64-bit function alone (or a constant): its value in
// the first build for a 64-bit argument, the same as the formula's rounded
// result, with the same reports.
using FirstBuildFormula = double (*)(const FormulaMaths& maths, double x);

struct Builtin {
    std::string_view name;
    BuiltinFormula formula;
    FirstBuildFormula firstBuild = nullptr;
};

// The built-in names in their order of comparison.
std::span<const Builtin> BuiltinTable();

// The first row whose name equals name exactly, or nullptr.
const Builtin* FindBuiltin(std::string_view name);

// The row's value for x in the context's build, rounded once to 64 bits.
// Throws a FloatingPointFault for a division by zero, an invalid operation
// or an overflow of the formula, which the caller's guard turns into code 16.
double EvaluateBuiltin(const Builtin& row, double x, EvaluationContext& context);

}  // namespace evalcalc
