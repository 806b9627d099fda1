#pragma once

// Outcome of an image operation: done, stopped through the progress object, or failed (an invalid
// buffer, a format the operation does not handle, memory that could not be had).
enum class ImageResult : int {
  kDone = 0,
  kCancelled = 1,
  kFailed = 2,
};
