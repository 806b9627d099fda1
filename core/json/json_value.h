#pragma once

#include <cstdint>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/pointers.h"

struct JsonMember;

// A typed JSON value as the value parser builds it. A value can hold members and elements at the
// same time; the parser files a value under a member when it has a key and as an element
// otherwise. A new value is an empty object. A value owns its text, members and elements. One
// thread at a time.
struct JsonValue {
  static constexpr uint32_t kTypeNull = 1;
  static constexpr uint32_t kTypeNumber = 2;
  static constexpr uint32_t kTypeString = 3;
  static constexpr uint32_t kTypeBool = 4;
  static constexpr uint32_t kTypeArray = 5;
  static constexpr uint32_t kTypeObject = 6;
  static constexpr uint32_t kNumberFloat = 1;
  static constexpr uint32_t kNumberInteger = 2;

  uint32_t type = kTypeObject;
  uint32_t numberKind = 0;  // for kTypeNumber
  union {
    int64_t integer;  // kNumberInteger
    double real;      // kNumberFloat
    uint8_t boolean;  // kTypeBool: 1 true, 0 false
  } number = {0};
  LLongString text;               // kTypeString: the decoded text
  LList<JsonMember> members;      // in the order of first appearance
  JsonValue* elements = nullptr;  // elementCapacity values, the first elementCount in use
  uint64_t elementCount = 0;
  uint64_t elementCapacity = 0;

  JsonValue() = default;
  JsonValue(const JsonValue&) = delete;
  JsonValue& operator=(const JsonValue&) = delete;
  // Moving takes everything over and leaves `other` a fresh empty object.
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  // Moves `from` into a new last element and returns it; null (nothing changed) when the grown
  // array could not be allocated. The array grows geometrically.
  JsonValue* AppendElement(JsonValue&& from);
  // Removes element `index` and returns it as a new value; null when the index is out of range.
  LPtr<JsonValue> TakeElement(int64_t index);
  // The member named `name`, or null.
  JsonMember* FindMember(const char* name) const;
  // Frees the members.
  void DestroyMemberList();
  // Makes this a fresh empty object again.
  void Reset();
};

// One named member of an object; its list owns it.
struct JsonMember {
  JsonValue value;
  JsonMember* next = nullptr;
  char name[260] = {};
};
