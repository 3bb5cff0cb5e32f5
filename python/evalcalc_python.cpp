// The Python module "evalcalc": the engine library's context as an
// Evaluator class, its outcome as a read-only Outcome object.

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <evalcalc/evalcalc.hpp>

#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

evalcalc::Build BuildNamed(const std::string& name) {
    if (name == "first") {
        return evalcalc::Build::First;
    }
    if (name == "second") {
        return evalcalc::Build::Second;
    }
    throw py::value_error("build must be \"first\" or \"second\", not \"" + name + "\"");
}

const char* KindName(evalcalc::BoxKind kind) {
    switch (kind) {
        case evalcalc::BoxKind::Result:
            return "result";
        case evalcalc::BoxKind::Error:
            return "error";
        case evalcalc::BoxKind::RuntimeError:
            break;
    }
    return "runtime_error";
}

evalcalc::Context NewContext(const std::string& build, const std::string& decimal) {
    evalcalc::Settings settings;
    settings.build = BuildNamed(build);
    settings.decimalSeparator = decimal;
    return evalcalc::Context(std::move(settings));
}

}  // namespace

PYBIND11_MODULE(evalcalc, module) {
    module.doc() =
        "The expression engine of eval and eval-b: the same answers, error texts and\n"
        "maths reports as the programs, in both builds.";
    module.attr("__version__") = evalcalc::Version();

    py::class_<evalcalc::Box>(module, "Box", "A box that an evaluation raised.")
        .def_property_readonly(
            "kind", [](const evalcalc::Box& box) { return KindName(box.kind); },
            "\"runtime_error\" (a first-build maths report), \"result\" or \"error\".")
        .def_readonly("caption", &evalcalc::Box::caption,
                      "\"Eval Result\", \"Eval Error\", or empty for a maths report.")
        .def_readonly("text", &evalcalc::Box::text, "The box's message.")
        .def("__repr__", [](const evalcalc::Box& box) {
            return std::string("Box(") + KindName(box.kind) + ", '" + box.text + "')";
        });

    py::class_<evalcalc::Outcome>(module, "Outcome", "What one evaluation produced.")
        .def_readonly("code", &evalcalc::Outcome::code,
                      "0, or the error code 1, 2, 4, 8 or 16.")
        .def_readonly("text", &evalcalc::Outcome::text,
                      "What the evaluator window shows: the number or the error text.")
        .def_readonly("value", &evalcalc::Outcome::value, "The number the evaluation returned.")
        .def_readonly("boxes", &evalcalc::Outcome::boxes, "The boxes raised, in order.")
        .def_readonly("fault_escaped", &evalcalc::Outcome::faultEscaped,
                      "Whether a floating-point fault left the evaluation.")
        .def_readonly("fault_message", &evalcalc::Outcome::faultMessage,
                      "The escaped fault's message, such as \"Floating point overflow\".")
        .def("__repr__", [](const evalcalc::Outcome& outcome) {
            return "Outcome(code=" + std::to_string(outcome.code) + ", text='" + outcome.text +
                   "')";
        });

    py::class_<evalcalc::Context>(module, "Evaluator",
                                  "An evaluator of one build; it keeps its random sequences "
                                  "and its last number from one evaluation to the next.")
        .def(py::init(&NewContext), py::arg("build") = "first", py::arg("decimal") = ".",
             "build: \"first\" (eval) or \"second\" (eval-b); decimal: the decimal separator "
             "of shown texts.")
        .def(
            "evaluate",
            [](evalcalc::Context& context, const std::string& text, bool silent) {
                // Other Python threads may run while the engine works: the
                // context is this object's alone.
                py::gil_scoped_release release;
                return context.Evaluate(text, silent);
            },
            py::arg("text"), py::arg("silent") = true,
            "Evaluates one line of text. silent=False also raises the \"Eval Result\" or "
            "\"Eval Error\" box into the outcome's boxes.")
        .def_property(
            "decimal", [](const evalcalc::Context& context) { return context.DecimalSeparator(); },
            [](evalcalc::Context& context, std::string decimal) {
                context.SetDecimalSeparator(std::move(decimal));
            },
            "The decimal separator of shown texts.")
        .def_property_readonly(
            "build",
            [](const evalcalc::Context& context) {
                return context.GetBuild() == evalcalc::Build::First ? "first" : "second";
            },
            "\"first\" or \"second\".");

    module.def(
        "format_number",
        [](double value, const std::string& decimal) {
            return evalcalc::FormatNumber(value, decimal);
        },
        py::arg("x"), py::arg("decimal") = ".",
        "The programs' text for a number: 15 significant digits, NAN, INF, -INF.");
}
