#pragma once

#include "platform/check/check.h"

namespace appkit {

// Windows, views, menus and events belong to the main thread. True on it (the answer is kept per
// thread).
bool OnMainThread();

}  // namespace appkit

// Stops the process with the check's message when called from any other thread; it stays on in
// every build, since a window touched from a worker corrupts state silently otherwise.
#define APPKIT_CHECK_MAIN_THREAD() \
  TARVEL_CHECK(::appkit::OnMainThread() && "called off the main thread")
