#pragma once

#include <dlfcn.h>

namespace sys {

// Tables of a library's functions opened with dlopen on first use (libraries that only some
// features need, kept out of the program's start). Each table's header lists the functions with
// an X macro, `#define LIST(X) X(first_function) X(second_function)`, declares the table's
// members with `LIST(TARVEL_LIBRARY_FUNCTION_MEMBER)` and opens it once with
// `TARVEL_OPEN_LIBRARY_TABLE(Table, file, LIST)`.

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

// The member of a table that holds the function `name`, under its own name.
#define TARVEL_LIBRARY_FUNCTION_MEMBER(name) decltype(&::name) name;

// Looks the function `name` up into its member of `table` from `handle`, clearing `ok` when the
// library lacks it.
#define TARVEL_FIND_LIBRARY_FUNCTION(name) \
  ok = sys::FindLibraryFunction(handle, #name, table.name) && ok;

// The table of type `Table` with every function of the X macro `LIST`, opened from `file` by
// OpenLibraryTable (null when it does not open or lacks a function).
#define TARVEL_OPEN_LIBRARY_TABLE(Table, file, LIST)                  \
  sys::OpenLibraryTable<Table>(file, [](void* handle, Table& table) { \
    bool ok = true;                                                   \
    LIST(TARVEL_FIND_LIBRARY_FUNCTION)                                \
    return ok;                                                        \
  })
