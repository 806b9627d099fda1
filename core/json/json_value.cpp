/*
 * Manages what a JSON value owns: its text, its list of members and its array of elements. Moving
 * hands all of it over, and both the destructor and assignment go through Reset, which frees a
 * nested tree by destroying the elements and members in turn.
 */
#include "core/json/json_value.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/memory/memory.h"

namespace {

constexpr uint64_t kFirstElementCapacity = 4;

// A new array of `count` fresh values under the allocation guard, or null.
JsonValue* NewValues(uint64_t count) {
  // The division comes first so that the product in the second test can't wrap around.
  if (count > UINT64_MAX / sizeof(JsonValue) || !IsAllocationAllowed(count * sizeof(JsonValue)))
    return nullptr;
  return new (std::nothrow) JsonValue[count];
}

}  // namespace

JsonValue::JsonValue(JsonValue&& other) noexcept {
  *this = std::move(other);
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  // Without this, Reset would wipe the value before it could be moved.
  if (this == &other)
    return *this;
  Reset();
  type = std::exchange(other.type, kTypeObject);
  numberKind = std::exchange(other.numberKind, 0);
  number = other.number;
  other.number.integer = 0;
  text = std::move(other.text);
  members.head = std::exchange(other.members.head, nullptr);
  elements = std::exchange(other.elements, nullptr);
  elementCount = std::exchange(other.elementCount, 0);
  elementCapacity = std::exchange(other.elementCapacity, 0);
  return *this;
}

JsonValue::~JsonValue() {
  Reset();
}

void JsonValue::Reset() {
  delete[] elements;
  elements = nullptr;
  elementCount = 0;
  elementCapacity = 0;
  DestroyMemberList();
  text.Release();
  type = kTypeObject;
  numberKind = 0;
  number.integer = 0;
}

void JsonValue::DestroyMemberList() {
  members.Clear();
}

// Capacity goes 0, 4, 8, 16 and so on. `from` must not be one of this value's own elements, since
// growing moves them and frees the old array before `from` is read. Growing also ends the life of
// pointers returned earlier.
JsonValue* JsonValue::AppendElement(JsonValue&& from) {
  if (elementCount == elementCapacity) {
    const uint64_t capacity = elementCapacity ? elementCapacity * 2 : kFirstElementCapacity;
    JsonValue* grown = NewValues(capacity);
    if (!grown)
      return nullptr;
    for (uint64_t i = 0; i < elementCount; ++i)
      grown[i] = std::move(elements[i]);
    delete[] elements;
    elements = grown;
    elementCapacity = capacity;
  }
  JsonValue* last = &elements[elementCount++];
  *last = std::move(from);
  return last;
}

LPtr<JsonValue> JsonValue::TakeElement(int64_t index) {
  if (index < 0 || uint64_t(index) >= elementCount)
    return LPtr<JsonValue>();
  LPtr<JsonValue> taken(new JsonValue(std::move(elements[index])));
  // Closes the gap in order, at a cost that grows with the number of elements behind it. The last
  // slot is left a fresh empty value, ready for the next append.
  for (uint64_t i = uint64_t(index); i + 1 < elementCount; ++i)
    elements[i] = std::move(elements[i + 1]);
  --elementCount;
  return taken;
}

JsonMember* JsonValue::FindMember(const char* name) const {
  for (JsonMember* member = members.head; member; member = member->next) {
    if (strcmp(member->name, name) == 0)
      return member;
  }
  return nullptr;
}
