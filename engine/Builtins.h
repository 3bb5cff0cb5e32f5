#pragma once

#include <span>
#include <string_view>

#include "runtime/Build.h"

namespace evalcalc {

// One row of the table of built-in names: the value of the row for the
// argument value x. A formula may throw a FloatingPointFault, which the
// caller's guard turns into code 16.
using BuiltinFormula = double (*)(double x, Build build);

struct Builtin {
    std::string_view name;
    BuiltinFormula formula;
};

// The built-in names in their order of comparison.
std::span<const Builtin> BuiltinTable();

// The first row whose name equals name exactly, or nullptr.
const Builtin* FindBuiltin(std::string_view name);

}  // namespace evalcalc
