/*
 * Holds an id as bounded text, with "0" for none, and converts priorities through two tables read
 * by one shared index, so their rows must stay in step.
 */
#include "core/text/server_id.h"

#include <cstring>

#include "core/text/short_string.h"

namespace {

constexpr const char* kPriorityNames[] = {"Low", "Normal", "High"};
constexpr int kLocalPriorities[] = {20, 50, 100};
constexpr int kPriorityCount = 3;

}  // namespace

void ServerId::Clear() {
  CopyBounded(text_, "0", sizeof text_);
}

void ServerId::Assign(const char* text) {
  if (!text || !text[0]) {
    Clear();
    return;
  }
  CopyBounded(text_, text, sizeof text_);
}

bool ServerId::IsValid() const {
  // Length alone decides: "0" fails, and a 19-character text passes because Assign has already cut
  // it to 16.
  return strlen(text_) == kLength;
}

int ServerPriority::Parse(const char* name) {
  for (int i = 0; i < kPriorityCount; ++i) {
    if (name && strcmp(name, kPriorityNames[i]) == 0)
      return i;
  }
  return -1;
}

const char* ServerPriority::Name(int priority) {
  return priority >= 0 && priority < kPriorityCount ? kPriorityNames[priority] : "";
}

int ServerPriority::ToLocal(int priority) {
  return priority >= 0 && priority < kPriorityCount ? kLocalPriorities[priority] : -1;
}
