#pragma once

#include <string>

namespace evalcalc {

// Loading a shared library by its file name and looking up its entries by
// name: the dlopen family, with nothing of the library search path's
// surprises when the caller passes an absolute path.
using LibraryHandle = void*;

// Loads the library (all symbols bound at once, kept to itself); nullptr on
// failure. Each successful call holds one load of the library.
LibraryHandle LoadLibraryFile(const std::string& fileName);

// The address of the named entry, or nullptr when the library has none.
void* FindLibrarySymbol(LibraryHandle library, const std::string& entryName);

// Gives one load back; the library is unloaded with its last load.
void FreeLibraryFile(LibraryHandle library);

// Loads a library by file name and looks an entry up by name. Clears
// *handle first when given; a missing entry gives the load back again. Gives
// the entry or nullptr, and stores the handle (nullptr on failure).
void* FindLibraryEntry(const std::string& libraryFile, const std::string& entryName,
                       LibraryHandle* handle = nullptr);

}  // namespace evalcalc
