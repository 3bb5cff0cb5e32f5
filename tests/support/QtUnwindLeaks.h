#pragma once

// Qt's widget code is built without exception cleanup, so an error that
// unwinds through it leaves the events on its stack unfreed. The programs'
// handlers never let that happen (RunHandler); the tests of notify()'s
// last-resort path do it on purpose, and hold a QtUnwindLeaks while they
// throw so that the sanitizer build's leak check counts only the project's
// own leaks.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVALCALC_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EVALCALC_LEAK_CHECKED 1
#endif

#ifdef EVALCALC_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace evalcalc::testing {

class QtUnwindLeaks {
  public:
    QtUnwindLeaks() {
#ifdef EVALCALC_LEAK_CHECKED
        __lsan_disable();
#endif
    }
    ~QtUnwindLeaks() {
#ifdef EVALCALC_LEAK_CHECKED
        __lsan_enable();
#endif
    }
    QtUnwindLeaks(const QtUnwindLeaks&) = delete;
    QtUnwindLeaks& operator=(const QtUnwindLeaks&) = delete;
};

}  // namespace evalcalc::testing
