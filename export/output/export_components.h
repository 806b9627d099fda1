#pragma once

#include <cstdint>

#include "export/settings/export_settings.h"

class LWaitInterface;

// Which downloadable codec components an export needs, and whether the program's own writers
// serve its settings. Components are ensured (installed on demand) through the caller's wait
// interface, which also tells whether the user cancelled. Any thread; the downloads run on the
// caller's.

// Need flags of CheckExportComponents.
inline constexpr uint32_t kNeedVideo = 1;   // the video is encoded
inline constexpr uint32_t kNeedSound = 2;   // the sound is encoded
inline constexpr uint32_t kNeedFfmpeg = 4;  // the FFmpeg component is required
inline constexpr uint32_t kNeedVideoOnly = kNeedVideo;
inline constexpr uint32_t kNeedVideoAndSound = kNeedVideo | kNeedSound | kNeedFfmpeg;

// The components the export paths use.
inline constexpr char kFfmpegComponentName[] = "ffmpeg24bx64";
inline constexpr char kX264ComponentName[] = "x264enc5";
inline constexpr char kAacComponentName[] = "aacenc4";
inline constexpr char kMp3ComponentName[] = "re3vo5x64";
inline constexpr char kAmrComponentName[] = "amrenc3x64";
inline constexpr char kAc3ComponentName[] = "ac3enc";

// Makes sure that the components the settings' container and codecs need are installed:
// kResultDone when they are (or the container is -1), kResultCancelled when the user cancelled,
// kResultFailed when the stream parameters cannot be filled or a component cannot be installed.
[[nodiscard]] int CheckExportComponents(LWaitInterface* progress,
                                        const ExportSettings& settings,
                                        uint32_t needFlags);

// True when the output file finds one of the program's own writers for the settings.
bool CanUseOwnWriters(const ExportSettings& settings);

// True when the own-writer path still needs the FFmpeg component for the settings' encoders.
bool NeedsFfmpegComponent(const ExportSettings& settings);

// Ensures the component `name` through `progress`; true when it is installed.
[[nodiscard]] bool EnsureExportComponent(LWaitInterface* progress, const char* name);
