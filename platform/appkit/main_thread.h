#pragma once

namespace appkit {

// Windows, views, menus and events belong to the main thread. This check stops the process with
// a message naming `what` when it is called from any other thread; it stays on in every build,
// since a window touched from a worker corrupts state silently otherwise.
void CheckMainThread(const char* what);

}  // namespace appkit

#define APPKIT_CHECK_MAIN_THREAD() ::appkit::CheckMainThread(__func__)
