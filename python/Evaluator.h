// evalcalc.Evaluator: a context of the engine library shared by Python
// threads.
//
// Threads: evaluate_many, and evaluate on a text longer than a few hundred
// bytes, release the GIL while the engine works, so an Evaluator carries a
// mutex that serialises its context. A thread that holds the GIL only ever
// tries the mutex, and a thread that waits for it has released the GIL; the
// mutex is released before the GIL is taken again, so that a thread waiting
// for the GIL never holds it.
#pragma once

#include <pybind11/pybind11.h>

#include <evalcalc/evalcalc.hpp>
#include <mutex>
#include <string>

#include "Gil.h"

namespace evalcalc_python {

namespace py = pybind11;

struct Evaluator {
    Evaluator(evalcalc::Build build, std::string decimal);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    evalcalc::Context context;
    std::mutex mutex;
};

// Runs work on the evaluator's context with the GIL released and the
// evaluator's mutex held; work must touch no Python object.
template <class Work>
auto Locked(Evaluator& evaluator, Work work) {
    const GilReleased release;
    const std::lock_guard<std::mutex> lock(evaluator.mutex);
    return work(evaluator.context);
}

// Makes evalcalc.Evaluator in module.
void AddEvaluatorType(py::module_& module);

// For os.register_at_fork: in a child made by fork every evaluator starts
// afresh with its build and separator.
void ResetEvaluatorsAfterFork();

// separator if it passes the library's one rule for every face; else
// ValueError, in the rule's words.
std::string CheckedSeparator(const py::handle& separator);

}  // namespace evalcalc_python
