// The GIL around the engine's work: released while it evaluates, taken back
// for Python objects alone, and never left half-taken when the interpreter
// ends a thread during its finalisation.
#pragma once

#include <Python.h>
#include <unistd.h>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace evalcalc_python {

// Takes the GIL back for a thread that released it. While the interpreter
// finalises, Python ends such a thread inside this call (pthread_exit, a
// forced unwind): unwinding this module's frames would then drop Python
// objects without the GIL and pass through noexcept code, which aborts the
// process ("terminate called without an active exception"). The thread
// stops here instead, for good and holding nothing of Python's; the
// process's exit ends it.
inline void TakeGilBack(PyThreadState* state) noexcept {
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

    // The GIL taken back for a scope inside the released one, on the same
    // thread: the engine calls back into this thread between two blocks.
    class Retaken {
      public:
        explicit Retaken(GilReleased& released) : released(released) {
            TakeGilBack(released.state);
        }
        ~Retaken() { released.state = PyEval_SaveThread(); }
        Retaken(const Retaken&) = delete;
        Retaken& operator=(const Retaken&) = delete;

      private:
        GilReleased& released;
    };

  private:
    PyThreadState* state;
};

// The GIL for a scope on a thread that Python did not start (one of the
// engine's batch threads). Its thread state is made at the thread's first
// scope and kept until the thread ends, so that a part of many blocks
// makes one.
class GilTaken {
  public:
    GilTaken() : state(ThreadState()) { TakeGilBack(state); }
    ~GilTaken() { PyEval_SaveThread(); }
    GilTaken(const GilTaken&) = delete;
    GilTaken& operator=(const GilTaken&) = delete;

    // Set at import; the thread states are made in it.
    static inline PyInterpreterState* interpreter = nullptr;

  private:
    // Made without the GIL (PyThreadState_New needs none); cleared and
    // deleted when the thread ends, with the GIL taken for that.
    struct Kept {
        PyThreadState* state = nullptr;
        ~Kept() {
            if (state != nullptr) {
                TakeGilBack(state);
                PyThreadState_Clear(state);
                PyThreadState_DeleteCurrent();
            }
        }
    };

    static PyThreadState* ThreadState() {
        thread_local Kept kept;
        if (kept.state == nullptr) {
            kept.state = PyThreadState_New(interpreter);
        }
        return kept.state;
    }

    PyThreadState* state;
};

}  // namespace evalcalc_python
