/*
 * Turns a window's state into five name and text pairs, writes them to the user's settings, and
 * ties a unique identifier record to the native window. Both save functions and the installed
 * store go through WritePlacement and differ only in whether the status strip counts. The store
 * lets code that knows just the LWindowPlacementStore interface reach these functions, and
 * UniqueIdOf reads back the record which that store attached.
 */
#include "gui/placement/window_placement.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/settings/settings_registry.h"
#include "gui/binding/association_keys.h"
#include "gui/binding/view_binding.h"
#include "gui/keys/key_handler.h"
#include "gui/placement/screen_queries.h"
#include "gui/views/view_base.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/system/process_unique_string.h"

namespace {

// The record is attached and looked up through this object's address, so both sides must use this
// one key.
const LAssociationKey kUniqueIdKey{"unique id"};

constexpr char kUniqueIdFormat[] = "com.Orvanto.tarvel.%s_%s";

void WritePlacement(const LMacWindow& window, const char* section, bool withoutStatusStrip) {
  for (const LPlacementValue& value : PlacementValues(window, withoutStatusStrip))
    SettingsRegistry::SetUserString(section, value.name, value.text.c_str());
}

class PlacementStore : public LWindowPlacementStore {
 public:
  void SavePlacement(LMacWindow& window, const char* section) override {
    WritePlacement(window, section, false);
  }
  void MakeUniqueId(LMacWindow& window, const char* name) override {
    if (!window.window)
      return;
    // The call below needs its leading :: because the member of the same name would hide the free
    // function.
    auto record = std::make_shared<LUniqueIdRecord>();
    ::MakeUniqueId(*record, name);
    window.window->SetAssociatedObject(&kUniqueIdKey, record);
  }
};

}  // namespace

std::array<LPlacementValue, 5> PlacementValues(const LMacWindow& window, bool withoutStatusStrip) {
  APPKIT_CHECK_MAIN_THREAD();
  // A page without a native window is saved as not maximized.
  const bool maximized = window.window &&
                         (window.window->StyleMask() & appkit::kWindowStyleResizable) &&
                         window.window->IsZoomed();
  int x = 0, y = 0, width = 0, height = 0;
  GetWindowPosition(window, &x, &y);
  GetWindowPixelSize(window, &width, &height);
  // The strip's height is in points and the height in pixels, so it is scaled first: 20 points at
  // scale 2 take off 40 pixels.
  if (withoutStatusStrip && FindSubviewWithTag(window.GetView(), kStatusStripControlId))
    height -= static_cast<int>(kStatusStripHeightPoints * window.BackingScale());
  auto decimal = [](int v) {
    // The longest 32-bit value, -2147483648, needs 11 characters and a terminator, so 16 are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return std::string(text);
  };
  return {LPlacementValue{"Maximized", maximized ? "1" : "0"}, LPlacementValue{"X", decimal(x)},
          LPlacementValue{"Y", decimal(y)}, LPlacementValue{"Width", decimal(width)},
          LPlacementValue{"Height", decimal(height)}};
}

void SavePlacement(const LMacWindow& window, const char* section) {
  WritePlacement(window, section, false);
}

void SaveMainPlacement(const LMacWindow& window, const char* section) {
  WritePlacement(window, section, true);
}

void MakeUniqueId(LUniqueIdRecord& record, const char* name) {
  record.name = name ? name : "";
  // snprintf cuts the identifier to 259 characters plus the terminator; record.name keeps the full
  // name.
  std::snprintf(record.uniqueId, sizeof record.uniqueId, kUniqueIdFormat, record.name.c_str(),
                sys::ProcessUniqueString());
}

// The returned pointer does not keep the record alive, so don't hold it beyond the window's
// association.
const LUniqueIdRecord* UniqueIdOf(const LMacWindow& window) {
  if (!window.window)
    return nullptr;
  return window.window->AssociatedObjectAs<LUniqueIdRecord>(&kUniqueIdKey).get();
}

void InstallPlacementStore() {
  // Install gets only the address, so the store is static and outlives this call.
  static PlacementStore store;
  LWindowPlacementStore::Install(&store);
}

LWindow* GetFromView(appkit::View* view) {
  // The cast is unchecked: the view must be bound to an LWindow, not to another kind of
  // LMacWindow.
  return static_cast<LWindow*>(WindowOfView(view));
}

void SetKeyHandler(LKeyHandler* handler, LWindow* window) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!handler || !window)
    return;
  handler->SetWindow(window);
  handler->Attach(ViewBaseOf(window->GetView()));
}
