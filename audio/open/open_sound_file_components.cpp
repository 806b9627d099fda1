#include "audio/open/open_sound_file_components.h"

#include <unistd.h>

#include <cstring>

#include "core/components/component_install.h"
#include "core/components/components.h"
#include "core/files/path.h"
#include "core/text/short_string.h"

namespace {

// A decoder plug-in and the Debian tool that takes its command line unchanged.
struct PluginTool {
  const char* pluginName;
  const char* toolPath;
};

constexpr PluginTool kPluginTools[] = {
    {"oggdec3x64", "/usr/bin/oggdec"},  // -o OUT IN
    {"aacdec2", "/usr/bin/faad"},       // -d -o OUT IN
    {"speexdec", "/usr/bin/speexdec"},  // IN OUT
    {"mpcdec3x64", "/usr/bin/mpcdec"},  // IN OUT
    {"wmadec2x64", "/usr/bin/ffmpeg"},  // -i IN -vn -f wav OUT
};

class SystemComponents final : public DecoderComponents {
 public:
  bool GetComponentPath(const char* name, char (&pathOut)[kPathSize]) override {
    return FindPluginStandIn(name, pathOut) || ::GetComponentPath(name, pathOut);
  }
  bool EnsureComponentInstalled(LWaitInterface* wait,
                                const char* name,
                                char (&pathOut)[kPathSize]) override {
    // The leading :: picks the core function; without it the method would call itself without end.
    return FindPluginStandIn(name, pathOut) || ::EnsureComponentInstalled(wait, name, pathOut);
  }
  bool RunInstallOnDemand(const char* name,
                          char (&pathOut)[kPathSize],
                          LWindow* parentWindow) override {
    return FindPluginStandIn(name, pathOut) || ::RunInstallOnDemand(name, pathOut, parentWindow);
  }
};

}  // namespace

// A listed tool that is not executable here gives the same result as an unknown or null name:
// false and an empty path, which sends the callers above on to the core service.
bool FindPluginStandIn(const char* name, char (&pathOut)[kPathSize]) {
  pathOut[0] = 0;
  for (const PluginTool& tool : kPluginTools) {
    if (name && strcmp(tool.pluginName, name) == 0 && access(tool.toolPath, X_OK) == 0) {
      CopyBounded(pathOut, tool.toolPath, kPathSize);
      return true;
    }
  }
  return false;
}

DecoderComponents& SystemDecoderComponents() {
  static SystemComponents components;
  return components;
}
