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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <evalcalc/evalcalc.hpp>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

struct Evaluator {
    Evaluator(evalcalc::Build build, std::string decimal)
        : context(evalcalc::Settings{build, std::move(decimal), {}, {}}) {}

    evalcalc::Context context;
    std::mutex mutex;
};

// Runs work on the evaluator's context with the GIL released and the
// evaluator's mutex held; work must touch no Python object.
template <class Work>
auto Locked(Evaluator& evaluator, Work work) {
    py::gil_scoped_release release;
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

// One printable character, as the programs show a separator: no control
// character, no line break, nothing longer.
std::string CheckedSeparator(const py::str& separator) {
    if (py::len(separator) != 1 || !separator.attr("isprintable")().cast<bool>()) {
        throw py::value_error("the decimal separator must be one printable character, not " +
                              py::repr(separator).cast<std::string>());
    }
    return separator.cast<std::string>();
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

// An outcome handed to Python. pybind11 would find the type's record by its
// typeid at every return, as it does for Constructed; here it is found once.
py::object ToPython(evalcalc::Outcome&& outcome) {
    static const py::detail::type_info* const info =
        py::detail::get_type_info(typeid(evalcalc::Outcome));
    const auto move = [](const void* from) -> void* {
        auto* source = const_cast<evalcalc::Outcome*>(static_cast<const evalcalc::Outcome*>(from));
        return new evalcalc::Outcome(std::move(*source));
    };
    return py::reinterpret_steal<py::object>(py::detail::type_caster_generic::cast(
        &outcome, py::return_value_policy::move, py::handle(), info, nullptr, move));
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

py::tuple BoxesTuple(const std::vector<evalcalc::Box>& boxes) {
    py::tuple tuple(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        tuple[i] = py::cast(boxes[i]);
    }
    return tuple;
}

// The input of evaluate_many: a snapshot of the sequence (a tuple that
// holds every text) and each text's UTF-8 as Python keeps it with the text.
// A str never changes and the tuple keeps every one alive, so the engine
// reads them in place with the GIL released, and a list changed meanwhile
// by another thread changes nothing of the batch.
struct Rows {
    py::object snapshot;
    std::vector<std::string_view> views;
};

Rows TakeRows(const py::handle& texts) {
    py::object sequence = py::reinterpret_borrow<py::object>(texts);
    if (!PyList_Check(texts.ptr()) && !PyTuple_Check(texts.ptr())) {
        if (py::isinstance<py::str>(texts) || py::isinstance<py::bytes>(texts)) {
            throw py::type_error("evaluate_many takes a collection of texts, not one text");
        }
        // A NumPy array or a pandas Series hands its items over as a list;
        // any other iterable is read into one.
        sequence =
            py::hasattr(texts, "tolist") ? texts.attr("tolist")() : py::object(py::list(sequence));
    }
    PyObject* tuple = PySequence_Tuple(sequence.ptr());
    if (tuple == nullptr) {
        throw py::error_already_set();
    }
    Rows rows{py::reinterpret_steal<py::object>(tuple), {}};
    const Py_ssize_t count = PyTuple_GET_SIZE(tuple);
    rows.views.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t row = 0; row < count; ++row) {
        PyObject* item = PyTuple_GET_ITEM(tuple, row);
        if (!PyUnicode_Check(item)) {
            throw py::type_error("evaluate_many: row " + std::to_string(row) + " is " +
                                 std::string(Py_TYPE(item)->tp_name) + ", not str");
        }
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
        if (utf8 == nullptr) {
            throw py::error_already_set();
        }
        rows.views.emplace_back(utf8, static_cast<std::size_t>(size));
    }
    return rows;
}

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

    void Fill(std::size_t first, const std::vector<evalcalc::Outcome>& outcomes) {
        auto code = codes.mutable_unchecked<1>();
        auto value = values.mutable_unchecked<1>();
        const py::tuple noBoxes;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const evalcalc::Outcome& outcome = outcomes[i];
            const std::size_t row = first + i;
            const auto at = static_cast<py::ssize_t>(row);
            code(at) = outcome.code;
            value(at) = IsNumber(outcome) ? outcome.value : std::nan("");
            texts[row] = py::str(outcome.text);
            boxes[row] = outcome.boxes.empty() ? noBoxes : BoxesTuple(outcome.boxes);
            faults[row] =
                outcome.faultEscaped ? py::object(py::str(outcome.faultMessage)) : py::none();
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

Batch EvaluateMany(Evaluator& evaluator, const Rows& rows, int threads) {
    const std::size_t count = rows.views.size();
    Batch batch(count);
    if (threads > 1) {
        batch.Fill(0, Locked(evaluator, [&](evalcalc::Context& context) {
                       return context.EvaluateMany(rows.views.data(), count, threads);
                   }));
        return batch;
    }
    // One thread: the evaluator is held for the whole batch, so that no
    // other call on it comes between two blocks, and the GIL is released
    // for each block's evaluation. The lock is waited for without the GIL;
    // taking the GIL back while holding it is safe, since no thread waits
    // for the lock while it holds the GIL.
    std::unique_lock<std::mutex> lock(evaluator.mutex, std::defer_lock);
    {
        py::gil_scoped_release release;
        lock.lock();
    }
    for (std::size_t first = 0; first < count; first += kBlockRows) {
        const std::size_t size = std::min(kBlockRows, count - first);
        std::vector<evalcalc::Outcome> outcomes;
        {
            py::gil_scoped_release release;
            outcomes = evaluator.context.EvaluateMany(rows.views.data() + first, size, 1);
        }
        batch.Fill(first, outcomes);
    }
    return batch;
}

}  // namespace

PYBIND11_MODULE(_evalcalc, module) {
    module.doc() =
        "The expression engine of eval and eval-b: the same answers, error texts and\n"
        "maths reports as the programs, in both builds.";
    module.attr("__version__") = evalcalc::Version();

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

    py::class_<evalcalc::Outcome>(module, "Outcome",
                                  "What one evaluation produced; read-only, compared by value.")
        .def_property_readonly(
            "code",
            [](py::handle outcome) {
                return CodeObject(Constructed<evalcalc::Outcome>(outcome).code);
            },
            "Code.NONE, or the error code (a Code).")
        .def_property_readonly(
            "text", [](py::handle outcome) { return Constructed<evalcalc::Outcome>(outcome).text; },
            "What the evaluator window shows: the number or the error text; empty when a "
            "fault escaped.")
        .def_property_readonly(
            "value",
            [](py::handle outcome) { return ValueObject(Constructed<evalcalc::Outcome>(outcome)); },
            "The number (a float, NaN or infinite included), or None when the code is not "
            "NONE or a fault escaped.")
        .def_property_readonly(
            "ok",
            [](py::handle outcome) { return IsNumber(Constructed<evalcalc::Outcome>(outcome)); },
            "Whether the outcome is a number: code NONE and no fault escaped.")
        .def_property_readonly(
            "boxes",
            [](py::handle outcome) { return Constructed<evalcalc::Outcome>(outcome).boxes; },
            "The boxes raised, in order (a new list at each read).")
        .def_property_readonly(
            "fault_escaped",
            [](py::handle outcome) { return Constructed<evalcalc::Outcome>(outcome).faultEscaped; },
            "Whether a floating-point fault left the evaluation.")
        .def_property_readonly(
            "fault_message",
            [](py::handle outcome) { return Constructed<evalcalc::Outcome>(outcome).faultMessage; },
            "The escaped fault's message, such as \"Floating point overflow\"; else empty.")
        .def("__eq__",
             [](py::handle outcome, const py::object& other) -> py::object {
                 if (!py::isinstance<evalcalc::Outcome>(other)) {
                     return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                 }
                 return py::bool_(SameOutcome(Constructed<evalcalc::Outcome>(outcome),
                                              Constructed<evalcalc::Outcome>(other)));
             })
        .def("__hash__",
             [](py::handle outcome) {
                 const evalcalc::Outcome& shown = Constructed<evalcalc::Outcome>(outcome);
                 return py::hash(py::make_tuple(shown.code, shown.text, shown.faultMessage));
             })
        .def("__repr__",
             [](py::handle outcome) {
                 const evalcalc::Outcome& shown = Constructed<evalcalc::Outcome>(outcome);
                 return py::str(
                            "Outcome(code=Code.{}, text={!r}, value={!r}, boxes={!r}, "
                            "fault_escaped={!r}, fault_message={!r})")
                     .format(CodeObject(shown.code).attr("name"), shown.text, ValueObject(shown),
                             shown.boxes, shown.faultEscaped, shown.faultMessage);
             })
        .def(py::pickle(
            [](py::handle outcome) {
                const evalcalc::Outcome& kept = Constructed<evalcalc::Outcome>(outcome);
                py::list boxes;
                for (const evalcalc::Box& box : kept.boxes) {
                    boxes.append(BoxState(box));
                }
                return py::make_tuple(kept.code, kept.text, kept.value, boxes, kept.faultEscaped,
                                      kept.faultMessage);
            },
            [](const py::tuple& state) {
                if (state.size() != 6) {
                    throw py::value_error("not the state of an evalcalc.Outcome");
                }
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
            }));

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
             "of shown texts, one printable character (else ValueError).")
        .def(
            "evaluate",
            [](py::handle evaluator, std::string_view text, bool silent) {
                return ToPython(LockedFor(
                    Constructed<Evaluator>(evaluator), text.size(),
                    [&](evalcalc::Context& context) { return context.Evaluate(text, silent); }));
            },
            py::arg("text"), py::arg("silent") = true,
            "Evaluates one line of text. silent=False also raises the \"Eval Result\" or "
            "\"Eval Error\" box into the outcome's boxes.")
        .def(
            "evaluate_many",
            [](py::handle evaluator, const py::handle& texts, int threads) {
                Evaluator& self = Constructed<Evaluator>(evaluator);
                if (threads < 1) {
                    throw py::value_error("threads must be 1 or more");
                }
                const Rows rows = TakeRows(texts);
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
                return Locked(Constructed<Evaluator>(evaluator), [](evalcalc::Context& context) {
                    return context.DecimalSeparator();
                });
            },
            [](py::handle evaluator, const py::str& decimal) {
                std::string separator = CheckedSeparator(decimal);
                Locked(Constructed<Evaluator>(evaluator), [&](evalcalc::Context& context) {
                    context.SetDecimalSeparator(std::move(separator));
                    return 0;
                });
            },
            "The decimal separator of shown texts: one printable character.")
        .def_property_readonly(
            "build",
            [](py::handle evaluator) {
                return BuildName(Constructed<Evaluator>(evaluator).context.GetBuild());
            },
            "\"first\" or \"second\".")
        .def("__repr__", [](py::handle evaluator) {
            Evaluator& self = Constructed<Evaluator>(evaluator);
            const std::string decimal =
                Locked(self, [](evalcalc::Context& context) { return context.DecimalSeparator(); });
            return py::str("Evaluator(build={!r}, decimal={!r})")
                .format(BuildName(self.context.GetBuild()), decimal);
        });

    module.def(
        "format_number",
        [](double value, const py::str& decimal) {
            return evalcalc::FormatNumber(value, CheckedSeparator(decimal));
        },
        py::arg("x"), py::arg("decimal") = ".",
        "The programs' text for a number: 15 significant digits, NAN, INF, -INF; decimal is "
        "one printable character (else ValueError).");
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
