/*
 * Keeps observers in the order they registered and calls the matching ones directly from Post.
 * Post first gathers ids and then looks each one up again, so handlers may add or remove observers
 * during delivery.
 */
#include "platform/appkit/notification_center.h"

#include <algorithm>
#include <memory>

#include "platform/appkit/main_thread.h"

namespace appkit {

NotificationCenter& NotificationCenter::Default() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static NotificationCenter* const center = new NotificationCenter();
  return *center;
}

ObserverId NotificationCenter::AddObserver(const std::string& name,
                                           const void* object,
                                           NotificationHandler handler) {
  APPKIT_CHECK_MAIN_THREAD();
  ObserverId id = nextId_++;
  observers_.push_back(
      Observer{id, name, object, std::make_shared<NotificationHandler>(std::move(handler))});
  return id;
}

void NotificationCenter::RemoveObserver(ObserverId id) {
  APPKIT_CHECK_MAIN_THREAD();
  std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::Post(const std::string& name, const void* object) {
  APPKIT_CHECK_MAIN_THREAD();
  Notification notification{name, object};
  // An observer added by a handler is not in this list and first hears the next post.
  std::vector<ObserverId> matching;
  for (const Observer& o : observers_)
    if ((o.name.empty() || o.name == name) && (!o.object || o.object == object))
      matching.push_back(o.id);
  for (ObserverId id : matching) {
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [id](const Observer& o) { return o.id == id; });
    if (it == observers_.end())
      continue;  // removed by an earlier observer of this notification
    // This reference keeps the function alive if the handler removes its own observer.
    std::shared_ptr<NotificationHandler> handler = it->handler;
    (*handler)(notification);
  }
}

}  // namespace appkit
