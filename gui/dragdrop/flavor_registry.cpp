/*
 * Maps pasteboard type names to numbers and back through one table, searched from the front under
 * one lock and seeded with the file URL entry.
 */
#include "gui/dragdrop/flavor_registry.h"

#include <mutex>
#include <vector>

#include "platform/appkit/pasteboard.h"

namespace {

struct Flavor {
  std::string name;
  uint32_t id;
};

std::mutex gMutex;
uint32_t gLastId = 0;

std::vector<Flavor>& Flavors() {
  static auto* const flavors =
      new std::vector<Flavor>{{appkit::kPasteboardTypeFileUrl, kFlavorFiles}};
  return *flavors;
}

}  // namespace

std::string FlavorNameForId(uint32_t id) {
  std::lock_guard<std::mutex> hold(gMutex);
  for (const Flavor& flavor : Flavors())
    if (flavor.id == id)
      return flavor.name;
  return std::string();
}

uint32_t FlavorIdForName(const std::string& name) {
  if (name.empty())
    return kFlavorNone;
  std::lock_guard<std::mutex> hold(gMutex);
  for (const Flavor& flavor : Flavors())
    if (flavor.name == name)
      return flavor.id;
  // Search and insert share one hold of the lock, so two threads bringing the same new name get
  // the same id.
  Flavors().push_back(Flavor{name, ++gLastId});
  return gLastId;
}
