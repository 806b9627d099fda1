#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

// One posted notification: its name and the object it is about (a window, view or the
// application, compared by address).
struct Notification {
  std::string name;
  const void* object = nullptr;
};

using ObserverId = uint64_t;
using NotificationHandler = std::function<void(const Notification&)>;

// The process's notification centre: observers register for a name (or every name) and an object
// (or every object) and are called synchronously, in the order they registered, when a matching
// notification is posted. An observer removed while a notification is being delivered is not
// called any more. Main thread only.
class NotificationCenter {
 public:
  static NotificationCenter& Default();

  // An empty name matches every name; a null object matches every object.
  ObserverId AddObserver(const std::string& name, const void* object, NotificationHandler handler);
  void RemoveObserver(ObserverId id);
  void Post(const std::string& name, const void* object);

 private:
  struct Observer {
    ObserverId id;
    std::string name;
    const void* object;
    std::shared_ptr<NotificationHandler> handler;
  };
  std::vector<Observer> observers_;
  ObserverId nextId_ = 1;
};

}  // namespace appkit
