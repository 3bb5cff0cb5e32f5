#include "cli/EditLineLibrary.h"

#include <dlfcn.h>

namespace evalcalc::cli {

namespace {

// The soname that the package's libedit2 provides, by name alone: a name
// without a "/" is searched for only in the system's folders (and the
// program's run path, which names none), never in the current folder.
constexpr const char* kSoname = "libedit.so.2";

template <typename Function>
bool Find(void* handle, const char* name, Function& slot) {
    void* address = ::dlsym(handle, name);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

const EditLineLibrary* Load() {
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    static EditLineLibrary library{};
    const bool complete =
        Find(handle, "el_init", library.init) && Find(handle, "el_end", library.end) &&
        Find(handle, "el_gets", library.gets) && Find(handle, "el_set", library.set) &&
        Find(handle, "el_get", library.get) && Find(handle, "el_line", library.line) &&
        Find(handle, "el_deletestr", library.deleteText) &&
        Find(handle, "el_insertstr", library.insertText) &&
        Find(handle, "el_cursor", library.cursor) && Find(handle, "el_push", library.push) &&
        Find(handle, "el_source", library.source) &&
        Find(handle, "history_init", library.historyInit) &&
        Find(handle, "history_end", library.historyEnd) && Find(handle, "history", library.history);
    if (!complete) {
        ::dlclose(handle);
        return nullptr;
    }
    // Kept loaded for the rest of the run: the editor's callbacks and its
    // history live in it until the process ends.
    return &library;
}

}  // namespace

const EditLineLibrary* LoadEditLineLibrary() {
    static const EditLineLibrary* const library = Load();
    return library;
}

}  // namespace evalcalc::cli
