#pragma once

#include <cstdint>

#include "audio/open/open_sound_file_temp_folder.h"
#include "audio/stream/sound_source.h"
#include "audio/stream/sound_source_base.h"
#include "core/text/containers.h"
#include "core/text/node_lists.h"
#include "core/text/short_string.h"

class LWaitInterface;

// The audio channels of a DCT container as one source. Each channel (a WAV file in memory) is
// written to a file of a private temporary folder (0700, files 0600) and read by the WAV reader.
// One channel plays as it is; several play as one channel each, interleaved in channel order at
// the highest channel rate (nothing is resampled). Position and length are the first channel's;
// a seek goes to every channel. The status is not usable when there are 0 or more than 32
// channels, a file cannot be written or a channel cannot be read. The folder goes with the
// stream. Owned through LSoundSource handles; read by one thread at a time.
class DctChannelStream : public LSoundSourceBase {
 public:
  DctChannelStream(LWaitInterface* reporter, const BlockList& channels);
  ~DctChannelStream() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;

 private:
  struct Channel {
    LShortString path;
    LSoundSource source;
  };

  bool AddChannel(LWaitInterface* reporter, const BlockListNode& data);

  OpenTempFolder folder_;  // destroyed after the channels that read its files
  LVector<Channel> inputs_;
  LArray<float> scratch_;
};

// out = a new DctChannelStream over `channels`, with progress through `reporter` (may be null).
void CreateDctSoundSource(LSoundSource& out, LWaitInterface* reporter, const BlockList& channels);
