/*
 * Turns the container id of the export settings into a file extension with one switch. An unknown
 * id is not an error but gets the AVI extension, so callers have no failure to handle. The results
 * are string literals and must not be freed.
 */
#include "video/convert/container_extension.h"

#include <cstdint>

namespace {

// No container at all, and animated PNG: ids the settings constants do not name.
constexpr uint32_t kContainerNone = 0xffffffff;
constexpr uint32_t kContainerAnimatedPng = 22;

}  // namespace

const char* GetContainerExtension(const ExportSettings& settings) {
  switch (settings.containerId) {
    case kContainerNone:
      return "";
    case kContainerAsf:
      // Only variant 1 is ".asf"; every other value, 2 included, gives ".wmv".
      return settings.asfVariant == 1 ? ".asf" : ".wmv";
    case kContainerMpegProgram:
      return ".mpg";
    case kContainerMobile:
      return ".3gp";
    case kContainerMp4:
      return ".mp4";
    case kContainerMov:
      return ".mov";
    case kContainerFlv:
      return ".flv";
    case kContainerGeneral9:
      return ".swf";
    case kContainerGeneral10:
      return ".rm";
    case kContainerAnimatedGif:
      return ".gif";
    case kContainerDv:
      return ".dv";
    case kContainerBluray:
      return ".m2ts";
    case kContainerMatroska:
      return ".mkv";
    case kContainerOgg:
      return ".ogv";
    case kContainerWebm:
      return ".webm";
    case kContainerIpod:
      return ".m4v";
    case kContainerDivxAvi:
      return ".divx";
    case kContainerXvidAvi:
      return ".xvid";
    case kContainerAmv:
      return ".amv";
    case kContainerAnimatedPng:
      return ".apng";
    // The plain AVI ids have no case of their own and end here too.
    default:
      return ".avi";
  }
}
