#pragma once

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define TARVEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEL_LEAK_CHECKED 1
#endif
#endif

#ifdef TARVEL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace tarvel::test {

// fontconfig keeps its configuration for the life of the process and links the values inside its
// patterns by offsets, which the leak checker cannot follow: at exit it finds blocks of that
// configuration unreferenced. Matching them against the suppression (tests/lsan.supp) has the
// sanitizer symbolize their stacks, about half the run time of a short test that draws text. So a
// process that has fontconfig loaded loads its configuration before it draws, after its HOME is
// set (where the drawing libraries would load it themselves), with the leak checker ignoring those
// blocks; a clean run then leaves nothing to match. The suppression stays for the caches that the
// library fills later. Real leaks of our own code are reported as before.
inline void LoadFontConfigurationUnchecked() {
  void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!fontconfig)
    return;
  if (auto init = reinterpret_cast<int (*)()>(dlsym(fontconfig, "FcInit"))) {
#ifdef TARVEL_LEAK_CHECKED
    __lsan::ScopedDisabler unchecked;
#endif
    init();
  }
  dlclose(fontconfig);
}

}  // namespace tarvel::test
