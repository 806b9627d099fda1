/*
 * Picks the player for a record from its media type and leaves the window itself to the owner.
 */
#include "dictation/record/play_dictation_in_window.h"

#include "core/files/path.h"
#include "dictation/record/dictation.h"
#include "dictation/record/dictation_window_owner.h"
#include "dictation/record/record_files.h"

namespace {
constexpr int kVideoMediaType = 1;
}

void PlayDictationInWindow(const Dictation& record, DictationWindowOwner& owner) {
  char title[kPathSize];
  record.GetString(Dictation::kFileSection, "name", "", title);
  char media[kPathSize];
  // A record without the key reads as 0 and so takes the audio path.
  if (record.GetInt(Dictation::kFileSection, "mediatype", 0) == kVideoMediaType) {
    record.GetMediaPath(media);
    owner.OpenVideoPlayerWindow(media, title);
    return;
  }
  // When the sound's path would be too long, no window opens at all.
  if (!RecordSiblingPath(record.path, kAudioSuffix, media))
    return;
  owner.RunAudioPlayerDialog(
      media, title, owner.PlayerWindowHasWaveDisplay() ? kPlayDlgLayout : kPlayDlgNowaveLayout);
}
