#pragma once

#include <cstdint>
#include <ctime>

class ScopedRestore;

// What the main window's folder set-up and age rule ask the system, replaceable in tests: the
// free bytes of the volume that holds a path (core's GetFreeDiskSpace) and the wall clock.
ScopedRestore SetFreeDiskSpaceForTesting(uint64_t (*freeBytes)(const char* path));
// The free bytes of the volume that holds `path`, through the replaceable function.
uint64_t FreeDiskSpaceBytes(const char* path);
ScopedRestore SetWallClockForTesting(time_t (*now)());

// Names the folder set-up uses.
inline constexpr char kDataFolderCurrentName[] = "Current";
inline constexpr char kDataFolderDoneName[] = "Done";
inline constexpr char kDataFolderStatusName[] = "Status";
inline constexpr char kWordTemplateName[] = "Template.doc";
// The word template inside the resources folder.
inline constexpr char kWordTemplateResource[] = "install/status/Template.doc";
