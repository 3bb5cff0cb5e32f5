// The rows are cut, evaluated and handed back a block at a time by the
// engine library (evalcalc::EvaluateInBlocks); this file only turns Python
// texts into the engine's views and each block of outcomes into the
// columns, with the GIL taken for that alone. BatchOutcome is a plain
// CPython type like the module's other types.

#include "Batch.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Outcome.h"
#include "Types.h"

namespace evalcalc_python {

namespace {

// A name of pandas, or None when pandas is not loaded: a column can be a
// Series, or hold pd.NA, only when it is, so a batch never imports pandas.
py::object PandasAttribute(const char* name) {
    PyObject* pandas = PyImport_GetModule(py::str("pandas").ptr());
    if (pandas == nullptr) {
        if (PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        return py::none();
    }
    return py::reinterpret_steal<py::object>(pandas).attr(name);
}

// A blank cell of a column of texts, as pandas and NumPy hold one: None,
// a float NaN (pandas' blank in an object column) or pd.NA (its blank in a
// column of strings).
bool IsMissing(PyObject* item, const py::object& pandasMissing) {
    if (item == Py_None || item == pandasMissing.ptr()) {
        return true;
    }
    return PyFloat_Check(item) != 0 && std::isnan(PyFloat_AS_DOUBLE(item));
}

// The input of evaluate_many: a snapshot of the sequence, a tuple that
// holds every text. A str never changes and the tuple keeps every one alive,
// so the engine reads their UTF-8 in place with the GIL released, and a list
// changed meanwhile by another thread changes nothing of the batch. Every
// row is checked (and its UTF-8 made, for a str that has none yet) before
// any is evaluated, so that a bad row leaves the evaluator as it was. Only
// the texts go to the engine; a missing cell is no text and is never
// evaluated, so it draws no random number.
class Rows {
  public:
    explicit Rows(const py::handle& texts) {
        PyObject* tuple = PySequence_Tuple(Sequence(texts).ptr());
        if (tuple == nullptr) {
            throw py::error_already_set();
        }
        snapshot = py::reinterpret_steal<py::object>(tuple);
        const Py_ssize_t count = PyTuple_GET_SIZE(tuple);
        views.reserve(static_cast<std::size_t>(count));
        const py::object pandasMissing = PandasAttribute("NA");
        for (Py_ssize_t row = 0; row < count; ++row) {
            PyObject* item = PyTuple_GET_ITEM(tuple, row);
            if (!PyUnicode_Check(item)) {
                if (!IsMissing(item, pandasMissing)) {
                    throw py::type_error("evaluate_many: row " + std::to_string(row) + " is " +
                                         std::string(Py_TYPE(item)->tp_name) +
                                         ", not str or a missing value (None, NaN, pd.NA)");
                }
                AddMissing(static_cast<std::size_t>(row));
                continue;
            }
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
            if (utf8 == nullptr) {
                throw py::error_already_set();
            }
            views.emplace_back(utf8, static_cast<std::size_t>(size));
            if (!missing.empty()) {
                rowOfView.push_back(static_cast<std::size_t>(row));
            }
        }
        const py::object series = PandasAttribute("Series");
        if (!series.is_none() && py::isinstance(texts, series)) {
            labels = texts.attr("index");
        }
    }

    // Every row, texts and missing cells.
    std::size_t Count() const { return views.size() + missing.size(); }
    // The texts alone, in their order.
    std::span<const std::string_view> Views() const { return views; }
    std::span<const std::size_t> Missing() const { return missing; }
    std::size_t RowOf(std::size_t view) const { return rowOfView.empty() ? view : rowOfView[view]; }
    // The input's own index when it is a pandas Series, else None.
    const py::object& Labels() const { return labels; }

  private:
    // A list or tuple as it is; a NumPy array or a pandas Series hands its
    // items over as a list; any other iterable is read into one.
    static py::object Sequence(const py::handle& texts) {
        if (PyList_Check(texts.ptr()) || PyTuple_Check(texts.ptr())) {
            return py::reinterpret_borrow<py::object>(texts);
        }
        if (py::isinstance<py::str>(texts) || py::isinstance<py::bytes>(texts)) {
            throw py::type_error("evaluate_many takes a collection of texts, not one text");
        }
        if (py::hasattr(texts, "tolist")) {
            return texts.attr("tolist")();
        }
        return py::list(py::reinterpret_borrow<py::object>(texts));
    }

    // Until the first missing cell, a text's row is its place among the
    // texts, and nothing is kept for it.
    void AddMissing(std::size_t row) {
        if (missing.empty()) {
            rowOfView.resize(views.size());
            std::iota(rowOfView.begin(), rowOfView.end(), std::size_t{0});
        }
        missing.push_back(row);
    }

    py::object snapshot;
    std::vector<std::string_view> views;
    std::vector<std::size_t> missing;
    std::vector<std::size_t> rowOfView;
    py::object labels = py::none();
};

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
// A missing cell's code: below every Code, so that codes == 0 still finds
// the numbers and codes > 0 the errors.
constexpr std::int64_t kMissingCode = -1;

// The columns a batch can hold, by the names that columns= takes.
struct ColumnName {
    std::string_view name;
    unsigned flag;
};
constexpr std::array<ColumnName, 5> kColumnNames{{
    {"code", kColumnCode},
    {"value", kColumnValue},
    {"text", kColumnText},
    {"boxes", kColumnBoxes},
    {"fault", kColumnFault},
}};

// The columns of a batch: codes and values as NumPy arrays, the rest as
// lists, one entry per row, filled a block of rows at a time; a column not
// asked for is None and costs nothing.
struct Columns {
    Columns(std::size_t count, unsigned wanted) : count(count), wanted(wanted) {
        if ((wanted & kColumnCode) != 0) {
            py::array_t<std::int64_t> array(static_cast<py::ssize_t>(count));
            code = array.mutable_data();
            codes = std::move(array);
        }
        if ((wanted & kColumnValue) != 0) {
            py::array_t<double> array(static_cast<py::ssize_t>(count));
            value = array.mutable_data();
            values = std::move(array);
        }
        if ((wanted & kColumnText) != 0) {
            texts = py::list(count);
        }
        if ((wanted & kColumnBoxes) != 0) {
            boxes = py::list(count);
        }
        if ((wanted & kColumnFault) != 0) {
            faults = py::list(count);
        }
    }

    // What the engine is asked to fill in of each outcome for these columns.
    unsigned OutcomeParts() const {
        return ((wanted & kColumnText) != 0 ? evalcalc::kOutcomeText : 0U) |
               ((wanted & kColumnBoxes) != 0 ? evalcalc::kOutcomeBoxes : 0U) |
               ((wanted & kColumnFault) != 0 ? evalcalc::kOutcomeFault : 0U);
    }

    // The rows of texts [first, first + block.size()) from block, with the
    // GIL held. The lists start with no items, and each row's are set once,
    // so they are set in place.
    void Fill(const Rows& rows, std::size_t first, std::span<const evalcalc::Outcome> block) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            const evalcalc::Outcome& outcome = block[i];
            Set(
                rows.RowOf(first + i), outcome.code,
                IsNumber(outcome) ? outcome.value : kNotANumber,
                [&] { return py::str(outcome.text); },
                [&] { return outcome.boxes.empty() ? py::tuple() : BoxesTuple(outcome.boxes); },
                [&] {
                    return outcome.faultEscaped ? py::object(py::str(outcome.faultMessage))
                                                : py::object(py::none());
                });
        }
    }

    // A missing cell's row: no number and nothing shown, raised or escaped.
    void FillMissing(std::span<const std::size_t> missing) {
        for (const std::size_t row : missing) {
            Set(
                row, kMissingCode, kNotANumber, [] { return py::str(); },
                [] { return py::tuple(); }, [] { return py::object(py::none()); });
        }
    }

    std::size_t count;
    unsigned wanted;
    std::int64_t* code = nullptr;
    double* value = nullptr;
    py::object codes = py::none();
    py::object values = py::none();
    py::object texts = py::none();
    py::object boxes = py::none();
    py::object faults = py::none();
    // The rows' labels for to_pandas: the input Series' index, or None.
    py::object index = py::none();

  private:
    // One row of the columns asked for; the lists' items are made only for
    // those.
    template <class Text, class Boxes, class Fault>
    void Set(std::size_t row, std::int64_t rowCode, double rowValue, Text text, Boxes rowBoxes,
             Fault fault) {
        const auto at = static_cast<Py_ssize_t>(row);
        if (code != nullptr) {
            code[row] = rowCode;
        }
        if (value != nullptr) {
            value[row] = rowValue;
        }
        if ((wanted & kColumnText) != 0) {
            PyList_SET_ITEM(texts.ptr(), at, text().release().ptr());
        }
        if ((wanted & kColumnBoxes) != 0) {
            PyList_SET_ITEM(boxes.ptr(), at, rowBoxes().release().ptr());
        }
        if ((wanted & kColumnFault) != 0) {
            PyList_SET_ITEM(faults.ptr(), at, fault().release().ptr());
        }
    }
};

// The Python object, with its columns in place; made only by
// evaluate_many or unpickling, whole.
struct BatchObject {
    PyObject base;  // what PyObject_HEAD declares
    Columns columns;
};

// Made once at import and kept for the life of the process.
PyTypeObject* batchType = nullptr;
PyObject* batchFromState = nullptr;

Columns& ColumnsOf(PyObject* self) {
    return reinterpret_cast<BatchObject*>(self)->columns;
}

py::object NewBatch(Columns&& columns) {
    auto* batch = PyObject_New(BatchObject, batchType);
    if (batch == nullptr) {
        throw py::error_already_set();
    }
    new (&batch->columns) Columns(std::move(columns));
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(batch));
}

py::object NewBatch(std::size_t count, unsigned wanted) {
    return NewBatch(Columns(count, wanted));
}

[[noreturn]] void NotABatchState() {
    throw py::value_error("not the state of an evalcalc.BatchOutcome");
}

// A NumPy column of the state into place, as a one-dimensional array of
// count entries of its own type.
template <class Item>
void CopyArray(const py::handle& given, Item* into, std::size_t count) {
    const auto array = py::array_t<Item, py::array::c_style | py::array::forcecast>::ensure(given);
    if (!array || array.ndim() != 1 || static_cast<std::size_t>(array.size()) != count) {
        NotABatchState();
    }
    std::copy_n(array.data(), count, into);
}

// A list column of the state into place; every item must pass fits.
template <class Fits>
void CopyList(const py::handle& given, const py::object& into, std::size_t count, Fits fits) {
    if (!PyList_Check(given.ptr()) ||
        static_cast<std::size_t>(PyList_GET_SIZE(given.ptr())) != count) {
        NotABatchState();
    }
    for (std::size_t row = 0; row < count; ++row) {
        PyObject* item = PyList_GET_ITEM(given.ptr(), static_cast<Py_ssize_t>(row));
        if (!fits(item)) {
            NotABatchState();
        }
        PyList_SET_ITEM(into.ptr(), static_cast<Py_ssize_t>(row), py::handle(item).inc_ref().ptr());
    }
}

// What pickling keeps of a batch: its number of rows, its columns (None
// for one not asked for) and its index, in the order of the fields.
py::tuple BatchState(const Columns& columns) {
    return py::make_tuple(columns.count, columns.codes, columns.values, columns.texts,
                          columns.boxes, columns.faults, columns.index);
}

Columns ColumnsFromState(const py::handle& given) {
    if (!py::isinstance<py::tuple>(given) || py::len(given) != 7 ||
        !PyLong_Check(py::reinterpret_borrow<py::tuple>(given)[0].ptr())) {
        NotABatchState();
    }
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    const auto count = state[0].cast<std::size_t>();
    unsigned wanted = 0;
    for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
        wanted |= state[i + 1].is_none() ? 0U : kColumnNames[i].flag;
    }
    Columns columns(count, wanted);
    if (columns.code != nullptr) {
        CopyArray(state[1], columns.code, count);
    }
    if (columns.value != nullptr) {
        CopyArray(state[2], columns.value, count);
    }
    if ((wanted & kColumnText) != 0) {
        CopyList(state[3], columns.texts, count,
                 [](PyObject* item) { return PyUnicode_Check(item); });
    }
    if ((wanted & kColumnBoxes) != 0) {
        CopyList(state[4], columns.boxes, count,
                 [](PyObject* item) { return PyTuple_Check(item); });
    }
    if ((wanted & kColumnFault) != 0) {
        CopyList(state[5], columns.faults, count,
                 [](PyObject* item) { return item == Py_None || PyUnicode_Check(item); });
    }
    columns.index = state[6];
    return columns;
}

void BatchDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    ColumnsOf(self).~Columns();
    type->tp_free(self);
    Py_DECREF(type);
}

template <py::object Columns::*member>
PyObject* ColumnGetter(PyObject* self, void* /*closure*/) {
    return py::object(ColumnsOf(self).*member).release().ptr();
}

PyGetSetDef batchFields[] = {
    {"codes", &ColumnGetter<&Columns::codes>, nullptr,
     "Each row's code as a NumPy int64 array (0, 1, 2, 4, 8 or 16; -1 for a missing cell);\n"
     "None unless asked for.",
     nullptr},
    {"values", &ColumnGetter<&Columns::values>, nullptr,
     "Each row's number as a NumPy float64 array; NaN where the row is not a number; None\n"
     "unless asked for.",
     nullptr},
    {"texts", &ColumnGetter<&Columns::texts>, nullptr,
     "Each row's shown text, a list of str; None unless asked for.", nullptr},
    {"boxes", &ColumnGetter<&Columns::boxes>, nullptr,
     "Each row's boxes, a list of tuples of Box; None unless asked for.", nullptr},
    {"faults", &ColumnGetter<&Columns::faults>, nullptr,
     "Each row's escaped fault message, or None; None unless asked for.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

Py_ssize_t BatchLength(PyObject* self) {
    return static_cast<Py_ssize_t>(ColumnsOf(self).count);
}

PyObject* BatchRepr(PyObject* self) {
    return PyUnicode_FromFormat("BatchOutcome(rows=%zd)", BatchLength(self));
}

// pandas is imported here, on the first call, not with the package.
PyObject* BatchToPandas(PyObject* self, PyObject* /*unused*/) {
    return Guarded([&] {
        const Columns& columns = ColumnsOf(self);
        py::dict fields;
        const py::object* column[] = {&columns.codes, &columns.values, &columns.texts,
                                      &columns.boxes, &columns.faults};
        for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
            if (!column[i]->is_none()) {
                fields[py::str(std::string(kColumnNames[i].name))] = *column[i];
            }
        }
        return py::module_::import("pandas").attr("DataFrame")(
            fields, py::arg("index") = columns.index, py::arg("copy") = true);
    });
}

PyObject* BatchReduce(PyObject* self, PyObject* /*unused*/) {
    return Guarded([&] {
        return py::object(py::make_tuple(py::handle(batchFromState),
                                         py::make_tuple(BatchState(ColumnsOf(self)))));
    });
}

PyObject* BatchMade(PyObject* /*module*/, PyObject* state) {
    return Guarded([&] { return NewBatch(ColumnsFromState(state)); });
}

PyMethodDef batchMethods[] = {
    {"to_pandas", &BatchToPandas, METH_NOARGS,
     "to_pandas($self, /)\n--\n\n"
     "A new pandas DataFrame with one column per field asked for: code (int64), value\n"
     "(float64), text, boxes and fault, one row per row; its index is the input Series' index\n"
     "when evaluate_many was given a Series, else 0, 1, 2, ..."},
    {"__reduce__", &BatchReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef batchMadeDefinition{"_batch", &BatchMade, METH_O,
                                "A BatchOutcome from the state that pickling keeps of it."};

PyType_Slot batchSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&BatchDealloc)},
    {Py_tp_getset, batchFields},
    {Py_tp_methods, batchMethods},
    {Py_sq_length, reinterpret_cast<void*>(&BatchLength)},
    {Py_tp_repr, reinterpret_cast<void*>(&BatchRepr)},
    {Py_tp_doc,
     const_cast<char*>("The outcomes of Evaluator.evaluate_many as columns, one entry per row.")},
    {0, nullptr},
};

PyType_Spec batchSpec{
    "evalcalc.BatchOutcome", sizeof(BatchObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, batchSlots};

// Thrown into the engine in place of a conversion's failure, which stays
// here with its Python objects: the engine stops every part and rethrows
// this without the GIL.
struct ConversionFailed {};

// Runs evaluate(sink) with the GIL released; the sink fills batch's columns,
// taking the GIL for each block: back on the calling thread (part 0), or
// with a thread state of its own on one of the engine's threads. A block's
// conversion thereby overlaps the other parts' evaluation: converting them
// all after the engine's parallel work would leave every other processor
// idle for a fifth of a short batch.
template <class Evaluate>
void FillWhileEvaluating(Columns& columns, const Rows& rows, std::size_t parts, Evaluate evaluate) {
    std::vector<std::exception_ptr> failures(parts);
    const auto fill = [&](std::size_t part, std::size_t first,
                          std::span<const evalcalc::Outcome> block) {
        try {
            columns.Fill(rows, first, block);
        } catch (...) {
            failures[part] = std::current_exception();
            throw ConversionFailed{};
        }
    };
    try {
        GilReleased release;
        evaluate([&](std::size_t part, std::size_t first, std::span<evalcalc::Outcome> block) {
            if (part == 0) {
                const GilReleased::Retaken taken(release);
                fill(part, first, block);
            } else {
                const GilTaken taken;
                fill(part, first, block);
            }
        });
    } catch (const ConversionFailed&) {
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace

void AddBatchType(py::module_& module) {
    batchType = AddType(module, "BatchOutcome", batchSpec);
    batchType->tp_new = nullptr;
    batchFromState = AddFunction(module, batchMadeDefinition);
}

unsigned WantedColumns(const py::handle& names) {
    if (names.is_none()) {
        return kColumnsAll;
    }
    if (py::isinstance<py::str>(names) || py::isinstance<py::bytes>(names)) {
        throw py::type_error(
            "evaluate_many() argument 'columns' takes a collection of names, "
            "not one name");
    }
    unsigned wanted = 0;
    for (const py::handle item : names) {
        if (!py::isinstance<py::str>(item)) {
            throw py::type_error("evaluate_many(): a column's name is a str, not " +
                                 std::string(Py_TYPE(item.ptr())->tp_name));
        }
        const std::string name = item.cast<std::string>();
        const auto* found =
            std::find_if(kColumnNames.begin(), kColumnNames.end(),
                         [&](const ColumnName& column) { return column.name == name; });
        if (found == kColumnNames.end()) {
            throw py::value_error("evaluate_many(): no column '" + name +
                                  "'; the columns are code, value, text, boxes and fault");
        }
        wanted |= found->flag;
    }
    return wanted;
}

py::object EvaluateMany(Evaluator& evaluator, const py::handle& texts, int threads,
                        unsigned wanted) {
    const Rows rows(texts);
    const std::size_t count = rows.Views().size();
    py::object batch = NewBatch(rows.Count(), wanted);
    Columns& columns = ColumnsOf(batch.ptr());
    columns.index = rows.Labels();
    columns.FillMissing(rows.Missing());
    const unsigned parts = columns.OutcomeParts();
    if (threads > 1 && count > 0) {
        // The evaluator itself is only read, for its settings.
        const evalcalc::Settings settings =
            Locked(evaluator, [](evalcalc::Context& context) { return context.CurrentSettings(); });
        FillWhileEvaluating(
            columns, rows, evalcalc::BatchParts(count, threads), [&](const auto& sink) {
                evalcalc::EvaluateInBlocks(settings, rows.Views(), threads, parts, sink);
            });
        return batch;
    }
    // One thread: the evaluator is held for the whole batch, so that no
    // other call on it comes between two blocks. The lock is waited for
    // without the GIL; taking the GIL back while holding it is safe, since
    // no thread waits for the lock while it holds the GIL.
    std::unique_lock<std::mutex> lock(evaluator.mutex, std::defer_lock);
    FillWhileEvaluating(columns, rows, 1, [&](const auto& sink) {
        lock.lock();
        evalcalc::EvaluateInBlocks(evaluator.context, rows.Views(), parts, sink);
    });
    return batch;
}

}  // namespace evalcalc_python
