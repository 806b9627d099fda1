/*
 * Holds the dB edit's key and one program-wide factory pointer, null until a factory is installed.
 */
#include "gui/control_stubs/db_edit.h"

namespace {
LDBEditControl::Factory g_factory = nullptr;
}  // namespace

const LAssociationKey kDBEditKey{"dB edit"};

void LDBEditControl::InstallFactory(Factory factory) {
  g_factory = factory;
}

LDBEditControl::Factory LDBEditControl::InstalledFactory() {
  return g_factory;
}
