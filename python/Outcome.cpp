// Outcome and Box are plain CPython types, not pybind11 classes: a loop of
// evaluate makes an Outcome per call (and a Box per box raised), and a
// pybind11 instance costs as much again as a short evaluation's way in and
// out (an entry in pybind11's registry of instances at birth and at death, a
// separately allocated holder). Each holds its C++ value in place. Neither
// can be made from Python (no __new__), so none is ever half made; pickling
// goes through the module's _outcome(state) and _box(state).

#include "Outcome.h"

#include <array>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "Types.h"

namespace evalcalc_python {

namespace {

// The members of evalcalc.Code by code, made once of the library's table
// and kept for the life of the process (never released: the interpreter
// may be gone at exit).
std::array<PyObject*, 17> codeMembers{};

// Made once at import and kept for the life of the process.
PyTypeObject* boxType = nullptr;
PyTypeObject* outcomeType = nullptr;
// The callables that __reduce__ hands to pickle: the module's _box and _outcome, null until
// AddOutcomeTypes has run.
PyObject* boxFromState = nullptr;
PyObject* outcomeFromState = nullptr;

// A plain type's object with its C++ value in place.
template <class Value>
struct ValueObject {
    // Must stay the first member: the casts between PyObject* and ValueObject* rely on both having
    // the same address.
    PyObject base;  // what PyObject_HEAD declares
    Value value;
};

// The cast is unchecked, so the caller must know the type: a slot's self has it already, while the
// compare slots test other first. The reference lasts only as long as the Python object does.
template <class Value>
const Value& ValueOf(PyObject* self) {
    return reinterpret_cast<ValueObject<Value>*>(self)->value;
}

// Builds the instance in two steps: PyObject_New allocates the memory and sets the header
// (reference count 1, type), then the C++ value is constructed by moving. Needs the GIL, and the
// type pointer must already have been set by AddOutcomeTypes.
template <class Value>
EVALCALC_PYTHON_HOT py::object NewValueObject(PyTypeObject* type, Value&& value) {
    auto* object = PyObject_New(ValueObject<Value>, type);
    if (object == nullptr) {
        throw py::error_already_set();
    }
    // PyObject_New runs no C++ constructor, so the value is constructed in place; assigning to it
    // would treat raw memory as a live object.
    new (&object->value) Value(std::move(value));
    // Steals, since the new object's single reference is already ours; borrowing would add one
    // that nobody drops.
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(object));
}

// Undoes NewValueObject in reverse: destroys the value, frees the memory, then drops the
// instance's reference to its type.
template <class Value>
EVALCALC_PYTHON_HOT void ValueDealloc(PyObject* self) {
    // Read before the memory is freed, because the type is still needed for tp_free and the final
    // decrement.
    PyTypeObject* type = Py_TYPE(self);
    // tp_free releases raw memory without running destructors, so the strings and vectors in the
    // value would leak without this call.
    reinterpret_cast<ValueObject<Value>*>(self)->value.~Value();
    type->tp_free(self);
    // An instance of a heap type owns a reference to that type, taken by PyObject_New; without
    // this the type's count would grow with every object made.
    Py_DECREF(type);
}

// Adapts a reader of the C++ value to the signature of a getset slot. Read is a template argument,
// so each field gets a plain function pointer of its own and needs no closure; an exception from
// Read becomes a Python error in Guarded.
template <class Value, py::object (*Read)(const Value&)>
PyObject* Getter(PyObject* self, void* /*closure*/) {
    return Guarded([&] { return Read(ValueOf<Value>(self)); });
}

// Equality of what Python sees as value: two outcomes that are not numbers agree whatever their
// value members hold, as both show None. NaN equals NaN here, unlike in ==, so that an outcome
// with NaN still equals its unpickled copy.
bool SameValue(const evalcalc::Outcome& a, const evalcalc::Outcome& b) {
    if (IsNumber(a) != IsNumber(b)) {
        return false;
    }
    return !IsNumber(a) || a.value == b.value || (std::isnan(a.value) && std::isnan(b.value));
}

// The icon counts although neither a property nor the repr shows it, so two boxes that print alike
// may be unequal.
bool SameBox(const evalcalc::Box& a, const evalcalc::Box& b) {
    return a.kind == b.kind && a.caption == b.caption && a.text == b.text && a.icon == b.icon;
}

bool SameOutcome(const evalcalc::Outcome& a, const evalcalc::Outcome& b) {
    // The sizes are compared before the loop, which indexes both vectors with the same i.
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

py::object ValueOrNone(const evalcalc::Outcome& outcome) {
    if (!IsNumber(outcome)) {
        return py::none();
    }
    return py::float_(outcome.value);
}

py::list BoxesList(const std::vector<evalcalc::Box>& boxes) {
    py::list list(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A copy, since NewValueObject moves from its argument and the outcome must keep its own
        // boxes. A Box read from Python therefore outlives the Outcome it came from.
        evalcalc::Box box = boxes[i];
        list[i] = NewValueObject(boxType, std::move(box));
    }
    return list;
}

// The fields as plain Python values, for both pickling and hashing. The order must match
// BoxFromState, and the fields are those that SameBox compares, so equal boxes hash alike.
py::tuple BoxState(const evalcalc::Box& box) {
    return py::make_tuple(static_cast<int>(box.kind), box.caption, box.text,
                          static_cast<int>(box.icon));
}

// The inverse of BoxState. The state may come from Python code that calls _box directly, so its
// shape and ranges are checked here.
evalcalc::Box BoxFromState(const py::handle& given) {
    // The type is tested first, so that an object without a length gets this ValueError and not a
    // TypeError from len.
    if (!py::isinstance<py::tuple>(given) || py::len(given) != 4) {
        throw py::value_error("not the state of an evalcalc.Box");
    }
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    const int kind = state[0].cast<int>();
    const int icon = state[3].cast<int>();
    // Both enums are accepted as 0 to 2 only, before the cast: a kind of 3 raises ValueError
    // instead of becoming an enum value that no case handles.
    if (kind < 0 || kind > 2 || icon < 0 || icon > 2) {
        throw py::value_error("not the state of an evalcalc.Box");
    }
    return evalcalc::Box{static_cast<evalcalc::BoxKind>(kind), state[1].cast<std::string>(),
                         state[2].cast<std::string>(), static_cast<evalcalc::BoxIcon>(icon)};
}

py::object BoxKindField(const evalcalc::Box& box) {
    return py::str(evalcalc::BoxKindName(box.kind));
}
py::object BoxCaptionField(const evalcalc::Box& box) {
    return py::str(box.caption);
}
py::object BoxTextField(const evalcalc::Box& box) {
    return py::str(box.text);
}

// The null setters make the fields read-only, and the all-null row ends the table. The type's
// descriptors keep pointing into the table, so it must have static lifetime.
PyGetSetDef boxFields[] = {
    {"kind", &Getter<evalcalc::Box, &BoxKindField>, nullptr,
     "\"runtime_error\" (a first-build maths report), \"result\" or \"error\".", nullptr},
    {"caption", &Getter<evalcalc::Box, &BoxCaptionField>, nullptr,
     "\"Eval Result\", \"Eval Error\", or empty for a maths report.", nullptr},
    {"text", &Getter<evalcalc::Box, &BoxTextField>, nullptr, "The box's message.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// For an ordering or a foreign type, NotImplemented lets Python try the other operand: in the end
// < raises TypeError and == falls back to identity.
PyObject* BoxCompare(PyObject* self, PyObject* other, int op) {
    if ((op != Py_EQ && op != Py_NE) || PyObject_TypeCheck(other, boxType) == 0) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const bool same = SameBox(ValueOf<evalcalc::Box>(self), ValueOf<evalcalc::Box>(other));
    // True when the finding matches the question: for != on different boxes, same is false and op
    // == Py_EQ is false, so the answer is True.
    return PyBool_FromLong(same == (op == Py_EQ) ? 1 : 0);
}

// Python reserves -1 for a failed hash, so hash starts there and keeps it if the work throws. That
// is why the status GuardedStatus returns can be ignored.
Py_hash_t BoxHash(PyObject* self) {
    Py_hash_t hash = -1;
    GuardedStatus([&] { hash = py::hash(BoxState(ValueOf<evalcalc::Box>(self))); });
    return hash;
}

PyObject* BoxRepr(PyObject* self) {
    return Guarded([&] {
        const evalcalc::Box& shown = ValueOf<evalcalc::Box>(self);
        return py::object(
            py::str("Box(kind={!r}, caption={!r}, text={!r})")
                .format(evalcalc::BoxKindName(shown.kind), shown.caption, shown.text));
    });
}

// Answers (function, arguments): pickle stores _box by its module and name and calls it with the
// state on loading. The state is itself a tuple, so it is wrapped in another to arrive as one
// argument.
PyObject* BoxReduce(PyObject* self, PyObject* /*unused*/) {
    return Guarded([&] {
        return py::object(py::make_tuple(py::handle(boxFromState),
                                         py::make_tuple(BoxState(ValueOf<evalcalc::Box>(self)))));
    });
}

PyObject* BoxMade(PyObject* /*module*/, PyObject* state) {
    return Guarded([&] { return NewValueObject(boxType, BoxFromState(state)); });
}

PyMethodDef boxMethods[] = {
    {"__reduce__", &BoxReduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef boxMadeDefinition{"_box", &BoxMade, METH_O,
                              "A Box from the state that pickling keeps of it."};

// Comparison and hash go together: a type that defines rich comparison without a hash becomes
// unhashable.
PyType_Slot boxSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(&ValueDealloc<evalcalc::Box>)},
    {Py_tp_getset, boxFields},
    {Py_tp_methods, boxMethods},
    {Py_tp_richcompare, reinterpret_cast<void*>(&BoxCompare)},
    {Py_tp_hash, reinterpret_cast<void*>(&BoxHash)},
    {Py_tp_repr, reinterpret_cast<void*>(&BoxRepr)},
    {Py_tp_doc, const_cast<char*>("A box that an evaluation raised; read-only.")},
    {0, nullptr},
};

// The size must be that of the whole ValueObject, as PyObject_New allocates by it. Without
// Py_TPFLAGS_BASETYPE the type cannot be subclassed, and it needs no garbage collector support
// because its value holds no Python references.
PyType_Spec boxSpec{
    "evalcalc.Box", sizeof(ValueObject<evalcalc::Box>), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, boxSlots};

py::object OutcomeCode(const evalcalc::Outcome& outcome) {
    return CodeObject(outcome.code);
}
py::object OutcomeText(const evalcalc::Outcome& outcome) {
    return py::str(outcome.text);
}
py::object OutcomeOk(const evalcalc::Outcome& outcome) {
    return py::bool_(IsNumber(outcome));
}
py::object OutcomeBoxes(const evalcalc::Outcome& outcome) {
    return BoxesList(outcome.boxes);
}
py::object OutcomeFaultEscaped(const evalcalc::Outcome& outcome) {
    return py::bool_(outcome.faultEscaped);
}
py::object OutcomeFaultMessage(const evalcalc::Outcome& outcome) {
    return py::str(outcome.faultMessage);
}

// Fixes Getter's value type, so that a row of the table below names just its reader.
template <py::object (*Read)(const evalcalc::Outcome&)>
constexpr getter kOutcomeGetter = &Getter<evalcalc::Outcome, Read>;

PyGetSetDef outcomeFields[] = {
    {"code", kOutcomeGetter<&OutcomeCode>, nullptr, "Code.NONE, or the error code (a Code).",
     nullptr},
    {"text", kOutcomeGetter<&OutcomeText>, nullptr,
     "What the evaluator window shows: the number or the error text; empty when a fault "
     "escaped.",
     nullptr},
    {"value", kOutcomeGetter<&ValueOrNone>, nullptr,
     "The number (a float, NaN or infinite included), or None when the code is not NONE or a "
     "fault escaped.",
     nullptr},
    {"ok", kOutcomeGetter<&OutcomeOk>, nullptr,
     "Whether the outcome is a number: code NONE and no fault escaped.", nullptr},
    {"boxes", kOutcomeGetter<&OutcomeBoxes>, nullptr,
     "The boxes raised, in order (a new list at each read).", nullptr},
    {"fault_escaped", kOutcomeGetter<&OutcomeFaultEscaped>, nullptr,
     "Whether a floating-point fault left the evaluation.", nullptr},
    {"fault_message", kOutcomeGetter<&OutcomeFaultMessage>, nullptr,
     "The escaped fault's message, such as \"Floating point overflow\"; else empty.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyObject* OutcomeCompare(PyObject* self, PyObject* other, int op) {
    if ((op != Py_EQ && op != Py_NE) || PyObject_TypeCheck(other, outcomeType) == 0) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const bool same =
        SameOutcome(ValueOf<evalcalc::Outcome>(self), ValueOf<evalcalc::Outcome>(other));
    return PyBool_FromLong(same == (op == Py_EQ) ? 1 : 0);
}

// Leaves out value, boxes and faultEscaped: equal outcomes still agree on the three fields used,
// and unequal ones may merely collide. Value must stay out, since Python may hash a NaN by
// identity while SameValue calls two NaNs equal.
Py_hash_t OutcomeHash(PyObject* self) {
    Py_hash_t hash = -1;
    GuardedStatus([&] {
        const evalcalc::Outcome& outcome = ValueOf<evalcalc::Outcome>(self);
        hash = py::hash(py::make_tuple(outcome.code, outcome.text, outcome.faultMessage));
    });
    return hash;
}

// The boxes are made into Python objects first, so that {!r} prints each through BoxRepr; value
// shows as None when the outcome is not a number.
PyObject* OutcomeRepr(PyObject* self) {
    return Guarded([&] {
        const evalcalc::Outcome& shown = ValueOf<evalcalc::Outcome>(self);
        return py::object(py::str("Outcome(code=Code.{}, text={!r}, value={!r}, boxes={!r}, "
                                  "fault_escaped={!r}, fault_message={!r})")
                              .format(CodeObject(shown.code).attr("name"), shown.text,
                                      ValueOrNone(shown), BoxesList(shown.boxes),
                                      shown.faultEscaped, shown.faultMessage));
    });
}

// Keeps the raw value even where the value property answers None, and the code as a plain int, so
// the state holds only built-in types. The order must match OutcomeFromState.
py::tuple OutcomeState(const evalcalc::Outcome& kept) {
    py::list boxes;
    for (const evalcalc::Box& box : kept.boxes) {
        boxes.append(BoxState(box));
    }
    return py::make_tuple(kept.code, kept.text, kept.value, boxes, kept.faultEscaped,
                          kept.faultMessage);
}

// The inverse of OutcomeState. The outcome is a local until it is complete, so a bad item throws
// before a Python object exists.
evalcalc::Outcome OutcomeFromState(const py::handle& given) {
    if (!py::isinstance<py::tuple>(given) || py::len(given) != 6) {
        throw py::value_error("not the state of an evalcalc.Outcome");
    }
    const auto state = py::reinterpret_borrow<py::tuple>(given);
    evalcalc::Outcome outcome;
    outcome.code = state[0].cast<int>();
    outcome.text = state[1].cast<std::string>();
    outcome.value = state[2].cast<double>();
    // Requires a list, as OutcomeState makes; each item goes through BoxFromState's own checks, so
    // one bad box rejects the whole state.
    for (const py::handle box : state[3].cast<py::list>()) {
        outcome.boxes.push_back(BoxFromState(box));
    }
    outcome.faultEscaped = state[4].cast<bool>();
    outcome.faultMessage = state[5].cast<std::string>();
    return outcome;
}

PyObject* OutcomeReduce(PyObject* self, PyObject* /*unused*/) {
    return Guarded([&] {
        return py::object(
            py::make_tuple(py::handle(outcomeFromState),
                           py::make_tuple(OutcomeState(ValueOf<evalcalc::Outcome>(self)))));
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
    {Py_tp_dealloc, reinterpret_cast<void*>(&ValueDealloc<evalcalc::Outcome>)},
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

PyType_Spec outcomeSpec{
    "evalcalc.Outcome", sizeof(ValueObject<evalcalc::Outcome>), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    outcomeSlots};

}  // namespace

// The one test behind ok, value and SameValue. Both parts are needed: the code alone does not tell
// whether a fault escaped.
bool IsNumber(const evalcalc::Outcome& outcome) {
    return outcome.code == 0 && !outcome.faultEscaped;
}

// Walks the library's table twice, because IntEnum's functional form wants all names and values
// before a member exists to be described and cached.
void AddCodeType(py::module_& module) {
    py::list members;
    for (const evalcalc::CodeDescription& row : evalcalc::CodeDescriptions()) {
        members.append(py::make_tuple(row.name, static_cast<int>(row.code)));
    }
    // The module and qualname arguments let pickle find the members as evalcalc.Code, not under
    // the module that happened to make the call.
    py::object codeType = py::module_::import("enum").attr("IntEnum")(
        "Code", members, py::arg("module") = "evalcalc", py::arg("qualname") = "Code");
    codeType.attr("__doc__") =
        "An evaluation's code: NONE (0, a number), the error texts' codes\n"
        "DECIMAL_SEPARATOR (1), SYNTAX (2), SIGN_OR_BRACKET (4), BRACKET (8), and\n"
        "FAULT (16, a second-build maths fault).";
    // Each member knows what it means, in the library's words.
    for (const evalcalc::CodeDescription& row : evalcalc::CodeDescriptions()) {
        py::object member = codeType.attr(row.name);
        member.attr("description") = row.description;
        // release() hands the reference to the array without dropping it, which keeps the member
        // alive. The code indexes 17 slots, so the table's codes must lie in 0 to 16.
        codeMembers[static_cast<std::size_t>(row.code)] = member.release().ptr();
    }
    module.attr("Code") = codeType;
}

py::object CodeObject(int code) {
    // The codes have gaps, whose slots stay null: 16 gives its member, 3 finds a null slot and 17
    // is past the end, so both of these give a plain int.
    if (code >= 0 && code < static_cast<int>(codeMembers.size()) && codeMembers[code] != nullptr) {
        return py::reinterpret_borrow<py::object>(codeMembers[code]);
    }
    // Also the answer for every code until AddCodeType has filled the array.
    return py::int_(code);
}

// Must run at import before the first Box or Outcome is made, since NewValueObject and the compare
// slots read the type pointers set here.
void AddOutcomeTypes(py::module_& module) {
    boxType = AddType(module, "Box", boxSpec);
    outcomeType = AddType(module, "Outcome", outcomeSpec);
    // Without Py_TPFLAGS_DISALLOW_INSTANTIATION (before Python 3.10), an
    // instance would otherwise be made by object's __new__, with no value
    // in it.
    boxType->tp_new = nullptr;
    outcomeType->tp_new = nullptr;
    boxFromState = AddFunction(module, boxMadeDefinition);
    outcomeFromState = AddFunction(module, outcomeMadeDefinition);
}

// Moves the outcome's strings and boxes into the new object, so the caller must not rely on their
// contents afterwards.
EVALCALC_PYTHON_HOT py::object NewOutcome(evalcalc::Outcome&& outcome) {
    return NewValueObject(outcomeType, std::move(outcome));
}

py::tuple BoxesTuple(const std::vector<evalcalc::Box>& boxes) {
    py::tuple tuple(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Copied for the same reason as in BoxesList: the source vector is const and keeps its
        // boxes.
        evalcalc::Box box = boxes[i];
        tuple[i] = NewValueObject(boxType, std::move(box));
    }
    return tuple;
}

}  // namespace evalcalc_python
