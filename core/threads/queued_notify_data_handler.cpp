#include "core/threads/queued_notify_data_handler.h"

#include <cstring>

#include "core/text/containers.h"
#include "platform/check/check.h"
#include "platform/runloop/run_loop.h"

// The per-object link that queued messages hold on to; see LThreadQueuedNotifyImpl.
class LQueuedNotifyDataHandlerImpl : public LRefCounted {
 public:
  explicit LQueuedNotifyDataHandlerImpl(LQueuedNotifyDataHandler* owner) : interface(owner) {}
  LQueuedNotifyDataHandler* interface;  // main thread only
};

namespace {

// One queued message: the code, and a copy of the bytes or a free integer.
class LNotifyDataObject : public LRefCounted {
 public:
  LNotifyDataObject(int code, const void* bytes, uint64_t length)
      : code(code), lengthOrIntData(length) {
    if (bytes) {
      // A zero-length block still has an address; a refused one is delivered as null and no bytes.
      if (!data.Allocate(length))
        lengthOrIntData = 0;
      else if (length)
        memcpy(data.data, bytes, length);
    }
  }
  const int code;
  uint64_t lengthOrIntData;
  LArray<uint8_t> data;
};

}  // namespace

LQueuedNotifyDataHandler::LQueuedNotifyDataHandler()
    : impl(LCountedPtr<LQueuedNotifyDataHandlerImpl>::Adopt(
          new LQueuedNotifyDataHandlerImpl(this))) {}

LQueuedNotifyDataHandler::~LQueuedNotifyDataHandler() {
  DestroyNotify();
}

void LQueuedNotifyDataHandler::PostData(LQueuedNotifyDataHandler* const* handlerSlot,
                                        int code,
                                        const void* bytes,
                                        uint64_t length) {
  LQueuedNotifyDataHandler* handler = handlerSlot ? *handlerSlot : nullptr;
  if (!handler)
    return;
  LCountedPtr<LQueuedNotifyDataHandlerImpl> target;
  {
    std::lock_guard<std::mutex> hold(handler->implMutex_);
    target = handler->impl;
  }
  if (!target)
    return;
  LCountedPtr<LNotifyDataObject> message = MakeCounted<LNotifyDataObject>(code, bytes, length);
  runloop::Main().Post([target, message] {
    // Bytes are null exactly when none were posted; the count is then the free integer.
    if (LQueuedNotifyDataHandler* receiver = target->interface)
      receiver->OnNotifyData(message->code, message->data.data, message->lengthOrIntData);
  });
}

void LQueuedNotifyDataHandler::PostCode(LQueuedNotifyDataHandler* const* handlerSlot, int code) {
  PostData(handlerSlot, code, nullptr, 0);
}

void LQueuedNotifyDataHandler::DestroyNotify() {
  // Deliveries read the target on the main thread; only there can it be cleared without a race.
  TARVEL_CHECK(runloop::IsMainThread());
  LCountedPtr<LQueuedNotifyDataHandlerImpl> old;
  {
    std::lock_guard<std::mutex> hold(implMutex_);
    old.Swap(impl);
  }
  if (old)
    old->interface = nullptr;
}
