// What the module's plain CPython types share: C++ exceptions turned into
// Python errors at their slots' edge, fast-call arguments taken by name, and
// the making of a type from its PyType_Spec.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>

#ifndef Py_TPFLAGS_DISALLOW_INSTANTIATION
#define Py_TPFLAGS_DISALLOW_INSTANTIATION 0
#endif
#ifndef Py_TPFLAGS_IMMUTABLETYPE
#define Py_TPFLAGS_IMMUTABLETYPE 0
#endif

// On the way of every evaluate call (from the method to the outcome's
// deallocation): such functions lie together in GCC's .text.hot. Scattered
// over the module, their lines met the engine's in the same sets of the
// processor's instruction cache, and the misses (eight a call, in
// cachegrind) cost a short evaluation a fifth more.
#define EVALCALC_PYTHON_HOT [[gnu::hot]]

namespace evalcalc_python {

namespace py = pybind11;

// Runs work for a slot or method of a plain type: its object, or nullptr
// with the Python error that pybind11 would raise for the C++ exception.
template <class Work>
EVALCALC_PYTHON_HOT PyObject* Guarded(Work work) noexcept {
    try {
        return work().release().ptr();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return nullptr;
    }
}

// As Guarded, for a slot that answers -1 on error.
template <class Work>
int GuardedStatus(Work work) noexcept {
    try {
        work();
        return 0;
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return -1;
    }
}

// The arguments of a fast-call method by name, each given by position (the
// first positional ones only) or by keyword, and at most once; those not
// given stay nullptr. False with the Python error set when the call does
// not fit the names.
template <std::size_t N>
EVALCALC_PYTHON_HOT bool TakeArguments(const char* function,
                                       const std::array<const char*, N>& names,
                                       std::size_t positionalNames, PyObject* const* args,
                                       Py_ssize_t positional, PyObject* keywords,
                                       std::array<PyObject*, N>& given) {
    if (positional > static_cast<Py_ssize_t>(positionalNames)) {
        const char* noun = positionalNames == N ? "argument" : "positional argument";
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zu %s%s (%zd given)", function,
                     positionalNames, noun, positionalNames == 1 ? "" : "s", positional);
        return false;
    }
    std::copy(args, args + positional, given.begin());
    const Py_ssize_t keywordCount = keywords == nullptr ? 0 : PyTuple_GET_SIZE(keywords);
    for (Py_ssize_t k = 0; k < keywordCount; ++k) {
        PyObject* key = PyTuple_GET_ITEM(keywords, k);
        const auto named = std::find_if(names.begin(), names.end(), [&](const char* name) {
            return PyUnicode_CompareWithASCIIString(key, name) == 0;
        });
        if (named == names.end()) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                         key);
            return false;
        }
        PyObject*& slot = given[static_cast<std::size_t>(named - names.begin())];
        if (slot != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                         *named);
            return false;
        }
        slot = args[positional + k];
    }
    return true;
}

// A type made from its PyType_Spec, kept for the life of the process (the interpreter
// may be gone at exit), and set in module under its short name.
inline PyTypeObject* AddType(py::module_& module, const char* name, PyType_Spec& shape) {
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&shape));
    if (type == nullptr) {
        throw py::error_already_set();
    }
    module.attr(name) = py::handle(reinterpret_cast<PyObject*>(type));
    return type;
}

// A module function, such as the one that unpickles a type, kept for the
// life of the process.
inline PyObject* AddFunction(py::module_& module, PyMethodDef& definition) {
    const py::object name = module.attr("__name__");
    PyObject* function = PyCFunction_NewEx(&definition, module.ptr(), name.ptr());
    if (function == nullptr) {
        throw py::error_already_set();
    }
    module.attr(definition.ml_name) = py::handle(function);
    return function;
}

}  // namespace evalcalc_python
