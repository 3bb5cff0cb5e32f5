// What one evaluation produced, as Python sees it: evalcalc.Outcome,
// evalcalc.Box and the members of evalcalc.Code.
#pragma once

#include <pybind11/pybind11.h>

#include <evalcalc/evalcalc.hpp>
#include <vector>

namespace evalcalc_python {

namespace py = pybind11;

// Code NONE and no escaped fault.
bool IsNumber(const evalcalc::Outcome& outcome);

// Makes evalcalc.Code (an IntEnum) in module; CodeObject answers its
// members from then on.
void AddCodeType(py::module_& module);

// The evalcalc.Code member of code, or a plain int for a code it lacks.
py::object CodeObject(int code);

// Makes Box and Outcome, and the functions that unpickle them, in module.
void AddOutcomeTypes(py::module_& module);

py::object NewOutcome(evalcalc::Outcome&& outcome);

// A tuple of new evalcalc.Box, one per box.
py::tuple BoxesTuple(const std::vector<evalcalc::Box>& boxes);

}  // namespace evalcalc_python
