/*
 * Keeps one process-wide list pointer, which may be null, and forwards removals to it. The release
 * store pairs with the acquire load, so a reader of the pointer also sees the list's earlier
 * setup.
 */
#include "core/threads/command_handler_views.h"

#include <atomic>

namespace {
std::atomic<LCommandHandlerViewList*> g_list{nullptr};
}  // namespace

void LCommandHandlerViewList::Install(LCommandHandlerViewList* list) {
  g_list.store(list, std::memory_order_release);
}

LCommandHandlerViewList* LCommandHandlerViewList::Installed() {
  return g_list.load(std::memory_order_acquire);
}

bool UnregisterCommandHandlerView(const void* view) {
  LCommandHandlerViewList* list = LCommandHandlerViewList::Installed();
  if (view && list)
    list->Unregister(view);
  return true;
}
