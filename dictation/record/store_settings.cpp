/*
 * Builds the shared settings on first use; a returned folder points into them, so later changes
 * show through it.
 */
#include "dictation/record/store_settings.h"

StoreSettings& StoreSettings::Instance() {
  static StoreSettings settings;
  return settings;
}

const char* StoreFolderForMode(int mode) {
  StoreSettings& settings = StoreSettings::Instance();
  if (mode == kCurrentFolderMode)
    return settings.currentFolder;
  if (mode == kOldFolderMode)
    return settings.oldFolder;
  return nullptr;
}
