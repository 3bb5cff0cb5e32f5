// The extension evalcalc._evalcalc behind the package evalcalc: the engine
// library's context as an Evaluator, its outcome as a read-only Outcome.
//
// Threads: evaluate_many, and evaluate on a text longer than a few hundred
// bytes, release the GIL while the engine works, so an Evaluator carries a
// mutex that serialises its context. A thread that holds the GIL only ever
// tries the mutex, and a thread that waits for it has released the GIL; the
// mutex is released before the GIL is taken again, so that a thread waiting
// for the GIL never holds it.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <unistd.h>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Takes the GIL back for a thread that released it. While the interpreter
// finalises, Python ends such a thread inside this call (pthread_exit, a
// forced unwind): unwinding this module's frames would then drop Python
// objects without the GIL and pass through noexcept code, which aborts the
// process ("terminate called without an active exception"). The thread
// stops here instead, for good and holding nothing of Python's; the
// process's exit ends it.
void TakeGilBack(PyThreadState* state) noexcept {
#if defined(__GLIBCXX__)
    try {
        PyEval_RestoreThread(state);
    } catch (abi::__forced_unwind&) {
        for (;;) {
            pause();
        }
    }
#else
    PyEval_RestoreThread(state);
#endif
}

// The GIL released for a scope, taken back through TakeGilBack.
class GilReleased {
  public:
    GilReleased() : state(PyEval_SaveThread()) {}
    ~GilReleased() { TakeGilBack(state); }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

  private:
    PyThreadState* state;
};

// A thread of this module's own, with a thread state and the GIL for the
// scope.
class GilTaken {
  public:
    GilTaken() : state(PyThreadState_New(interpreter)) { TakeGilBack(state); }
    ~GilTaken() {
        PyThreadState_Clear(state);
        PyThreadState_DeleteCurrent();
    }
    GilTaken(const GilTaken&) = delete;
    GilTaken& operator=(const GilTaken&) = delete;

    static inline PyInterpreterState* interpreter = nullptr;

  private:
    PyThreadState* state;
};

// Every live Evaluator, so that a child process made by fork can give each a
// fresh context and lock. Changed and read only with the GIL held.
struct Evaluator;
std::vector<Evaluator*> liveEvaluators;

struct Evaluator {
    Evaluator(evalcalc::Build build, std::string decimal)
        : context(evalcalc::Settings{build, std::move(decimal), {}, {}}) {
        liveEvaluators.push_back(this);
    }
    ~Evaluator() { std::erase(liveEvaluators, this); }
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    evalcalc::Context context;
    std::mutex mutex;
};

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

// Runs work on the evaluator's context with the GIL released and the
// evaluator's mutex held; work must touch no Python object.
template <class Work>
auto Locked(Evaluator& evaluator, Work work) {
    const GilReleased release;
    const std::lock_guard<std::mutex> lock(evaluator.mutex);
    return work(evaluator.context);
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

// An instance made by __new__ alone has memory for its C++ object but no
// object in it; pybind11 would hand that memory to a method as if it were
// one. Every method therefore takes its instance as a handle and asks
// whether the object was constructed.
template <class T>
T& Constructed(py::handle self) {
    // Looked up once: pybind11 finds a type's record in a hash table, which
    // cost as much as the rest of a short evaluation's way in.
    static const py::detail::type_info* const info = py::detail::get_type_info(typeid(T));
    if (PyObject_TypeCheck(self.ptr(), info->type) == 0) {
        throw py::type_error("expected an " + std::string(info->type->tp_name));
    }
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    py::detail::value_and_holder holder = instance->get_value_and_holder(info);
    if (!holder || !holder.holder_constructed()) {
        throw py::type_error("this evalcalc object was never initialised (made by __new__ alone)");
    }
    return *static_cast<T*>(holder.value_ptr());
}

evalcalc::Build BuildNamed(const std::string& name) {
    if (name == "first") {
        return evalcalc::Build::First;
    }
    if (name == "second") {
        return evalcalc::Build::Second;
    }
    throw py::value_error("build must be \"first\" or \"second\", not \"" + name + "\"");
}

const char* BuildName(evalcalc::Build build) {
    return build == evalcalc::Build::First ? "first" : "second";
}

// The library's one rule for every face; a lone surrogate, which has no
// UTF-8, is refused by the same words.
std::string CheckedSeparator(const py::str& separator) {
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

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

bool IsNumber(const evalcalc::Outcome& outcome) {
    return outcome.code == 0 && !outcome.faultEscaped;
}

// The members of evalcalc.Code by code, made once and kept for the life of
// the process (never released: the interpreter may be gone at exit).
constexpr std::array<std::pair<const char*, int>, 6> kCodeNames{{
    {"NONE", 0},
    {"DECIMAL_SEPARATOR", 1},
    {"SYNTAX", 2},
    {"SIGN_OR_BRACKET", 4},
    {"BRACKET", 8},
    {"FAULT", 16},
}};
std::array<PyObject*, 17> codeMembers{};

py::object CodeObject(int code) {
    if (code >= 0 && code < static_cast<int>(codeMembers.size()) && codeMembers[code] != nullptr) {
        return py::reinterpret_borrow<py::object>(codeMembers[code]);
    }
    return py::int_(code);
}

py::object ValueObject(const evalcalc::Outcome& outcome) {
    if (!IsNumber(outcome)) {
        return py::none();
    }
    return py::float_(outcome.value);
}

bool SameValue(const evalcalc::Outcome& a, const evalcalc::Outcome& b) {
    if (IsNumber(a) != IsNumber(b)) {
        return false;
    }
    return !IsNumber(a) || a.value == b.value || (std::isnan(a.value) && std::isnan(b.value));
}

bool SameBox(const evalcalc::Box& a, const evalcalc::Box& b) {
    return a.kind == b.kind && a.caption == b.caption && a.text == b.text && a.icon == b.icon;
}

bool SameOutcome(const evalcalc::Outcome& a, const evalcalc::Outcome& b) {
    if (a.code != b.code || a.text != b.text || !SameValue(a, b) ||
        a.faultEscaped != b.faultEscaped || a.faultMessage != b.faultMessage ||
        a.boxes.size() != b.boxes.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.boxes.size(); ++i) {
        if (!SameBox(a.boxes[i], b.boxes[i])) {
            return false;
        }
    }
    return true;
}

py::tuple BoxState(const evalcalc::Box& box) {
    return py::make_tuple(static_cast<int>(box.kind), box.caption, box.text,
                          static_cast<int>(box.icon));
}

evalcalc::Box BoxFromState(const py::tuple& state) {
    if (state.size() != 4) {
        throw py::value_error("not the state of an evalcalc.Box");
    }
    const int kind = state[0].cast<int>();
    const int icon = state[3].cast<int>();
    if (kind < 0 || kind > 2 || icon < 0 || icon > 2) {
        throw py::value_error("not the state of an evalcalc.Box");
    }
    return evalcalc::Box{static_cast<evalcalc::BoxKind>(kind), state[1].cast<std::string>(),
                         state[2].cast<std::string>(), static_cast<evalcalc::BoxIcon>(icon)};
}

// Outcome is a plain CPython type, not a pybind11 class: a loop of evaluate
// makes one per call, and a pybind11 instance costs as much again as a short
// evaluation's way in and out (an entry in pybind11's registry of instances
// at birth and at death, a separately allocated holder). This one holds the
// C++ outcome in place. It cannot be made from Python (no __new__), so none
// is ever half made; pickling goes through _outcome(state).
struct OutcomeObject {
    PyObject base;  // what PyObject_HEAD declares
    evalcalc::Outcome outcome;
};

// Made once at import and kept for the life of the process.
PyTypeObject* outcomeType = nullptr;
PyObject* outcomeFromState = nullptr;

const evalcalc::Outcome& OutcomeOf(PyObject* self) {
    return reinterpret_cast<OutcomeObject*>(self)->outcome;
}

py::object NewOutcome(evalcalc::Outcome&& outcome) {
    OutcomeObject* object = PyObject_New(OutcomeObject, outcomeType);
    if (object == nullptr) {
        throw py::error_already_set();
    }
    new (&object->outcome) evalcalc::Outcome(std::move(outcome));
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(object));
}

// Runs work for a slot or method of a plain type: its object, or nullptr
// with the Python error that pybind11 would raise for the C++ exception.
template <class Work>
PyObject* Guarded(Work work) noexcept {
    try {
        return work().release().ptr();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return nullptr;
    }
}

void OutcomeDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<OutcomeObject*>(self)->outcome.~Outcome();
    type->tp_free(self);
    Py_DECREF(type);
}

template <py::object (*Read)(const evalcalc::Outcome&)>
PyObject* OutcomeGetter(PyObject* self, void* /*closure*/) {
    return Guarded([&] { return Read(OutcomeOf(self)); });
}

py::object OutcomeCode(const evalcalc::Outcome& outcome) {
    return CodeObject(outcome.code);
}
py::object OutcomeText(const evalcalc::Outcome& outcome) {
    return py::str(outcome.text);
}
py::object OutcomeValue(const evalcalc::Outcome& outcome) {
    return ValueObject(outcome);
}
py::object OutcomeOk(const evalcalc::Outcome& outcome) {
    return py::bool_(IsNumber(outcome));
}
py::object OutcomeBoxes(const evalcalc::Outcome& outcome) {
    return py::cast(outcome.boxes);
}
py::object OutcomeFaultEscaped(const evalcalc::Outcome& outcome) {
    return py::bool_(outcome.faultEscaped);
}
py::object OutcomeFaultMessage(const evalcalc::Outcome& outcome) {
    return py::str(outcome.faultMessage);
}

PyGetSetDef outcomeFields[] = {
    {"code", &OutcomeGetter<&OutcomeCode>, nullptr, "Code.NONE, or the error code (a Code).",
     nullptr},
    {"text", &OutcomeGetter<&OutcomeText>, nullptr,
     "What the evaluator window shows: the number or the error text; empty when a fault "
     "escaped.",
     nullptr},
    {"value", &OutcomeGetter<&OutcomeValue>, nullptr,
     "The number (a float, NaN or infinite included), or None when the code is not NONE or a "
     "fault escaped.",
     nullptr},
    {"ok", &OutcomeGetter<&OutcomeOk>, nullptr,
     "Whether the outcome is a number: code NONE and no fault escaped.", nullptr},
    {"boxes", &OutcomeGetter<&OutcomeBoxes>, nullptr,
     "The boxes raised, in order (a new list at each read).", nullptr},
    {"fault_escaped", &OutcomeGetter<&OutcomeFaultEscaped>, nullptr,
     "Whether a floating-point fault left the evaluation.", nullptr},
    {"fault_message", &OutcomeGetter<&OutcomeFaultMessage>, nullptr,
     "The escaped fault's message, such as \"Floating point overflow\"; else empty.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* OutcomeCompare(PyObject* self, PyObject* other, int op) {
    if ((op != Py_EQ && op != Py_NE) || PyObject_TypeCheck(other, outcomeType) == 0) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const bool same = SameOutcome(OutcomeOf(self), OutcomeOf(other));
    return PyBool_FromLong(same == (op == Py_EQ) ? 1 : 0);
}

Py_hash_t OutcomeHash(PyObject* self) {
    try {
        const evalcalc::Outcome& outcome = OutcomeOf(self);
        return py::hash(py::make_tuple(outcome.code, outcome.text, outcome.faultMessage));
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
        return -1;
    }
}

PyObject* OutcomeRepr(PyObject* self) {
    return Guarded([&] {
        const evalcalc::Outcome& shown = OutcomeOf(self);
        return py::object(py::str("Outcome(code=Code.{}, text={!r}, value={!r}, boxes={!r}, "
                                  "fault_escaped={!r}, fault_message={!r})")
                              .format(CodeObject(shown.code).attr("name"), shown.text,
                                      ValueObject(shown), shown.boxes, shown.faultEscaped,
                                      shown.faultMessage));
    });
}

py::tuple OutcomeState(const evalcalc::Outcome& kept) {
    py::list boxes;
    for (const evalcalc::Box& box : kept.boxes) {
        boxes.append(BoxState(box));
    }
    return py::make_tuple(kept.code, kept.text, kept.value, boxes, kept.faultEscaped,
                          kept.faultMessage);
}

evalcalc::Outcome OutcomeFromState(const py::handle& given) {
    if (!py::isinstance<py::tuple>(given) || py::len(given) != 6) {
        throw py::value_error("not the state of an evalcalc.Outcome");
    }
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    evalcalc::Outcome outcome;
    outcome.code = state[0].cast<int>();
    outcome.text = state[1].cast<std::string>();
    outcome.value = state[2].cast<double>();
    for (const py::handle box : state[3].cast<py::list>()) {
        outcome.boxes.push_back(BoxFromState(box.cast<py::tuple>()));
    }
    outcome.faultEscaped = state[4].cast<bool>();
    outcome.faultMessage = state[5].cast<std::string>();
    return outcome;
}

PyObject* OutcomeReduce(PyObject* self, PyObject* /*unused*/) {
    return Guarded([&] {
        return py::object(py::make_tuple(py::handle(outcomeFromState),
                                         py::make_tuple(OutcomeState(OutcomeOf(self)))));
    });
}

PyMethodDef outcomeMethods[] = {
    {"__reduce__", &OutcomeReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* OutcomeMade(PyObject* /*module*/, PyObject* state) {
    return Guarded([&] { return NewOutcome(OutcomeFromState(state)); });
}

PyMethodDef outcomeMadeDefinition{"_outcome", &OutcomeMade, METH_O,
                                  "An Outcome from the state that pickling keeps of it."};

PyType_Slot outcomeSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&OutcomeDealloc)},
    {Py_tp_getset, outcomeFields},
    {Py_tp_methods, outcomeMethods},
    {Py_tp_richcompare, reinterpret_cast<void*>(&OutcomeCompare)},
    {Py_tp_hash, reinterpret_cast<void*>(&OutcomeHash)},
    {Py_tp_repr, reinterpret_cast<void*>(&OutcomeRepr)},
    {Py_tp_doc,
     const_cast<char*>("What one evaluation produced; read-only, compared by value. Made by "
                       "Evaluator.evaluate.")},
    {0, nullptr},
};

#ifndef Py_TPFLAGS_DISALLOW_INSTANTIATION
#define Py_TPFLAGS_DISALLOW_INSTANTIATION 0
#endif
#ifndef Py_TPFLAGS_IMMUTABLETYPE
#define Py_TPFLAGS_IMMUTABLETYPE 0
#endif

PyType_Spec outcomeSpec{
    "evalcalc.Outcome", sizeof(OutcomeObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    outcomeSlots};

// Makes the type and the function that unpickles it, in module.
void AddOutcomeType(py::module_& module) {
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&outcomeSpec));
    if (type == nullptr) {
        throw py::error_already_set();
    }
    // Without the flag (before Python 3.10), an instance would otherwise be
    // made by object's __new__, with no outcome in it.
    type->tp_new = nullptr;
    outcomeType = type;
    module.attr("Outcome") = py::handle(reinterpret_cast<PyObject*>(type));
    const py::object name = module.attr("__name__");
    outcomeFromState = PyCFunction_NewEx(&outcomeMadeDefinition, module.ptr(), name.ptr());
    if (outcomeFromState == nullptr) {
        throw py::error_already_set();
    }
    module.attr("_outcome") = py::handle(outcomeFromState);
}

// The arguments of a fast-call method by name, each given by position or by
// keyword and at most once; those not given stay nullptr. False with the
// Python error set when the call does not fit the names.
template <std::size_t N>
bool TakeArguments(const char* function, const std::array<const char*, N>& names,
                   PyObject* const* args, Py_ssize_t positional, PyObject* keywords,
                   std::array<PyObject*, N>& given) {
    if (positional > static_cast<Py_ssize_t>(N)) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zu arguments (%zd given)", function, N,
                     positional);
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

// A text argument's bytes: a str's UTF-8 (kept by the str itself, so valid
// as long as the caller holds the str) or a bytes object's own.
std::string_view TextOf(PyObject* text) {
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

// Evaluator.evaluate as a fast-call method: pybind11's dispatcher (an
// argument tuple, a dictionary of keywords, a converter for each argument)
// cost more than a fifth of a short evaluation.
PyObject* EvaluateMethod(PyObject* self, PyObject* const* args, Py_ssize_t positional,
                         PyObject* keywords) {
    constexpr std::array<const char*, 2> names{"text", "silent"};
    std::array<PyObject*, 2> given{};
    if (!TakeArguments("evaluate", names, args, positional, keywords, given)) {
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
        Evaluator& evaluator = Constructed<Evaluator>(self);
        const std::string_view text = TextOf(given[0]);
        return NewOutcome(LockedFor(evaluator, text.size(), [&](evalcalc::Context& context) {
            return context.Evaluate(text, silent);
        }));
    });
}

PyMethodDef evaluateDefinition{
    "evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&EvaluateMethod)),
    METH_FASTCALL | METH_KEYWORDS,
    "evaluate($self, /, text, silent=True)\n--\n\n"
    "Evaluates one line of text. silent=False also raises the \"Eval Result\" or \"Eval "
    "Error\"\nbox into the outcome's boxes."};

py::tuple BoxesTuple(const std::vector<evalcalc::Box>& boxes) {
    py::tuple tuple(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        tuple[i] = py::cast(boxes[i]);
    }
    return tuple;
}

// The input of evaluate_many: a snapshot of the sequence, a tuple that
// holds every text. A str never changes and the tuple keeps every one alive,
// so the engine reads their UTF-8 in place with the GIL released, and a list
// changed meanwhile by another thread changes nothing of the batch. Every
// row is checked (and its UTF-8 made, for a str that has none yet) before
// any is evaluated, so that a bad row leaves the evaluator as it was.
class Rows {
  public:
    explicit Rows(const py::handle& texts) {
        py::object sequence = py::reinterpret_borrow<py::object>(texts);
        if (!PyList_Check(texts.ptr()) && !PyTuple_Check(texts.ptr())) {
            if (py::isinstance<py::str>(texts) || py::isinstance<py::bytes>(texts)) {
                throw py::type_error("evaluate_many takes a collection of texts, not one text");
            }
            // A NumPy array or a pandas Series hands its items over as a
            // list; any other iterable is read into one.
            sequence = py::hasattr(texts, "tolist") ? texts.attr("tolist")()
                                                    : py::object(py::list(sequence));
        }
        PyObject* tuple = PySequence_Tuple(sequence.ptr());
        if (tuple == nullptr) {
            throw py::error_already_set();
        }
        snapshot = py::reinterpret_steal<py::object>(tuple);
        const Py_ssize_t count = PyTuple_GET_SIZE(tuple);
        for (Py_ssize_t row = 0; row < count; ++row) {
            PyObject* item = PyTuple_GET_ITEM(tuple, row);
            if (!PyUnicode_Check(item)) {
                throw py::type_error("evaluate_many: row " + std::to_string(row) + " is " +
                                     std::string(Py_TYPE(item)->tp_name) + ", not str");
            }
            if (PyUnicode_AsUTF8AndSize(item, nullptr) == nullptr) {
                throw py::error_already_set();
            }
        }
    }

    std::size_t Count() const { return static_cast<std::size_t>(PyTuple_GET_SIZE(snapshot.ptr())); }

    // The texts of rows [first, first + count) into views, with the GIL held.
    // A block's views at a time: a whole batch's would be as much fresh
    // memory as a column, and a virtual machine's page faults cost
    // microseconds each.
    void ViewsInto(std::size_t first, std::size_t count,
                   std::vector<std::string_view>& views) const {
        views.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(
                PyTuple_GET_ITEM(snapshot.ptr(), static_cast<Py_ssize_t>(first + i)), &size);
            views[i] = std::string_view(utf8, static_cast<std::size_t>(size));
        }
    }

  private:
    py::object snapshot;
};

// The columns of a batch: codes and values as NumPy arrays, the rest as
// lists, one entry per row, filled a block of rows at a time.
class Batch {
  public:
    explicit Batch(std::size_t count)
        : codes(static_cast<py::ssize_t>(count)),
          values(static_cast<py::ssize_t>(count)),
          texts(count),
          boxes(count),
          faults(count) {}

    // Rows [first, first + count) from outcomes[0, count). The lists start
    // with no items, and each row's are set once, so they are set in place.
    void Fill(std::size_t first, const std::vector<evalcalc::Outcome>& outcomes,
              std::size_t count) {
        std::int64_t* code = codes.mutable_data();
        double* value = values.mutable_data();
        for (std::size_t i = 0; i < count; ++i) {
            const evalcalc::Outcome& outcome = outcomes[i];
            const std::size_t row = first + i;
            const auto at = static_cast<Py_ssize_t>(row);
            code[row] = outcome.code;
            value[row] = IsNumber(outcome) ? outcome.value : kNotANumber;
            PyList_SET_ITEM(texts.ptr(), at, py::str(outcome.text).release().ptr());
            PyList_SET_ITEM(boxes.ptr(), at,
                            outcome.boxes.empty() ? py::tuple().release().ptr()
                                                  : BoxesTuple(outcome.boxes).release().ptr());
            PyList_SET_ITEM(faults.ptr(), at,
                            outcome.faultEscaped ? py::str(outcome.faultMessage).release().ptr()
                                                 : py::none().release().ptr());
        }
    }

    py::array_t<std::int64_t> codes;
    py::array_t<double> values;
    py::list texts;
    py::list boxes;
    py::list faults;
};

// Rows evaluated between two conversions to Python objects: the outcomes of
// a block stay in the processor's caches, where a whole batch's outcomes
// would be written to fresh memory and read back from it.
constexpr std::size_t kBlockRows = 1024;

// Rows [begin, end) on context, into the batch's columns, a block at a time;
// called with the GIL held, which each block's evaluation releases. Stops
// early once stop is set (another part failed).
void EvaluateRows(evalcalc::Context& context, const Rows& rows, Batch& batch, std::size_t begin,
                  std::size_t end, const std::atomic<bool>& stop) {
    std::vector<evalcalc::Outcome> outcomes(std::min(kBlockRows, end - begin));
    std::vector<std::string_view> views;
    for (std::size_t first = begin; first < end && !stop.load(std::memory_order_relaxed);
         first += kBlockRows) {
        const std::size_t size = std::min(kBlockRows, end - first);
        rows.ViewsInto(first, size, views);
        {
            const GilReleased release;
            for (std::size_t i = 0; i < size; ++i) {
                outcomes[i] = context.Evaluate(views[i], true);
            }
        }
        batch.Fill(first, outcomes, size);
    }
}

// threads > 1: the parts of Context::EvaluateMany (part p holds rows
// p*count/parts up to (p+1)*count/parts), each on a new context with the
// evaluator's settings. Each part's thread converts its own blocks, taking
// the GIL for that alone, so that one part's conversion overlaps the other
// parts' evaluation: converting them all after the engine's parallel work
// would leave every other processor idle for a fifth of a short batch.
void EvaluateParts(const evalcalc::Settings& settings, const Rows& rows, Batch& batch,
                   std::size_t parts) {
    const std::size_t count = rows.Count();
    const auto bound = [&](std::size_t part) { return part * count / parts; };
    std::vector<std::exception_ptr> failures(parts);
    std::atomic<bool> stop{false};
    // Called with the GIL held, on this thread or a worker's.
    const auto runPart = [&](std::size_t part) {
        try {
            evalcalc::Context context(settings);
            EvaluateRows(context, rows, batch, bound(part), bound(part + 1), stop);
        } catch (...) {
            failures[part] = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    const auto joinAll = [&] {
        const GilReleased release;  // the workers need the GIL to finish
        for (std::thread& worker : workers) {
            worker.join();
        }
    };
    try {
        for (std::size_t part = 1; part < parts; ++part) {
            workers.emplace_back([&runPart, part] {
                const GilTaken taken;
                runPart(part);
            });
        }
    } catch (...) {
        stop = true;
        joinAll();
        throw;
    }
    runPart(0);
    joinAll();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

Batch EvaluateMany(Evaluator& evaluator, const Rows& rows, int threads) {
    const std::size_t count = rows.Count();
    Batch batch(count);
    if (threads > 1 && count > 0) {
        // The evaluator itself is only read, for its settings.
        const evalcalc::Settings settings =
            Locked(evaluator, [](evalcalc::Context& context) { return context.CurrentSettings(); });
        EvaluateParts(settings, rows, batch, evalcalc::BatchParts(count, threads));
        return batch;
    }
    // One thread: the evaluator is held for the whole batch, so that no
    // other call on it comes between two blocks. The lock is waited for
    // without the GIL; taking the GIL back while holding it is safe, since
    // no thread waits for the lock while it holds the GIL.
    std::unique_lock<std::mutex> lock(evaluator.mutex, std::defer_lock);
    {
        const GilReleased release;
        lock.lock();
    }
    const std::atomic<bool> never{false};
    EvaluateRows(evaluator.context, rows, batch, 0, count, never);
    return batch;
}

}  // namespace

PYBIND11_MODULE(_evalcalc, module) {
    module.doc() =
        "The expression engine of eval and eval-b: the same answers, error texts and\n"
        "maths reports as the programs, in both builds.";
    module.attr("__version__") = evalcalc::Version();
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

    py::list members;
    for (const auto& [name, code] : kCodeNames) {
        members.append(py::make_tuple(name, code));
    }
    py::object codeType = py::module_::import("enum").attr("IntEnum")(
        "Code", members, py::arg("module") = "evalcalc", py::arg("qualname") = "Code");
    codeType.attr("__doc__") =
        "An evaluation's code: NONE (0, a number), the error texts' codes\n"
        "DECIMAL_SEPARATOR (1), SYNTAX (2), SIGN_OR_BRACKET (4), BRACKET (8), and\n"
        "FAULT (16, a second-build maths fault).";
    for (const auto& [name, code] : kCodeNames) {
        py::object member = codeType.attr(name);
        codeMembers[static_cast<std::size_t>(code)] = member.release().ptr();
    }
    module.attr("Code") = codeType;

    py::class_<evalcalc::Box>(module, "Box", "A box that an evaluation raised; read-only.")
        .def_property_readonly(
            "kind", [](py::handle box) { return KindName(Constructed<evalcalc::Box>(box).kind); },
            "\"runtime_error\" (a first-build maths report), \"result\" or \"error\".")
        .def_property_readonly(
            "caption", [](py::handle box) { return Constructed<evalcalc::Box>(box).caption; },
            "\"Eval Result\", \"Eval Error\", or empty for a maths report.")
        .def_property_readonly(
            "text", [](py::handle box) { return Constructed<evalcalc::Box>(box).text; },
            "The box's message.")
        .def("__eq__",
             [](py::handle box, const py::object& other) -> py::object {
                 if (!py::isinstance<evalcalc::Box>(other)) {
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 }
                 return py::bool_(
                     SameBox(Constructed<evalcalc::Box>(box), Constructed<evalcalc::Box>(other)));
             })
        .def("__hash__",
             [](py::handle box) { return py::hash(BoxState(Constructed<evalcalc::Box>(box))); })
        .def("__repr__",
             [](py::handle box) {
                 const evalcalc::Box& shown = Constructed<evalcalc::Box>(box);
                 return py::str("Box(kind={!r}, caption={!r}, text={!r})")
                     .format(KindName(shown.kind), shown.caption, shown.text);
             })
        .def(py::pickle([](py::handle box) { return BoxState(Constructed<evalcalc::Box>(box)); },
                        &BoxFromState));

    AddOutcomeType(module);

    py::class_<Batch>(module, "BatchOutcome",
                      "The outcomes of Evaluator.evaluate_many as columns, one entry per row.")
        .def_property_readonly(
            "codes", [](py::handle batch) { return Constructed<Batch>(batch).codes; },
            "Each row's code as a NumPy int64 array (0, 1, 2, 4, 8 or 16).")
        .def_property_readonly(
            "values", [](py::handle batch) { return Constructed<Batch>(batch).values; },
            "Each row's number as a NumPy float64 array; NaN where the row is not a number.")
        .def_property_readonly(
            "texts", [](py::handle batch) { return Constructed<Batch>(batch).texts; },
            "Each row's shown text, a list of str.")
        .def_property_readonly(
            "boxes", [](py::handle batch) { return Constructed<Batch>(batch).boxes; },
            "Each row's boxes, a list of tuples of Box.")
        .def_property_readonly(
            "faults", [](py::handle batch) { return Constructed<Batch>(batch).faults; },
            "Each row's escaped fault message, or None.")
        .def("__len__", [](py::handle batch) { return py::len(Constructed<Batch>(batch).texts); })
        .def("__repr__", [](py::handle batch) {
            return py::str("BatchOutcome(rows={})")
                .format(py::len(Constructed<Batch>(batch).texts));
        });

    const py::object evaluatorClass =
        py::class_<Evaluator>(
            module, "Evaluator",
            "An evaluator of one build; it keeps its random sequences and its last number from\n"
            "one evaluation to the next.\n\n"
            "Threads: the engine runs with the GIL released, except for texts of at most 256\n"
            "bytes, which take less time than releasing it would. One evaluator may be shared\n"
            "by threads: its calls take turns (a lock per evaluator), and each call gets the\n"
            "answer it would get alone at that point of the evaluator's sequence; which call\n"
            "comes first is the threads' order. Separate evaluators run in parallel, on short\n"
            "texts one at a time as any Python code does.")
            .def(py::init([](const std::string& build, const py::str& decimal) {
                     return new Evaluator(BuildNamed(build), CheckedSeparator(decimal));
                 }),
                 py::arg("build") = "first", py::arg("decimal") = ".",
                 "build: \"first\" (eval) or \"second\" (eval-b); decimal: the decimal separator "
                 "of shown texts, one punctuation mark or symbol that is not a bracket, sign or "
                 "operator (else ValueError).")
            .def(
                "evaluate_many",
                [](py::handle evaluator, const py::handle& texts, int threads) {
                    Evaluator& self = Constructed<Evaluator>(evaluator);
                    if (threads < 1) {
                        throw py::value_error("threads must be 1 or more");
                    }
                    const Rows rows(texts);
                    return EvaluateMany(self, rows, threads);
                },
                py::arg("texts"), py::kw_only(), py::arg("threads") = 1,
                "Evaluates every text silently (a list, tuple, NumPy array of str or pandas\n"
                "Series) and answers a BatchOutcome. The texts are taken first (a snapshot of\n"
                "the sequence); the GIL is released while the engine works.\n\n"
                "threads=1: the answers are exactly those of a loop of evaluate on this\n"
                "evaluator, random draws and last number included.\n"
                "threads=N: the rows are cut into at most N contiguous parts, each evaluated\n"
                "on its own thread by a new evaluator of the same build and separator; this\n"
                "evaluator is left as it was. RND's sequence starts afresh in each part (as in\n"
                "a new evaluator), and each part reads the system clock itself, so date and\n"
                "time functions may see different instants in different parts.")
            .def_property(
                "decimal",
                [](py::handle evaluator) {
                    return Locked(
                        Constructed<Evaluator>(evaluator),
                        [](evalcalc::Context& context) { return context.DecimalSeparator(); });
                },
                [](py::handle evaluator, const py::str& decimal) {
                    std::string separator = CheckedSeparator(decimal);
                    Locked(Constructed<Evaluator>(evaluator), [&](evalcalc::Context& context) {
                        context.SetDecimalSeparator(std::move(separator));
                        return 0;
                    });
                },
                "The decimal separator of shown texts: one punctuation mark or symbol that is not "
                "a bracket, sign or operator.")
            .def_property_readonly(
                "build",
                [](py::handle evaluator) {
                    return BuildName(Constructed<Evaluator>(evaluator).context.GetBuild());
                },
                "\"first\" or \"second\".")
            .def("__repr__", [](py::handle evaluator) {
                Evaluator& self = Constructed<Evaluator>(evaluator);
                const std::string decimal = Locked(
                    self, [](evalcalc::Context& context) { return context.DecimalSeparator(); });
                return py::str("Evaluator(build={!r}, decimal={!r})")
                    .format(BuildName(self.context.GetBuild()), decimal);
            });
    PyObject* evaluate = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(evaluatorClass.ptr()),
                                           &evaluateDefinition);
    if (evaluate == nullptr) {
        throw py::error_already_set();
    }
    evaluatorClass.attr("evaluate") = py::reinterpret_steal<py::object>(evaluate);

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
