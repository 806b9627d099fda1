// The icon theme's files over arbitrary text: the input is the index.theme of a theme (which
// inherits as it says, so also from itself) and the desktop's settings.ini; icons are looked up
// by name at several sizes.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/icontheme/icon_theme.h"
#include "tests/fuzz/fuzz_temp_folder.h"

namespace {

// Base folder "icons" with the theme "fuzz", one icon in it and one loose; the settings folder
// that $XDG_CONFIG_HOME names.
struct Folders {
  std::string base = FuzzTempFolder() + "/icons";
  std::string theme = base + "/fuzz";
  std::string config = FuzzTempFolder() + "/config";

  Folders() {
    for (const std::string& folder :
         {base, theme, theme + "/16x16", theme + "/16x16/actions", theme + "/scalable",
          theme + "/scalable/actions", config, config + "/gtk-3.0"})
      if (mkdir(folder.c_str(), 0700) != 0)
        abort();
    const uint8_t none[] = {0};
    WriteFuzzFile("icons/fuzz/16x16/actions/edit-copy.png", none, 0);
    WriteFuzzFile("icons/fuzz/scalable/actions/edit-paste-symbolic.svg", none, 0);
    WriteFuzzFile("icons/loose.png", none, 0);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folders folders;
  WriteFuzzFile("icons/fuzz/index.theme", data, size);
  WriteFuzzFile("config/gtk-3.0/settings.ini", data, size);
  (void)icontheme::UserThemeName();
  icontheme::IconTheme theme({"fuzz"}, {folders.base}, {folders.base});
  for (int iconSize : {16, 22, 48})
    for (const char* name : {"edit-copy", "edit-paste", "loose", "missing"})
      (void)theme.FindIconFile(name, iconSize);
  return 0;
}
