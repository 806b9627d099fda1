#pragma once

#include <cstdint>
#include <utility>

#include "core/memory/guarded_new.h"
#include "platform/check/check.h"

// Every allocation here passes the allocation guard (core/memory/guarded_new.h); a refused or
// failed one leaves the container as it was and is reported (null, false), never an abort.

// An owned array; the owner keeps the element count elsewhere. `data` is null when an allocation
// was refused.
template <typename T>
class LArray {
 public:
  T* data = nullptr;

  LArray() = default;
  explicit LArray(uint64_t count) : data(GuardedNewArray<T>(count)) {}
  LArray(const LArray&) = delete;
  LArray& operator=(const LArray&) = delete;
  LArray(LArray&& other) noexcept : data(std::exchange(other.data, nullptr)) {}
  LArray& operator=(LArray&& other) noexcept {
    Reset();
    data = std::exchange(other.data, nullptr);
    return *this;
  }
  ~LArray() { delete[] data; }

  // Replaces the array with `count` value-initialised elements; false (and no array) when the
  // allocation was refused.
  [[nodiscard]] bool Allocate(uint64_t count) {
    Reset();
    data = GuardedNewArray<T>(count);
    return data != nullptr;
  }
  // Allocate for a buffer that is written before it is read: the elements are default-initialised
  // (left as they are for plain types).
  [[nodiscard]] bool AllocateForOverwrite(uint64_t count) {
    Reset();
    data = GuardedNewArrayForOverwrite<T>(count);
    return data != nullptr;
  }
  void Reset() {
    delete[] data;
    data = nullptr;
  }
  T& operator[](uint64_t i) const { return data[i]; }
};

// A growable owned array of values.
template <typename T>
class LVector {
 public:
  T* data = nullptr;
  uint64_t count = 0;
  uint64_t capacity = 0;

  LVector() = default;
  LVector(const LVector&) = delete;
  LVector& operator=(const LVector&) = delete;
  LVector(LVector&& other) noexcept
      : data(std::exchange(other.data, nullptr)),
        count(std::exchange(other.count, 0)),
        capacity(std::exchange(other.capacity, 0)) {}
  LVector& operator=(LVector&& other) noexcept {
    if (this != &other) {
      delete[] data;
      data = std::exchange(other.data, nullptr);
      count = std::exchange(other.count, 0);
      capacity = std::exchange(other.capacity, 0);
    }
    return *this;
  }
  ~LVector() { delete[] data; }

  // Grows to room for at least n elements; false (the vector unchanged) when refused.
  [[nodiscard]] bool Reserve(uint64_t n) {
    if (n <= capacity)
      return true;
    T* grown = GuardedNewArray<T>(n);
    if (!grown)
      return false;
    for (uint64_t i = 0; i < count; ++i)
      grown[i] = std::move(data[i]);
    delete[] data;
    data = grown;
    capacity = n;
    return true;
  }
  // Appends `value`, doubling the room when full; false (the vector unchanged) when refused.
  [[nodiscard]] bool Add(T value) {
    if (count == capacity && !Reserve(capacity ? capacity * 2 : 8))
      return false;
    data[count++] = std::move(value);
    return true;
  }
  void RemoveAt(uint64_t i) {
    for (; i + 1 < count; ++i)
      data[i] = std::move(data[i + 1]);
    data[--count] = T();
  }
  void Clear() {
    for (uint64_t i = 0; i < count; ++i)
      data[i] = T();
    count = 0;
  }
  T& operator[](uint64_t i) const {
    TARVEL_CHECK(i < count);
    return data[i];
  }
  T* begin() const { return data; }
  T* end() const { return data + count; }
  bool IsEmpty() const { return count == 0; }
};

// An intrusive singly linked list that is only its head. Each node type carries its own `next`
// pointer; the list owns its nodes and frees them with the node's destructor, which releases what
// the node owns.
template <typename Node>
class LList {
 public:
  Node* head = nullptr;

  LList() = default;
  LList(const LList&) = delete;
  LList& operator=(const LList&) = delete;
  ~LList() { Clear(); }

  void PushFront(Node* node) {
    node->next = head;
    head = node;
  }
  // Appends at the tail (walking the list: for the short lists that keep their order this way).
  void PushBack(Node* node) {
    Node** tail = &head;
    while (*tail)
      tail = &(*tail)->next;
    node->next = nullptr;
    *tail = node;
  }
  // Frees every node: take the head, make its next the new head, free it, until none is left.
  void Clear() {
    while (Node* node = head) {
      head = node->next;
      delete node;
    }
  }
  bool IsEmpty() const { return head == nullptr; }
};
