#pragma once

#include <dlfcn.h>

namespace sys {

// Tables of a library's functions opened with dlopen on first use (libraries that only some
// features need, kept out of the program's start). Each table's header lists the functions with
// an X macro and declares the members as `decltype(&::name) name;`.

// Looks `name` up in the library `handle` into `slot`; false when the library lacks it.
template <typename Function>
bool FindLibraryFunction(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  return slot != nullptr;
}

// Opens `file` and fills the one table of its type by name with `fill(handle, table)`, which
// returns whether every function was found; null (the library closed again) when the file does
// not open or lacks a function. Call it once, from a function-local static.
template <typename Table, typename Fill>
const Table* OpenLibraryTable(const char* file, Fill fill) {
  void* handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  static Table table;
  if (!fill(handle, table)) {
    dlclose(handle);
    return nullptr;
  }
  return &table;
}

}  // namespace sys
