#pragma once

#include <cstdint>

#include "platform/testing/scoped_restore.h"
#include "video/media/video_frame_index.h"

class LWaitInterface;

// Results of BuildVideoFrameIndex.
enum class FrameIndexResult : int { kDone = 0, kCancelled = 1, kFailed = 2 };

// Reads the whole video stream of `path` once, packet by packet without decoding, into `index`:
// one entry per video packet from the first key frame on, with times made continuous across
// clock jumps of formats that declare them, trailing entries for presentation times beyond the
// last decoding time, and the stream's true duration. `progress` (may be null) shows the path and
// the fraction read and is asked every 2,048 packets whether the user cancelled. The input is
// closed on every answer.
[[nodiscard]] FrameIndexResult BuildVideoFrameIndex(LWaitInterface* progress,
                                                    const char* path,
                                                    VideoFrameIndex* index);

// BuildVideoFrameIndex, keeping a copy of a successful result for `path` (the process keeps one,
// the last; a failed or cancelled build of the same path drops it). Any thread.
[[nodiscard]] FrameIndexResult BuildAndKeepVideoFrameIndex(LWaitInterface* progress,
                                                           const char* path,
                                                           VideoFrameIndex* index);

// The kept index of `path` when the file is unchanged since it was built (same file, size and
// modification time): copied into `index` with kDone, without reading the file. Otherwise
// BuildAndKeepVideoFrameIndex. Any thread.
[[nodiscard]] FrameIndexResult ReuseOrBuildVideoFrameIndex(LWaitInterface* progress,
                                                           const char* path,
                                                           VideoFrameIndex* index);

// Makes the index's first reservation `entries` instead of 100,000, until the returned restorer
// puts it back: a small input then costs no more than its own entries, and the growth is reached.
ScopedRestore SetFirstIndexCapacityForTesting(uint64_t entries);

// `path` cut to at most `size` - 1 bytes by replacing its middle with "...", never inside a UTF-8
// sequence.
void ShortenPathMiddle(const char* path, char* out, size_t size);
