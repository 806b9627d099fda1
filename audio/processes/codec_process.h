#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/process/command_args.h"

// One running codec tool: a child process that reads raw input on its standard input and writes
// its output on its standard output. The tool is a component (found with GetComponentPath) and is
// started with an argument vector, never through a shell. Both descriptors are close-on-exec and
// blocking. Owned by one thread; the destructor closes the pipes and reaps the tool. Close and
// ClosePipes may overlap, so that one thread can end the input while another reads the output.
class CodecProcess {
 public:
  CodecProcess() = default;
  CodecProcess(const CodecProcess&) = delete;
  CodecProcess& operator=(const CodecProcess&) = delete;
  virtual ~CodecProcess();

  // Ends the tool's input: closes the write descriptor (when open) and waits for the tool to end.
  // The output stays readable until drained.
  void Close();
  // True when a descriptor is closed or the tool's output has no bytes pending. Any thread: it
  // asks under the lock that Close and ClosePipes hold.
  bool IsOutputDrained() const;
  // Closes both descriptors (when either is open) and reaps the tool.
  void ClosePipes();
  bool IsRunning() const {
    std::lock_guard<std::mutex> lock(closeMutex_);
    return readFd_ >= 0 && writeFd_ >= 0;
  }

 protected:
  // Starts the component `toolName` with `arguments` after its path (argv[0] is the path). False
  // when the tool is not installed or cannot be started. An earlier tool is closed first.
  [[nodiscard]] bool StartTool(const char* toolName, const LCommandArgs& arguments);
  // The bytes pending on the read descriptor (FIONREAD); 0 when closed or on error.
  size_t BytesAvailable() const;
  // Reads until `size` bytes came, the output ends or a read fails; the count read.
  size_t ReadFully(void* out, size_t size);

  int readFd_ = -1;
  int writeFd_ = -1;
  pid_t pid_ = -1;

 private:
  mutable std::mutex closeMutex_;
};
