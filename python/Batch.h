// Evaluator.evaluate_many and its answer, evalcalc.BatchOutcome: a column of
// texts in, columns of codes, values, texts, boxes and faults out.
#pragma once

#include <pybind11/pybind11.h>

#include "Evaluator.h"

namespace evalcalc_python {

namespace py = pybind11;

// Makes evalcalc.BatchOutcome in module.
void AddBatchType(py::module_& module);

// The BatchOutcome of texts (a list, tuple, NumPy array, pandas Series or
// other iterable of str); threads is at least 1.
py::object EvaluateMany(Evaluator& evaluator, const py::handle& texts, int threads);

}  // namespace evalcalc_python
