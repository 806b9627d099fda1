#pragma once

#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "core/net/network_services.h"
#include "gui/images/resource_image.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/argv_pointers_for_testing.h"

namespace tarvel::test {

// The program's start keeps process-wide state that a test running a part of it in-process would
// otherwise leave to the tests after it in the same process. These put it back when they go.

// The kept program arguments, as they are now.
inline ScopedRestore KeepProgramArgumentsForTesting() {
  std::vector<std::string> kept(ArgumentList(), ArgumentList() + ArgumentCount());
  return ScopedRestore([kept = std::move(kept)] {
    StoreArguments(static_cast<int>(kept.size()), ArgvPointers(kept).data());
  });
}

// What starting the platform services installs that others see: the network client and the
// picture source (both absent in a test process until something starts them).
inline ScopedRestore UndoPlatformServicesForTesting() {
  return ScopedRestore([] {
    NetworkServices::Install(nullptr);
    SetPictureSource(nullptr);
  });
}

}  // namespace tarvel::test
