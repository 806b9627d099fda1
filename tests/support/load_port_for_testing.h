#pragma once

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "core/threads/queued_notify_data_handler.h"
#include "platform/runloop/run_loop.h"

namespace tarvel::test {

// A main-window port for the dictation store's tests: records every message as its id and its
// payload bytes, delivered by the main run loop.
class LoadPortForTesting : public LQueuedNotifyDataHandler {
 public:
  struct Message {
    int id;
    std::string bytes;
  };

  ~LoadPortForTesting() { DestroyNotify(); }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    messages.push_back(
        {code, bytes ? std::string(static_cast<const char*>(bytes), length) : std::string()});
  }

  // Delivers what was posted so far.
  void Deliver() { runloop::Main().RunUntilIdle(); }
  // Runs the main loop until a message `id` arrived.
  void WaitFor(int id) { (void)WaitFor(id, INT_MAX); }
  // The same for at most `limitMs` of real time; false when no such message came.
  [[nodiscard]] bool WaitFor(int id, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      for (const Message& message : messages) {
        if (message.id == id)
          return true;
      }
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      runloop::Main().RunFor(1000, true);
    }
  }
  // The ids, with the payload (cut at its first zero) after a colon when there is one: "19:path".
  std::vector<std::string> Summary() const {
    std::vector<std::string> out;
    for (const Message& message : messages) {
      std::string text = std::to_string(message.id);
      if (!message.bytes.empty())
        text += ":" + std::string(message.bytes.c_str());
      out.push_back(text);
    }
    return out;
  }

  std::vector<Message> messages;
};

}  // namespace tarvel::test
