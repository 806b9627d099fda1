/*
 * Takes the section by lowering a System V semaphore by one and gives it back by raising it.
 */
#include "core/threads/semaphore_guard.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cerrno>

void LSemaphoreGuard::Acquire() {
  if (semaphoreId < 0)
    return;
  sembuf take = {0, -1, SEM_UNDO};
  while (semop(semaphoreId, &take, 1) != 0 && (errno == EAGAIN || errno == EINTR)) {
  }
}

void LSemaphoreGuard::Release() {
  if (semaphoreId < 0)
    return;
  int value = semctl(semaphoreId, 0, GETVAL);
  if (value > 0 && semctl(semaphoreId, 0, GETPID) == getpid()) {
    semctl(semaphoreId, 0, IPC_RMID);
    semaphoreId = -1;
    return;
  }
  // The undo flag cancels the adjustment Acquire recorded, so process exit does not change the
  // value again.
  sembuf give = {0, 1, SEM_UNDO};
  if (semop(semaphoreId, &give, 1) != 0)
    semctl(semaphoreId, 0, IPC_RMID);
  semaphoreId = -1;
}
