#pragma once

#include "export/settings/export_settings.h"

// The extension (dot included) of an output file in `settings`' container: ".gif" for animated
// GIF, ".asf" or ".wmv" for ASF by its variant, ".avi" for the AVI forms and any container without
// one of its own, "" for no container (-1).
const char* GetContainerExtension(const ExportSettings& settings);
