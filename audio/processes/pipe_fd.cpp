/*
 * Frames messages over the pipes of a decoder tool and builds the command lines that start the two
 * decoders. After a failed read the pipes are closed, because the position of the next message is
 * no longer known.
 */
#include "audio/processes/pipe_fd.h"

#include <poll.h>

#include <cstdio>

#include "audio/processes/codec_pipe.h"

bool PipeFd::WriteFramed(const uint8_t* data, size_t size) {
  if (size == 0)
    return true;
  // A larger size cannot be expressed in the four prefix bytes.
  if (size > UINT32_MAX)
    return false;
  // High byte first: 300 bytes gives 0, 0, 1, 44.
  uint8_t prefix[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                       static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
  return CodecPipe::WriteAll(writeFd_, prefix, sizeof prefix) &&
         CodecPipe::WriteAll(writeFd_, data, size);
}

size_t PipeFd::ReadFramed(uint8_t* out, size_t capacity) {
  uint8_t prefix[4];
  if (ReadFully(prefix, sizeof prefix) != sizeof prefix) {
    ClosePipes();
    return 0;
  }
  size_t length = static_cast<size_t>(prefix[0]) << 24 | static_cast<size_t>(prefix[1]) << 16 |
                  static_cast<size_t>(prefix[2]) << 8 | prefix[3];
  if (length > capacity || ReadFully(out, length) != length) {
    ClosePipes();
    return 0;
  }
  return length;
}

bool AacDecoderProcess::Start(int sampleRate, int lengthValue) {
  char rate[16], length[16];
  snprintf(rate, sizeof rate, "%d", sampleRate);
  snprintf(length, sizeof length, "%d", lengthValue);
  LCommandArgs arguments;
  for (const char* argument : {"-s", static_cast<const char*>(rate), "-l",
                               static_cast<const char*>(length), "-d", "-w", "-"})
    arguments.Add(argument);
  if (!StartTool(kToolName, arguments))
    return false;
  // The zero timeout only looks and does not wait. Output at this point, or a hang-up because the
  // tool has exited, makes poll return nonzero, and the start counts as failed.
  pollfd output{readFd_, POLLIN, 0};
  if (poll(&output, 1, 0) == 0)
    return true;
  ClosePipes();
  return false;
}

bool Ac3DecoderProcess::Start() {
  LCommandArgs arguments;
  arguments.Add("-o");
  arguments.Add("raw");
  return StartTool(kToolName, arguments);
}
