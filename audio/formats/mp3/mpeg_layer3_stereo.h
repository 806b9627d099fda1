#pragma once

#include "audio/formats/mp3/mpeg_layer3_scalefactors.h"
#include "audio/formats/mp3/mpeg_layer3_side_info.h"
#include "audio/formats/mp3/mpeg_layer3_tables.h"

// Joint-stereo processing of one granule: mid/side and intensity stereo (with the MPEG-1 and the
// MPEG-2/2.5 intensity positions), on spectral values in band order. Stateless.
struct MpegLayer3StereoMode {
  bool midSide = false;
  bool intensity = false;
  bool mpeg1 = true;
};

// Turns the coded channels `left` and `right` (576 values each, zero from `lineCount` on) into left
// and right. `rightInfo` and `rightSf` are the right channel's side information and scalefactors,
// which carry the intensity positions; bands above the right channel's last non-zero value are
// intensity-coded unless their position is the illegal one.
void ProcessMpegLayer3Stereo(const MpegLayer3StereoMode& mode,
                             const MpegLayer3GranuleInfo& rightInfo,
                             const MpegLayer3Scalefactors& rightSf,
                             const MpegLayer3BandTable& bands,
                             int lineCount,
                             float* left,
                             float* right);
