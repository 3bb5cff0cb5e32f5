// Evaluator is a plain CPython type whose hot method, evaluate, is a
// fast-call method: pybind11's dispatcher (an argument tuple, a dictionary of
// keywords, a converter for each argument) cost more than a fifth of a short
// evaluation.

#include "Evaluator.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "Batch.h"
#include "Outcome.h"
#include "Types.h"

namespace evalcalc_python {

namespace {

// Every live Evaluator, so that a child process made by fork can give each a
// fresh context and lock. Changed and read only with the GIL held.
std::vector<Evaluator*> liveEvaluators;

// The Python object: evaluator is null until __init__ makes it, as in an
// instance made by __new__ alone.
struct EvaluatorObject {
    PyObject base;  // what PyObject_HEAD declares
    Evaluator* evaluator;
};

PyTypeObject* evaluatorType = nullptr;

EVALCALC_PYTHON_HOT Evaluator& EvaluatorOf(PyObject* self) {
    if (PyObject_TypeCheck(self, evaluatorType) == 0) {
        throw py::type_error("expected an evalcalc.Evaluator");
    }
    Evaluator* evaluator = reinterpret_cast<EvaluatorObject*>(self)->evaluator;
    if (evaluator == nullptr) {
        throw py::type_error("this evalcalc object was never initialised (made by __new__ alone)");
    }
    return *evaluator;
}

// Texts up to this many bytes are evaluated with the GIL held: they take a
// few microseconds, and releasing and taking back the GIL would add a
// tenth to that.
constexpr std::size_t kShortText = 256;

// As Locked, but keeps the GIL for a short text when the evaluator is free.
// A thread that holds the GIL never waits for the mutex: when another
// thread has it, this one releases the GIL first, as Locked does.
template <class Work>
auto LockedFor(Evaluator& evaluator, std::size_t textSize, Work work) {
    if (textSize <= kShortText) {
        std::unique_lock<std::mutex> lock(evaluator.mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            return work(evaluator.context);
        }
    }
    return Locked(evaluator, work);
}

evalcalc::Build BuildNamed(const py::handle& name) {
    if (!PyUnicode_Check(name.ptr())) {
        throw py::type_error("build must be a str, not " +
                             std::string(Py_TYPE(name.ptr())->tp_name));
    }
    const auto text = name.cast<std::string>();
    if (text == "first") {
        return evalcalc::Build::First;
    }
    if (text == "second") {
        return evalcalc::Build::Second;
    }
    throw py::value_error("build must be \"first\" or \"second\", not \"" + text + "\"");
}

const char* BuildName(evalcalc::Build build) {
    return build == evalcalc::Build::First ? "first" : "second";
}

// A text argument's bytes: a str's UTF-8 (kept by the str itself, so valid
// as long as the caller holds the str) or a bytes object's own.
EVALCALC_PYTHON_HOT std::string_view TextOf(PyObject* text) {
    if (PyUnicode_Check(text)) {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        return {utf8, static_cast<std::size_t>(size)};
    }
    if (PyBytes_Check(text)) {
        return {PyBytes_AS_STRING(text), static_cast<std::size_t>(PyBytes_GET_SIZE(text))};
    }
    throw py::type_error(std::string("evaluate() argument 'text' must be str or bytes, not ") +
                         Py_TYPE(text)->tp_name);
}

EVALCALC_PYTHON_HOT PyObject* EvaluateMethod(PyObject* self, PyObject* const* args,
                                             Py_ssize_t positional, PyObject* keywords) {
    constexpr std::array<const char*, 2> names{"text", "silent"};
    std::array<PyObject*, 2> given{};
    if (!TakeArguments("evaluate", names, 2, args, positional, keywords, given)) {
        return nullptr;
    }
    if (given[0] == nullptr) {
        PyErr_SetString(PyExc_TypeError, "evaluate() missing required argument 'text'");
        return nullptr;
    }
    bool silent = true;
    if (given[1] != nullptr) {
        const int truth = PyObject_IsTrue(given[1]);
        if (truth < 0) {
            return nullptr;
        }
        silent = truth != 0;
    }
    return Guarded([&] {
        Evaluator& evaluator = EvaluatorOf(self);
        const std::string_view text = TextOf(given[0]);
        return NewOutcome(LockedFor(evaluator, text.size(), [&](evalcalc::Context& context) {
            return context.Evaluate(text, silent);
        }));
    });
}

// threads as an int: an int or an object with __index__, clamped to int's
// range (more threads than processors are never used).
int ThreadsOf(PyObject* given) {
    if (given == nullptr) {
        return 1;
    }
    if (PyFloat_Check(given) != 0 || PyIndex_Check(given) == 0) {
        throw py::type_error(std::string("evaluate_many() argument 'threads' must be int, not ") +
                             Py_TYPE(given)->tp_name);
    }
    int overflow = 0;
    const long threads = PyLong_AsLongAndOverflow(given, &overflow);
    if (threads == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (overflow < 0 || threads < 1) {
        throw py::value_error("threads must be 1 or more");
    }
    return overflow > 0 ? INT_MAX : static_cast<int>(std::min<long>(threads, INT_MAX));
}

PyObject* EvaluateManyMethod(PyObject* self, PyObject* const* args, Py_ssize_t positional,
                             PyObject* keywords) {
    constexpr std::array<const char*, 3> names{"texts", "threads", "columns"};
    std::array<PyObject*, 3> given{};
    // threads and columns are keyword-only.
    if (!TakeArguments("evaluate_many", names, 1, args, positional, keywords, given)) {
        return nullptr;
    }
    if (given[0] == nullptr) {
        PyErr_SetString(PyExc_TypeError, "evaluate_many() missing required argument 'texts'");
        return nullptr;
    }
    return Guarded([&] {
        Evaluator& evaluator = EvaluatorOf(self);
        const int threads = ThreadsOf(given[1]);
        const unsigned wanted = given[2] == nullptr ? kColumnsAll : WantedColumns(given[2]);
        return EvaluateMany(evaluator, given[0], threads, wanted);
    });
}

PyMethodDef evaluatorMethods[] = {
    {"evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&EvaluateMethod)),
     METH_FASTCALL | METH_KEYWORDS,
     "evaluate($self, /, text, silent=True)\n--\n\n"
     "Evaluates one line of text. silent=False also raises the \"Eval Result\" or \"Eval "
     "Error\"\nbox into the outcome's boxes."},
    {"evaluate_many",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&EvaluateManyMethod)),
     METH_FASTCALL | METH_KEYWORDS,
     "evaluate_many($self, /, texts, *, threads=1, columns=None)\n--\n\n"
     "Evaluates every text silently (a list, tuple, NumPy array of str or pandas\n"
     "Series) and answers a BatchOutcome. The texts are taken first (a snapshot of\n"
     "the sequence); the GIL is released while the engine works. A missing cell\n"
     "(None, NaN or pd.NA) is not evaluated: its row has code -1, value NaN, text \"\",\n"
     "no boxes and no fault.\n\n"
     "threads=1: the answers are exactly those of a loop of evaluate on this\n"
     "evaluator, random draws and last number included.\n"
     "threads=N: the rows are cut into at most N contiguous parts, each evaluated\n"
     "on its own thread by a new evaluator of the same build and separator; this\n"
     "evaluator is left as it was. RND's sequence starts afresh in each part (as in\n"
     "a new evaluator), and each part reads the system clock itself, so date and\n"
     "time functions may see different instants in different parts.\n"
     "columns: the names of the columns to fill, from \"code\", \"value\", \"text\",\n"
     "\"boxes\" and \"fault\"; the others are None, and their work is skipped (no\n"
     "text is made without \"text\"). None: all of them."},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* DecimalGet(PyObject* self, void* /*closure*/) {
    return Guarded([&] {
        return py::str(Locked(EvaluatorOf(self), [](evalcalc::Context& context) {
            return context.DecimalSeparator();
        }));
    });
}

int DecimalSet(PyObject* self, PyObject* value, void* /*closure*/) {
    return GuardedStatus([&] {
        Evaluator& evaluator = EvaluatorOf(self);
        if (value == nullptr) {
            throw py::type_error("the decimal separator cannot be deleted");
        }
        std::string separator = CheckedSeparator(value);
        Locked(evaluator, [&](evalcalc::Context& context) {
            context.SetDecimalSeparator(std::move(separator));
            return 0;
        });
    });
}

PyObject* BuildGet(PyObject* self, void* /*closure*/) {
    return Guarded([&] { return py::str(BuildName(EvaluatorOf(self).context.GetBuild())); });
}

PyGetSetDef evaluatorFields[] = {
    {"decimal", &DecimalGet, &DecimalSet,
     "The decimal separator of shown texts: one punctuation mark or symbol that is not a "
     "bracket, sign or operator.",
     nullptr},
    {"build", &BuildGet, nullptr, "\"first\" or \"second\".", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* EvaluatorRepr(PyObject* self) {
    return Guarded([&] {
        Evaluator& evaluator = EvaluatorOf(self);
        const std::string decimal = Locked(
            evaluator, [](evalcalc::Context& context) { return context.DecimalSeparator(); });
        return py::object(py::str("Evaluator(build={!r}, decimal={!r})")
                              .format(BuildName(evaluator.context.GetBuild()), decimal));
    });
}

// Made once: a second __init__ would replace a context that another thread
// may be evaluating on.
int EvaluatorInit(PyObject* self, PyObject* args, PyObject* keywords) {
    static const char* names[] = {"build", "decimal", nullptr};
    PyObject* build = nullptr;
    PyObject* decimal = nullptr;
    if (PyArg_ParseTupleAndKeywords(args, keywords, "|OO:Evaluator", const_cast<char**>(names),
                                    &build, &decimal) == 0) {
        return -1;
    }
    return GuardedStatus([&] {
        auto* object = reinterpret_cast<EvaluatorObject*>(self);
        if (object->evaluator != nullptr) {
            throw py::type_error("an evalcalc.Evaluator is initialised once");
        }
        const evalcalc::Build chosen =
            build == nullptr ? evalcalc::Build::First : BuildNamed(build);
        std::string separator = decimal == nullptr ? "." : CheckedSeparator(decimal);
        object->evaluator = new Evaluator(chosen, std::move(separator));
    });
}

void EvaluatorDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    delete reinterpret_cast<EvaluatorObject*>(self)->evaluator;
    type->tp_free(self);
    Py_DECREF(type);
}

PyType_Slot evaluatorSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(&PyType_GenericNew)},
    {Py_tp_init, reinterpret_cast<void*>(&EvaluatorInit)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&EvaluatorDealloc)},
    {Py_tp_methods, evaluatorMethods},
    {Py_tp_getset, evaluatorFields},
    {Py_tp_repr, reinterpret_cast<void*>(&EvaluatorRepr)},
    {Py_tp_doc,
     const_cast<char*>(
         "Evaluator(build='first', decimal='.')\n--\n\n"
         "An evaluator of one build; it keeps its random sequences and its last number from\n"
         "one evaluation to the next. build: \"first\" (eval) or \"second\" (eval-b);\n"
         "decimal: the decimal separator of shown texts, one punctuation mark or symbol that\n"
         "is not a bracket, sign or operator (else ValueError).\n\n"
         "Threads: the engine runs with the GIL released, except for texts of at most 256\n"
         "bytes, which take less time than releasing it would. One evaluator may be shared\n"
         "by threads: its calls take turns (a lock per evaluator), and each call gets the\n"
         "answer it would get alone at that point of the evaluator's sequence; which call\n"
         "comes first is the threads' order. Separate evaluators run in parallel, on short\n"
         "texts one at a time as any Python code does.")},
    {0, nullptr},
};

PyType_Spec evaluatorSpec{"evalcalc.Evaluator", sizeof(EvaluatorObject), 0,
                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, evaluatorSlots};

}  // namespace

Evaluator::Evaluator(evalcalc::Build build, std::string decimal)
    : context(evalcalc::Settings{build, std::move(decimal), {}, {}}) {
    liveEvaluators.push_back(this);
}

Evaluator::~Evaluator() {
    std::erase(liveEvaluators, this);
}

void AddEvaluatorType(py::module_& module) {
    evaluatorType = AddType(module, "Evaluator", evaluatorSpec);
}

// In a child made by fork only the forking thread lives on: a lock that
// another thread held stays held, and a context that it was evaluating on
// is half-way through. Each evaluator starts afresh with its build and
// separator; a context that may be half-way is left unfreed, not destroyed.
void ResetEvaluatorsAfterFork() {
    for (Evaluator* evaluator : liveEvaluators) {
        evalcalc::Settings settings = evaluator->context.CurrentSettings();
        const bool wasFree = evaluator->mutex.try_lock();
        if (wasFree) {
            evaluator->context = evalcalc::Context(std::move(settings));
            evaluator->mutex.unlock();
        } else {
            new (&evaluator->mutex) std::mutex();
            new (&evaluator->context) evalcalc::Context(std::move(settings));
        }
    }
}

// The library's one rule for every face; a lone surrogate, which has no
// UTF-8, is refused by the same words.
std::string CheckedSeparator(const py::handle& separator) {
    if (!PyUnicode_Check(separator.ptr())) {
        throw py::type_error("the decimal separator must be a str, not " +
                             std::string(Py_TYPE(separator.ptr())->tp_name));
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(separator.ptr(), &size);
    if (utf8 == nullptr) {
        PyErr_Clear();
    }
    std::string text =
        utf8 == nullptr ? std::string() : std::string(utf8, static_cast<std::size_t>(size));
    if (!evalcalc::IsDecimalSeparator(text)) {
        throw py::value_error(std::string(evalcalc::kDecimalSeparatorRule) + ", not " +
                              py::repr(separator).cast<std::string>());
    }
    return text;
}

}  // namespace evalcalc_python
