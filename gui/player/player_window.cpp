/*
 * Plays one sound through the window's player and turns button and slider commands into pauses,
 * seeks and scrubs. A drag arms a timer; when it fires, an excerpt replaces the sound in the
 * player until the slider is released, and RestartAt then puts the sound back. StopPlayer raises
 * stopRequested so that OnStopped can tell the window's own stop from the end of the sound. The
 * window counts in milliseconds and the player in frames, so times are converted at a source's
 * rate on the way.
 */
#include "gui/player/player_window.h"

#include <algorithm>
#include <optional>

#include "gui/byid/choice_operations.h"
#include "platform/appkit/main_thread.h"

void ExcerptPlayback::MoveTo(int64_t frame) {
  APPKIT_CHECK_MAIN_THREAD();
  if (player->output.flags.load() == 0) {
    active = false;
    excerpt = nullptr;
    return;
  }
  if (!active || !excerpt)
    return;
  // The fill thread reads the excerpt under the player's lock: the move is one edit under it.
  std::optional<LWindowSoundPlayer::ChainEdit> edit;
  // The edit stays empty when the chain is already locked; otherwise it is held until the method
  // returns and so covers the discard as well.
  if (!player->IsChainLocked())
    edit.emplace(*player);
  // With length 1000, fade 100 and frame 5000, the excerpt starts at 4500 and fades out from 5400.
  // Frame 200 would give -300 and is held at 0, so near the beginning the excerpt is no longer
  // centred.
  const int64_t start = std::max<int64_t>(frame - excerpt->length / 2, 0);
  excerpt->start = start;
  excerpt->fadeOutStart = start + excerpt->length - excerpt->fadeLength;
  if (excerpt->Input().Get())
    excerpt->Input()->Seek(start);
  excerpt->inFadeIn = excerpt->GetPosition() < start + excerpt->fadeLength;
  (void)player->DiscardBuffered(true);
}

PlayerWindow::PlayerWindow() {
  player.target = this;
}

PlayerWindow::~PlayerWindow() {
  // Timers go first so that a pending scrub cannot start during teardown. The target is cleared
  // last, so a report caused by the stop still has the window to go to.
  KillAll();
  if (waveDisplay)
    waveDisplay->StopThread();
  player.Stop();
  player.target = nullptr;
}

void PlayerWindow::UpdateUI() {
  SetCheckButtonState(this, kPlayButtonId, player.playing);
  SetCheckButtonState(this, kPauseButtonId, paused);
  SetCheckButtonState(this, kStopButtonId, !paused && !OutputActive());
  SetCheckButtonState(this, kFastForwardButtonId, fastForwarding);
  SetCheckButtonState(this, kRewindButtonId, rewinding);
}

void PlayerWindow::OnCommand(uint32_t command, uint64_t extra) {
  switch (command) {
    case kSliderPressedCommand:
      dragging = true;
      return;
    case kSliderMovedCommand:
      // The first move only arms the timer. With moves at 0, 40 and 120 ms, the second seeks the
      // sound itself and the third moves the excerpt that started at 100 ms.
      if (!dragArmed) {
        SetTimer(kScrubTimerId, kScrubDelayMs);
        dragArmed = true;
      } else {
        OnPositionSliderMoved();
      }
      if (player.playing)
        paused = false;
      return;
    case kSliderReleasedCommand:
      // Cleared before the release is handled, because SetPositionDisplay leaves the slider alone
      // while dragging is set.
      dragging = false;
      OnPositionSliderReleased();
      dragArmed = false;
      dragging = false;
      if (player.playing)
        paused = false;
      return;
    case kPauseButtonId:
      if (!paused)
        Pause();
      return;
    case kPlayPauseCommand:
      if (player.playing) {
        Pause();
      } else {
        paused = false;
        Play();
      }
      return;
    default:
      LWindow::OnCommand(command, extra);
  }
}

void PlayerWindow::OnTimer(int32_t id) {
  if (id == kScrubTimerId)
    StartExcerptPlayback();
}

void PlayerWindow::OnStopped(int64_t) {
  // The flag serves one report: clearing it lets the next natural end be recognised.
  if (stopRequested || fastForwarding) {
    stopRequested = false;
    return;
  }
  // The sound played to its end.
  rewinding = false;
  paused = false;
  position = 0;
  SetTrackBarValue(this, kPositionSliderId, 0);
  UpdateUI();
}

void PlayerWindow::Pause() {
  if (paused)
    return;
  // Read before the player is stopped, while the output can still tell which frame was heard.
  position = OutputActive()
                 ? FramesToMs(player.output.GetHeardPosition(), player.output.source.GetRate())
                 : 0;
  if (rewinding || fastForwarding) {
    ClampPosition();
    UpdateUI();
    return;
  }
  if (OutputActive())
    StopPlayer();
  paused = true;
  UpdateUI();
}

void PlayerWindow::Play() {
  RestartAt(MsToFrames(position, PlayedRate()));
}

void PlayerWindow::OnPositionSliderMoved() {
  const LSoundTime at = SliderPosition();
  if (scrubbing) {
    excerptPlayback.MoveTo(MsToFrames(at, PlayedRate()));
    SetPositionDisplay(at);
  } else {
    SeekTo(at);
  }
}

void PlayerWindow::OnPositionSliderReleased() {
  // After a short drag the timer is still pending; left running, it would start a scrub after the
  // release.
  KillTimer(kScrubTimerId);
  const LSoundTime at = SliderPosition();
  if (!scrubbing) {
    SeekTo(at);
    return;
  }
  // The player lets go of the excerpt before its pointer is dropped and the sound is put back.
  StopPlayer();
  // The excerpt source keeps the excerpt until the next scrub replaces it.
  excerptPlayback.active = false;
  excerptPlayback.excerpt = nullptr;
  RestartAt(MsToFrames(at, PlayedRate()));
  scrubbing = false;
}

void PlayerWindow::StartExcerptPlayback() {
  // A further timer event during a scrub ends here instead of restarting the excerpt.
  if (scrubbing)
    return;
  const LSoundTime at = SliderPosition();
  StopPlayer();
  // At least 1, as it divides the length below: 480000 frames with a count of 8 give 60000.
  // Without a wave display the excerpt is as long as the sound.
  const int count = waveDisplay ? std::max(waveDisplay->excerptCount, 1) : 1;
  const int64_t soundFrames = playedSource.Get() ? playedSource->GetLength() : 0;
  const int64_t shortest = std::max<int64_t>(soundFrames / count, 1);
  LSoundSource excerpt =
      MakeSource<ExcerptStream>(playedSource, MsToFrames(at, PlayedRate()), shortest);
  excerptPlayback.excerptSource = excerpt;
  excerptPlayback.excerpt = static_cast<ExcerptStream*>(excerpt.Get());
  excerptPlayback.active = true;
  (void)player.SetSource(excerptPlayback.excerptSource, 0);
  scrubbing = true;
}

void PlayerWindow::SeekTo(LSoundTime ms) {
  // An idle player is moved at its output source's rate; a playing one is restarted at the played
  // source's rate.
  const int64_t frame = MsToFrames(ms, player.output.source.GetRate());
  if (!player.playing) {
    player.Seek(frame);
    SetPositionDisplay(ms);
    return;
  }
  StopPlayer();
  RestartAt(MsToFrames(ms, PlayedRate()));
}

void PlayerWindow::SetPositionDisplay(LSoundTime ms) {
  position = std::max<LSoundTime>(ms, 0);
  if (scrubbing || dragging)
    return;
  // 30000 of 120000 ms gives slider value 250; a length below 1 gives 0 and avoids the division by
  // zero.
  const int value = length < 1 ? 0 : static_cast<int>(position * kSliderMaximum / length);
  SetTrackBarValue(this, kPositionSliderId, value);
}

void PlayerWindow::ClampPosition() {
  if (fastForwarding && position > length) {
    position = length;
    player.Seek(MsToFrames(length, player.output.source.GetRate()));
  }
  if (OutputActive())
    StopPlayer();
  // A wind begun while playing plays on. A fast-forward begun otherwise ends paused, and such a
  // rewind leaves paused as it was. The flags are read here, so they are cleared only afterwards.
  if (windFromPlaying)
    Play();
  else if (fastForwarding)
    paused = true;
  rewinding = false;
  fastForwarding = false;
  windFromPlaying = false;
}

bool PlayerWindow::OutputActive() const {
  return player.output.flags.load() != 0;
}

LSoundTime PlayerWindow::SliderPosition() {
  const int value = GetTrackBarValue(this, kPositionSliderId);
  // The inverse of SetPositionDisplay: value 250 of a 120000 ms sound gives 30000.
  return static_cast<LSoundTime>(static_cast<double>(length) * (value / 1000.0));
}

void PlayerWindow::StopPlayer() {
  // Set before the stop so that OnStopped finds it even if the report arrives within Stop.
  stopRequested = true;
  player.Stop();
}

void PlayerWindow::RestartAt(int64_t frame) {
  // The source is moved before the player gets it, so playing begins at that frame.
  if (playedSource.Get())
    playedSource->Seek(frame);
  (void)player.SetSource(playedSource, 0);
}
