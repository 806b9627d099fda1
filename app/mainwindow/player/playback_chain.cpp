/*
 * Puts the player's chain together anew for a play or a wind, always in the order channel mix,
 * high-pass, range compression. The settings are read on each call, so a change takes effect at
 * the next build. A source that isn't usable returns before the old chain is touched.
 */
#include "app/mainwindow/player/playback_chain.h"

#include "app/mainwindow/player/dictation_player.h"
#include "app/mainwindow/player/multichannel_display.h"
#include "core/settings/settings_registry.h"

namespace {

constexpr char kChainSettings[] = "Settings";
constexpr int kHighPassStepHz = 500;

}  // namespace

bool BuildPlaybackChain(DictationPlayer& player,
                        LMCDisp& channels,
                        PlaybackChainWindow& window,
                        bool winding) {
  if (player.OpenedSource().GetStatus() != kSourceUsable)
    return false;
  player.ResetChain();
  const uint32_t count = player.OpenedSource().GetChannels();
  if (count >= 2) {
    char value[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString(kChainSettings, "showmc", "", value);
    const bool showChannels = value[0] != '0';
    SettingsRegistry::GetUserString(kChainSettings, "control", "", value);
    // Only an unset value or exactly "0" opens the display; "01" does not, though the mix still
    // gets the channels.
    const bool fullView = value[0] == 0 || (value[0] == '0' && value[1] == 0);
    if (showChannels && fullView && window.IsPlaybackWindowShown()) {
      channels.Show(window.ChannelDisplayOwner(), count);
      window.ReapplyWindowLevel();
    }
    // A failing stage leaves the chain as it was; playing goes on.
    if (showChannels || count >= 3)
      (void)player.ApplyChannelMix(showChannels ? &channels : nullptr);
  } else {
    channels.Close();
  }
  (void)player.ApplyHighPass(SettingsRegistry::GetUserInt(kChainSettings, "highpass", 0) *
                             kHighPassStepHz);
  if (!winding)
    (void)player.ApplyRangeCompression();
  return true;
}
