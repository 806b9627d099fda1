#pragma once

#include <cstdint>

// The tool's commands and its options. Each command gets its positional arguments and the parsed
// options and returns the exit status: 0 on success, 2 on failure (with a message on standard
// error). One thread.

// Options that shape how a command delivers the sound; 0 means "as the source has it".
struct ToolOptions {
  int32_t rateHz = 0;            // --rate: conform to this sample rate
  int32_t channels = 0;          // --channels: conform to this channel count
  double speedPercent = 0;       // --speed: variable speed, 100 = normal; lengths in output frames
  const char* format = "float";  // --format: the sample format of the output
  bool force = false;            // --force: replace a read-only output
};

class LSoundSource;

// Opens `path` with OpenSoundFile, its messages on standard error; on failure reports why and
// leaves `*source` carrying the status.
[[nodiscard]] bool OpenInput(const char* path, LSoundSource* source);

// The formats that `decode --format` writes, for messages: "pcm8, pcm16, ...".
const char* OutputFormatNames();

// True when `name` is a format that `decode --format` writes.
bool IsOutputFormat(const char* name);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 2;

// `soundtool info FILE`: prints one "name: value" line each for the container and codec (when
// FFmpeg knows the file), rate, channels, frames, duration (h:mm:ss.mmm) and bit rate (when known).
[[nodiscard]] int RunInfo(const char* const* args, const ToolOptions& options);
// `soundtool decode IN OUT`: writes the sound as the engine delivers it, by default as 32-bit
// float WAV.
[[nodiscard]] int RunDecode(const char* const* args, const ToolOptions& options);
// `soundtool play FILE`: plays the sound on the default output device and returns once it ended.
[[nodiscard]] int RunPlay(const char* const* args, const ToolOptions& options);

// Writes "soundtool: " and the formatted message to standard error and returns kExitFailure.
[[gnu::format(printf, 1, 2)]] int Fail(const char* format, ...);
// Fail with "WHAT \"PATH\": REASON", the reason being the system's text for `systemError` (left
// out when it is 0).
int FailWithReason(const char* what, const char* path, int systemError);
