// The extension evalcalc._evalcalc behind the package evalcalc: the engine
// library's context as an Evaluator, its outcome as a read-only Outcome.
//
// One binding style: every class (Evaluator, Outcome, Box, BatchOutcome) is
// a plain CPython type made from a PyType_Spec, with fast-call methods;
// pybind11 is the glue around them (this module's set-up, its plain
// functions, C++ exceptions turned into Python ones, conversions of
// strings, tuples and NumPy arrays). A pybind11 class would cost a short
// evaluation a fifth more: its dispatcher builds an argument tuple and a
// keyword dictionary and runs a converter per argument, and each instance
// made (an Outcome per call) enters and leaves pybind11's registry of
// instances with a holder allocated apart.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <evalcalc/evalcalc.hpp>

#include "Batch.h"
#include "Evaluator.h"
#include "Gil.h"
#include "Outcome.h"

namespace py = pybind11;

namespace evalcalc_python {

namespace {

// What the rest of the module relies on from its import: the interpreter
// for the engine's batch threads, NumPy ready, and fork handled.
void PrepareInterpreter() {
    GilTaken::interpreter = PyThreadState_Get()->interp;
    // pybind11 looks NumPy up on a batch's first columns, in a static
    // initialiser that imports it: two threads' first batches would then
    // meet there, one waiting for the initialiser while holding the GIL and
    // the other importing without it. Done once here, under the import lock.
    py::module_::import("numpy");
    static_cast<void>(py::array_t<std::int64_t>(0));
    static_cast<void>(py::array_t<double>(0));
    py::module_::import("os").attr("register_at_fork")(
        py::arg("after_in_child") = py::cpp_function(&ResetEvaluatorsAfterFork));
}

void AddFunctions(py::module_& module) {
    module.def(
        "format_number",
        [](double value, const py::str& decimal) {
            return evalcalc::FormatNumber(value, CheckedSeparator(decimal));
        },
        py::arg("x"), py::arg("decimal") = ".",
        "The programs' text for a number: 15 significant digits, NAN, INF, -INF; decimal is "
        "one punctuation mark or symbol that is not a bracket, sign or operator (else "
        "ValueError).");
    module.def(
        "error_text", [](int code) { return evalcalc::ErrorText(code); }, py::arg("code"),
        "The message shown for an error code; empty for 0, 16 and unknown codes.");
    module.def(
        "builtin_names", [] { return evalcalc::BuiltinNames(); },
        "The built-in names (functions and constants) in their order of comparison, as a new\n"
        "list: ['ABS', 'ATN', ..., 'ZERO'].");
    // The package makes its Hint of this pair.
    module.def(
        "_hint",
        [](const std::string& text) -> py::object {
            const evalcalc::Hint hint = evalcalc::HintFor(text);
            if (hint.text.empty()) {
                return py::none();
            }
            return py::make_tuple(hint.column, hint.text);
        },
        py::arg("text"), "(column, advice) for a failed line, or None.");
    // The package makes its named tuples of these rows (BuiltinDescription).
    module.def(
        "_builtin_descriptions",
        [] {
            py::list rows;
            for (const evalcalc::BuiltinDescription& name : evalcalc::BuiltinDescriptions()) {
                rows.append(py::make_tuple(name.name, name.argument, name.meaning, name.example));
            }
            return rows;
        },
        "(name, argument, meaning, example) of every built-in name, in the order of\n"
        "builtin_names.");
}

}  // namespace

}  // namespace evalcalc_python

PYBIND11_MODULE(_evalcalc, module) {
    module.doc() =
        "The expression engine of eval and eval-b: the same answers, error texts and\n"
        "maths reports as the programs, in both builds.";
    module.attr("__version__") = evalcalc::Version();
    evalcalc_python::PrepareInterpreter();
    evalcalc_python::AddCodeType(module);
    evalcalc_python::AddOutcomeTypes(module);
    evalcalc_python::AddBatchType(module);
    evalcalc_python::AddEvaluatorType(module);
    evalcalc_python::AddFunctions(module);
}
