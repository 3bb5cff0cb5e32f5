// Evaluator.evaluate_many and its answer, evalcalc.BatchOutcome: a column of
// texts in, columns of codes, values, texts, boxes and faults out.
#pragma once

#include <pybind11/pybind11.h>

#include "Evaluator.h"

namespace evalcalc_python {

namespace py = pybind11;

// Makes evalcalc.BatchOutcome in module.
void AddBatchType(py::module_& module);

// The columns a BatchOutcome holds (flags, combined with |).
enum BatchColumn : unsigned {
    kColumnCode = 1,
    kColumnValue = 2,
    kColumnText = 4,
    kColumnBoxes = 8,
    kColumnFault = 16,
    kColumnsAll = 31,
};

// The columns named by columns= (None: all of them); a TypeError or
// ValueError for anything else than a collection of their names.
unsigned WantedColumns(const py::handle& names);

// The BatchOutcome of texts (a list, tuple, NumPy array, pandas Series or
// other iterable of str) with the columns wanted; threads is at least 1.
py::object EvaluateMany(Evaluator& evaluator, const py::handle& texts, int threads,
                        unsigned wanted);

}  // namespace evalcalc_python
