/*
 * Wraps dlopen, dlsym and dlclose; FindLibraryEntry chains load, lookup and, when the lookup
 * fails, release.
 */
#include "platform/LibraryLoading.h"

#include <dlfcn.h>

namespace evalcalc {

LibraryHandle LoadLibraryFile(const std::string& fileName) {
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(LibraryHandle library, const std::string& entryName) {
    // With glibc a null handle means RTLD_DEFAULT, so dlsym would search the whole program instead
    // of failing.
    if (library == nullptr) {
        return nullptr;
    }
    return dlsym(library, entryName.c_str());
}

void FreeLibraryFile(LibraryHandle library) {
    if (library != nullptr) {
        dlclose(library);
    }
}

void* FindLibraryEntry(const std::string& libraryFile, const std::string& entryName,
                       LibraryHandle* handle) {
    if (handle != nullptr) {
        *handle = nullptr;
    }
    LibraryHandle library = LoadLibraryFile(libraryFile);
    if (library == nullptr) {
        return nullptr;
    }
    void* entry = FindLibrarySymbol(library, entryName);
    if (entry == nullptr) {
        FreeLibraryFile(library);
        library = nullptr;
    }
    // Without a handle to store it in, a successful load is not given back, which keeps the entry
    // callable.
    if (handle != nullptr) {
        *handle = library;
    }
    return entry;
}

}  // namespace evalcalc
