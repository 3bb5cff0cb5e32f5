#include "platform/LibraryLoading.h"

#include <dlfcn.h>

namespace evalcalc {

LibraryHandle LoadLibraryFile(const std::string& fileName) {
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(LibraryHandle library, const std::string& entryName) {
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

}  // namespace evalcalc
