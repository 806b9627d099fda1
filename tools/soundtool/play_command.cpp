// `soundtool play FILE`: plays a file on the default output device and returns when it ended.

#include "audio/playback/sound_player_llca.h"
#include "audio/playback/sound_player_template.h"
#include "platform/runloop/run_loop.h"
#include "tools/soundtool/commands.h"

namespace {

// Ends the main loop's run when the player stops (at the end of the sound).
class StopWatcher : public LSoundPlayerNotify {
 public:
  void OnStopped(int64_t) override { runloop::Main().Stop(); }
};

}  // namespace

int RunPlay(const char* const* args, const ToolOptions&) {
  LSoundSource source;
  if (!OpenInput(args[0], &source))
    return kExitFailure;

  runloop::Loop& loop = runloop::Main();
  StopWatcher watcher;
  LSoundPlayerTemplate<LSoundPlayerLLCA> player;
  player.target = &watcher;
  if (!player.SetSource(source, 0))
    return Fail("cannot open the output device");
  if (player.output.flags == LSoundPlayerLLCA::kStopped || !player.output.unit ||
      !player.output.unit->IsRunning()) {
    player.Stop();
    return Fail("the output device did not start");
  }
  loop.Run();
  return kExitOk;
}
