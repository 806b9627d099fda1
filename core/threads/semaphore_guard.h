#pragma once

// Keeps one process at a time in a critical section through a System V semaphore set of one
// semaphore whose value is 1 when free. Whoever creates the set hands its id to the guard; the
// undo flag gives the semaphore back when a holder dies. One guard per process and critical
// section; the holding thread releases it.
class LSemaphoreGuard {
 public:
  int semaphoreId = -1;  // -1 when none, or after Release

  LSemaphoreGuard() = default;
  explicit LSemaphoreGuard(int id) : semaphoreId(id) {}

  // Waits until the section is free and takes it; nothing when there is no semaphore.
  void Acquire();
  // Gives the section back and forgets the id. When the semaphore is free already and this
  // process was the last to operate on it, the set is removed instead; it is also removed when
  // it cannot be given back.
  void Release();
};
