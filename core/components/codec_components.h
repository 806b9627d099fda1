#pragma once

#include "core/files/path.h"

#include <cstddef>

// What the program requires of each codec component (libraries it opens and tools it runs), and
// the one way such a library is opened: dlopen with lazy, local binding, every entry point looked
// up by name. A component counts as usable only when it is installed (GetComponentPath) and every
// name listed for it is found: for a library component, each of its libraries opens and exports
// every listed entry point; for a tool, the program file can be run. Tables are read-only; any
// thread.

enum class CodecComponentKind { kLibrary, kTool };

// One library of a component: its file (in the folder of the component's path; null: the
// component's path itself) and the entry points looked up in it.
struct CodecComponentLibrary {
  const char* fileName;
  const char* const* entryPoints;
  size_t entryPointCount;
};

struct CodecComponentContract {
  const char* name;
  CodecComponentKind kind;
  const char* role;
  const CodecComponentLibrary* libraries;  // for kLibrary
  size_t libraryCount;
};

// The entry points the callers look up, in the order of their function tables.
extern const char* const kLameEntryPoints[];
inline constexpr size_t kLameEntryPointCount = 34;
extern const char* const kOpusEntryPoints[];
inline constexpr size_t kOpusEntryPointCount = 24;
extern const char* const kOggEntryPoints[];
inline constexpr size_t kOggEntryPointCount = 19;
inline constexpr char kSpeexDecodeEntryPoint[] = "DecodeSpeex";

// The contract of `name`, or null for a name without one.
const CodecComponentContract* FindCodecComponentContract(const char* name);

// A shared library opened for a component. Owned by its user; closed on destruction. The handle is
// used by one thread at a time (the looked-up functions may be called from any).
class ComponentLibrary {
 public:
  ComponentLibrary() = default;
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;
  ~ComponentLibrary() { Close(); }

  // Opens `path` (lazy, local binding) when it is a file that others cannot write. False when
  // it cannot be opened.
  [[nodiscard]] bool Open(const char* path);
  // The address of `name`, or null.
  void* Find(const char* name) const;
  // Whether every one of `names` is found.
  bool HasAll(const char* const* names, size_t count) const;
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// The path of the library `fileName` of the component whose path is `componentPath`: in the same
// folder, or the component's path itself for a null file name. False when it does not fit.
[[nodiscard]] bool GetComponentLibraryPath(char (&out)[kPathSize],
                                           const char* componentPath,
                                           const char* fileName);

// Whether the component is installed and meets its contract (see above). Names without a
// contract are usable when installed.
bool IsCodecComponentUsable(const char* name);
