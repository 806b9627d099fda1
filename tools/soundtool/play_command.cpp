// `soundtool play FILE`: plays a file on the default output device and returns when it ended.

#include "audio/engine/sound_player_llca.h"
#include "audio/engine/sound_player_template.h"
#include "platform/runloop/run_loop.h"
#include "tools/soundtool/commands.h"
#include "tools/soundtool/open_by_extension.h"

namespace {

// Ends the main loop's run when the player stops (at the end of the sound).
class StopWatcher : public LSoundPlayerNotify {
 public:
  void OnStopped(int64_t) override { runloop::Main().Stop(); }
};

}  // namespace

int RunPlay(const char* const* args, const ToolOptions&) {
  bool known;
  LSoundSource source = OpenByExtension(args[0], &known);
  if (!known)
    return Fail("no reader for the file type of \"%s\"", args[0]);
  if (source.GetStatus() != kSourceUsable)
    return Fail("cannot read \"%s\" (status %d)", args[0], source.GetStatus());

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
