/*
 * Opens the request's sound file and passes it on unchanged unless it is usable and has three or
 * more channels, in which case a pan mix goes over it.
 */
#include "app/playerwindow/player_window_request.h"

#include <vector>

#include "audio/effects/pan_mix_source.h"
#include "audio/formats/wav_reader.h"

namespace {

// A level list of the stereo mix: the channel count, then 0 dB for every channel.
std::vector<uint8_t> FullLevelList(uint8_t channels) {
  // Six channels give seven bytes: 6, then six zeros.
  std::vector<uint8_t> levels(1 + static_cast<size_t>(channels), 0);
  levels[0] = channels;
  return levels;
}

}  // namespace

LSoundSource PlayerWindowRequest::GetSound() const {
  LSoundSource sound = OpenWavFile(soundPath);
  if (!sound.Get() || sound.GetStatus() != kSourceUsable || sound.GetChannels() < 3)
    return sound;
  const std::vector<uint8_t> levels = FullLevelList(sound.GetChannels());
  return MakeSource<LPanMixSource>(sound, levels.data(), levels.data());
}

LSoundSource PlayerWindowRequest::GetSoundAndNumber(int* number) const {
  if (number)
    *number = kSoundNumber;
  return GetSound();
}
