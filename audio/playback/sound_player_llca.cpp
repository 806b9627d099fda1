/*
 * Plays a sound source on a CoreAudio output unit through a ring buffer. Open makes or reuses the
 * unit, and ApplySource fits ring, format and channel map to the source; Start, Pause and Stop
 * then move `flags` and the unit together. The fill functions write the source into the ring and
 * refresh heardPosition, which is the source's position less what is still queued. The ring may be
 * reshaped only with the unit stopped and the mutex held.
 */
#include "audio/playback/sound_player_llca.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "audio/effects/db_level.h"
#include "core/threads/poll_set.h"
#include "core/threads/thread.h"

namespace {

using coreaudio::kElementMain;
using coreaudio::kNoErr;
using coreaudio::Scope;

constexpr int kHasConsumedSliceMs = 1000;
constexpr uint32_t kBytesPerSample = 4;

}  // namespace

LSoundPlayerLLCA::LSoundPlayerLLCA(LSignalObject* dataAvailableSignal,
                                   LSignalObject* fillEndedSignal)
    : dataAvailable(dataAvailableSignal), fillEnded(fillEndedSignal) {
  uint32_t defaultOutput = AudioOutputDeviceId(0);
  if (defaultOutput == 0)
    device.deviceNumber = -1;  // the system reports no default output device
  levels.count = ring.channels;
  for (int c = 0; c < LDBMultiChannel<LdB<signed char> >::kMaxChannels; ++c)
    levels.levels[c] = kLevelSilence;
}

LSoundPlayerLLCA::~LSoundPlayerLLCA() {
  Stop();
  // The unit holds `this` for its render callback, so it must be gone before the object is.
  CloseUnit();
}

int64_t LSoundPlayerLLCA::FramesPerFill() const {
  // At least one frame, so that a very low rate still makes progress.
  int64_t frames = rate / kFillsPerSecond;
  return frames > 0 ? frames : 1;
}

bool LSoundPlayerLLCA::OpenUnit() {
  if (unit && !unit->IsInitialized())
    CloseUnit();  // a unit that failed to initialise again gets a fresh start
  if (unit) {
    // A unit that is still initialised is reused with its old format; ApplySource finds out
    // whether that suits the new source.
    unit->Reset(Scope::kOutput, kElementMain);
    return true;
  }
  const coreaudio::AudioComponentDescription description{
      coreaudio::kAudioUnitTypeOutput,
      device.deviceNumber != 0 ? coreaudio::kAudioUnitSubTypeHalOutput
                               : coreaudio::kAudioUnitSubTypeDefaultOutput,
      coreaudio::kAudioUnitManufacturerSystem};
  coreaudio::AudioComponent component = coreaudio::FindNextComponent(nullptr, description);
  if (!component)
    return false;
  // Held locally until every step has succeeded, so a failure releases the instance and leaves
  // `unit` null.
  std::unique_ptr<coreaudio::OutputUnit> opened;
  if (coreaudio::NewComponentInstance(component, &opened) != kNoErr)
    return false;
  if (device.deviceNumber != 0) {
    coreaudio::AudioObjectId id = AudioOutputDeviceId(device.deviceNumber);
    if (opened->SetProperty(coreaudio::kOutputUnitPropertyCurrentDevice, Scope::kGlobal,
                            kElementMain, &id, sizeof id) != kNoErr)
      return false;
  }
  if (source.GetStatus() == kSourceUsable && !ApplyStreamFormat(*opened))
    return false;
  const coreaudio::RenderCallbackStruct callback{&LSoundPlayerLLCA::RenderCallback, this};
  if (opened->SetProperty(coreaudio::kUnitPropertySetRenderCallback, Scope::kInput, kElementMain,
                          &callback, sizeof callback) != kNoErr ||
      opened->Initialize() != kNoErr)
    return false;
  unit = std::move(opened);
  return true;
}

void LSoundPlayerLLCA::CloseUnit() {
  if (!unit)
    return;
  unit->Stop();
  unit->Uninitialize();
  unit.reset();
}

bool LSoundPlayerLLCA::Open(LSoundSource& newSource, uint16_t mode, LThread* newOwner) {
  startMode = mode;
  if (!OpenUnit())
    return false;
  heardPosition = newSource->GetPosition();
  if (!ApplySource(newSource))
    return false;
  owner = newOwner;
  return true;
}

bool LSoundPlayerLLCA::ApplyStreamFormat(coreaudio::OutputUnit& target) {
  // Reads `source`, not the `rate` and `channels` members, so the source must be assigned before
  // the call. Samples are packed, interleaved 32-bit integers: a stereo frame takes 2 * 4 = 8
  // bytes.
  const uint32_t formatChannels = source.GetChannels();
  audiotypes::StreamDescription format;
  format.sampleRate = source.GetRate();
  format.formatId = audiotypes::kFormatLinearPcm;
  format.formatFlags = audiotypes::kFormatFlagIsSignedInteger | audiotypes::kFormatFlagIsPacked;
  format.bitsPerChannel = 32;
  format.channelsPerFrame = formatChannels;
  format.bytesPerFrame = formatChannels * kBytesPerSample;
  format.bytesPerPacket = formatChannels * kBytesPerSample;
  format.framesPerPacket = 1;
  return target.SetProperty(coreaudio::kUnitPropertyStreamFormat, Scope::kInput, kElementMain,
                            &format, sizeof format) == kNoErr;
}

void LSoundPlayerLLCA::ApplyChannelMap() {
  int32_t map[coreaudio::OutputUnit::kMaxDeviceChannels] = {};
  uint32_t size = sizeof map;
  if (unit->GetProperty(coreaudio::kOutputUnitPropertyChannelMap, Scope::kInput, kElementMain, map,
                        &size) != kNoErr ||
      size < sizeof(int32_t))
    return;
  const uint32_t entries = size / sizeof(int32_t);
  // A mono sound gets the first output channel in both entries. For other sounds, equal channels
  // are pulled apart and the change is kept in `device`: 0 and 0 become 0 and 1, 3 and 3 become 3
  // and 2.
  map[0] = device.firstOutputChannel;
  if (entries >= 2) {
    if (channels == 1) {
      map[1] = device.firstOutputChannel;
    } else {
      if (device.secondOutputChannel == device.firstOutputChannel) {
        device.secondOutputChannel =
            device.firstOutputChannel == 0 ? 1 : device.firstOutputChannel - 1;
      }
      map[1] = device.secondOutputChannel;
    }
  }
  // A map the unit refuses leaves its own (every source channel on its device channel): the
  // sound still plays, so the refusal is not an error.
  (void)unit->SetProperty(coreaudio::kOutputUnitPropertyChannelMap, Scope::kInput, kElementMain,
                          map, size);
}

bool LSoundPlayerLLCA::ApplySource(LSoundSource& newSource) {
  if (newSource.GetStatus() != kSourceUsable)
    return false;
  const uint8_t newChannels = newSource.GetChannels();
  const int32_t newRate = newSource.GetRate();
  bool unitMatches = true;
  if (unit) {
    audiotypes::StreamDescription format;
    uint32_t size = sizeof format;
    unitMatches = unit->GetProperty(coreaudio::kUnitPropertyStreamFormat, Scope::kInput,
                                    kElementMain, &format, &size) == kNoErr &&
                  format.channelsPerFrame == newChannels &&
                  format.sampleRate == static_cast<double>(newRate);
  }
  // When the shape is the same everywhere, the source is exchanged without stopping the unit or
  // touching the ring. The ring's own count is compared too, because `channels` takes the new
  // value even when SetChannels fails.
  if (newChannels == channels && newRate == rate && ring.channels == newChannels && unitMatches) {
    source = newSource;
    return true;
  }

  // The render thread must not read the ring while it is reshaped.
  if (unit)
    unit->Stop();
  bool shaped;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    shaped = ring.SetChannels(newChannels);
    levels.count = newChannels;
    source = newSource;
    rate = newRate;
    channels = newChannels;
  }
  if (!shaped)
    return false;  // no memory for the ring's buffers: nothing could play
  if (!unit)
    return true;
  unit->Uninitialize();
  if (!ApplyStreamFormat(*unit))
    return false;
  ApplyChannelMap();
  uint32_t maxFrames = 0;
  uint32_t size = sizeof maxFrames;
  if (unit->GetProperty(coreaudio::kUnitPropertyMaximumFramesPerSlice, Scope::kGlobal, kElementMain,
                        &maxFrames, &size) == kNoErr)
    ring.keptFrames = kKeptSlices * maxFrames;
  if (unit->Initialize() != kNoErr)
    return false;
  unit->Reset(Scope::kOutput, kElementMain);
  unit->Reset(Scope::kGlobal, kElementMain);
  // Queues the first frames before the unit starts again below.
  if (HasRoomForBlock())
    WriteFirstFill();
  // Restarts the unit only if the player was running before; a stopped or paused one stays as it
  // was.
  return flags != kRunning || unit->Start() == kNoErr;
}

bool LSoundPlayerLLCA::StartByMode() {
  // The mode serves one start: it is cleared here, so a later call starts normally unless Open
  // sets it again. Mode 1 leaves the output paused with its unit stopped. Missing data does not
  // count as failure; only kDeviceFailed gives false.
  const uint16_t mode = startMode;
  startMode = 0;
  if (mode == 1) {
    if (unit)
      unit->Stop();
    flags = flags | kPausedBit;
    return true;
  }
  return Start() != LOutputStart::kDeviceFailed;
}

LOutputStart LSoundPlayerLLCA::Start() {
  if (unit) {
    ring.dataSignal.Reset();
    if (GetQueuedFrames() == 0) {
      LPollSet waitFor;
      (void)waitFor.Add(dataAvailable->readFd);  // an empty set has room for both
      (void)waitFor.Add(fillEnded->readFd);
      // Either descriptor can end the wait, so the end of the fill has to be told apart from data
      // by a look at the signal itself. A wait that ends without a ready descriptor reports
      // kNoData as well.
      if (startWait_->WaitFds(&waitFor, kStartWaitMs) != kWaitReady || fillEnded->IsSet()) {
        errno = ENOMEM;
        return LOutputStart::kNoData;
      }
    }
    unit->Reset(Scope::kGlobal, kElementMain);
    unit->Reset(Scope::kOutput, kElementMain);
    if (unit->Start() != kNoErr)
      return LOutputStart::kDeviceFailed;
  }
  flags = kRunning;
  return LOutputStart::kStarted;
}

void LSoundPlayerLLCA::Pause() {
  if (unit)
    unit->Stop();
  flags = flags | kPausedBit;
}

void LSoundPlayerLLCA::Stop() {
  if (unit)
    unit->Stop();
  std::lock_guard<std::recursive_mutex> hold(mutex);
  ring.Empty();
  flags = kStopped;
  source.Reset();
}

bool LSoundPlayerLLCA::SetDevice(LSoundPlayDevice newDevice) {
  if (newDevice.deviceNumber == device.deviceNumber) {
    if (newDevice.firstOutputChannel == device.firstOutputChannel &&
        newDevice.secondOutputChannel == device.secondOutputChannel)
      return true;
    // Same device, other channels: the unit is kept and just its map changes, between Uninitialize
    // and Initialize.
    device = newDevice;
    if (!unit)
      return true;
    unit->Uninitialize();
    if (source.GetStatus() == kSourceUsable)
      ApplyChannelMap();
    if (unit->Initialize() == kNoErr)
      return true;
    CloseUnit();  // the next Open makes a new unit
    return false;
  }
  device = newDevice;
  // A unit is tied to its device when opened, so another device needs a new one. With no usable
  // source, that is left to the next Open.
  CloseUnit();
  if (source.GetStatus() != kSourceUsable)
    return true;
  if (!OpenUnit())
    return false;
  ApplyChannelMap();
  return true;
}

void LSoundPlayerLLCA::SetVolume(LdB<signed char> dB) {
  volume = dB;
  // Levels under kQuietestVolumeDb are muted to exactly 0 instead of being converted.
  gain = dB >= kQuietestVolumeDb ? LevelToAmplitude(dB) : 0.0f;
}

void LSoundPlayerLLCA::RefreshHeardPosition() {
  heardPosition = GetPlayedPosition();
}

void LSoundPlayerLLCA::WriteFirstFill() {
  int64_t remaining;
  // A difference too large for int64_t counts as no limit; the block size and FramesPerFill then
  // bound the write.
  if (__builtin_sub_overflow(source->GetLength(), source->GetPosition(), &remaining))
    remaining = std::numeric_limits<int64_t>::max();
  int64_t n = remaining < static_cast<int64_t>(LCARingBuffer::kBlockFrames)
                  ? remaining
                  : static_cast<int64_t>(LCARingBuffer::kBlockFrames);
  if (n > FramesPerFill())
    n = FramesPerFill();
  ring.WriteFromSource(source, n);
  RefreshHeardPosition();
}

void LSoundPlayerLLCA::FillFromSource(int64_t n) {
  ring.WriteFromSource(source, n < FramesPerFill() ? n : FramesPerFill());
  RefreshHeardPosition();
}

void LSoundPlayerLLCA::RefillAfterSeek() {
  std::lock_guard<std::recursive_mutex> hold(mutex);
  ring.Empty();
  WriteFirstFill();
}

bool LSoundPlayerLLCA::HasRoomForBlock() {
  // The signal is cleared before the count, so space reported after this line leaves it set for
  // the next wait.
  ring.spaceSignal.Reset();
  return ring.FreeSamples() / ring.channels > LCARingBuffer::kBlockFrames - 1;
}

bool LSoundPlayerLLCA::HasQueuedBlock() {
  RefreshHeardPosition();
  ring.dataSignal.Reset();
  // One whole frame is enough, despite the name: 2 samples for stereo.
  return ring.QueuedSamples() >= ring.channels;
}

int64_t LSoundPlayerLLCA::GetQueuedFrames() {
  if (flags == kStopped)
    return 0;
  ring.dataSignal.Reset();
  return ring.QueuedFrames();
}

int64_t LSoundPlayerLLCA::GetPlayedPosition() {
  const int64_t position = source->GetPosition();
  // What the ring holds, also before the output's start: the first fills are queued while the
  // flags still say stopped, and none of them has been heard yet.
  int64_t queued = -ring.QueuedFrames();
  // The ring's frames go in as a negative offset, which the source may adjust in place. If it
  // leaves them alone, position 1000 with 300 queued frames gives 700. Sums out of range end at 0
  // or the maximum, and a negative result becomes 0.
  source->Query(kQueryInputFrames, &queued);
  int64_t played;
  if (__builtin_add_overflow(position, queued, &played))
    played = queued < 0 ? 0 : std::numeric_limits<int64_t>::max();
  return played > 0 ? played : 0;
}

bool LSoundPlayerLLCA::HasConsumed() {
  if (!owner || owner->IsCancelled())
    return false;
  for (;;) {
    int result = owner->WaitFd(static_cast<LPipePair>(report), kHasConsumedSliceMs);
    if (result == kWaitCancelled)
      return false;
    // The wait polls the pipe only; IsSet orders the device thread's report before our reads.
    if (result == kWaitReady && report.IsSet()) {
      report.Reset();
      return true;
    }
    if (owner->IsCancelled())
      return false;
  }
}

void LSoundPlayerLLCA::KeepQueued() {
  flushPending = 1;
  ring.dataSignal.Reset();
  const int64_t queued = GetQueuedFrames();
  // Caps the kept frames at what is queued: a limit of 1024 with 600 queued keeps 600.
  framesToKeep = ring.keptFrames < queued ? ring.keptFrames : queued;
}

void LSoundPlayerLLCA::TruncateAndRefill(bool refill) {
  const int64_t position = source->GetPosition();
  // No queued frames are subtracted here; with `refill`, WriteFirstFill computes the position
  // again from the ring.
  heardPosition = position > 0 ? position : 0;
  ring.TruncateTo(framesToKeep);
  flushPending = 0;
  if (refill)
    WriteFirstFill();
}
