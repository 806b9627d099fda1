/*
 * Feeds PCM to a child process and cuts its output back into packets. Start stores the rate and
 * channel count that MakeHeader later encodes, then launches the tool. Both readers share
 * pendingLength_, a length prefix already taken from the pipe whose payload is still to come, so a
 * caller may move from ReadPacket to ReadPacketBlocking between the two. A broken read ends in
 * Fail, after which both return 0 until the next Start.
 */
#include "audio/processes/aac_encoder_process.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The lowest rate of each sampling-frequency index 0-10 of ISO/IEC 14496-3; lower rates are 11.
constexpr int kRateIndexFloors[] = {92017, 75132, 55426, 46009, 37566, 27713,
                                    23004, 18783, 13856, 11502, 9391};
constexpr int kChannelConfigurations[] = {0, 1, 2, 3, 4, 5, 6, 8};

// 44100 is below 46009 but not below 37566, so it gives index 4; a rate under 9391 passes the
// whole table and gives 11.
int SamplingFrequencyIndex(int rate) {
  int index = 0;
  for (int floor : kRateIndexFloors) {
    if (rate >= floor)
      return index;
    ++index;
  }
  return index;
}

int ChannelConfiguration(int channels) {
  int index = 0;
  for (int count : kChannelConfigurations) {
    if (count == channels)
      return index;
    ++index;
  }
  return 8;
}

void AddNumber(LCommandArgs* out, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  out->Add(text);
}

}  // namespace

void AacEncoderProcess::BuildArguments(LCommandArgs* out,
                                       int rate,
                                       int channels,
                                       int kbps,
                                       bool option) {
  out->Add("-C");
  AddNumber(out, channels == 7 ? 6 : channels);
  out->Add("-R");
  AddNumber(out, rate);
  out->Add("-b");
  AddNumber(out, std::min(kbps, kMaxKbps));
  if (option)
    out->Add("-r");
  for (const char* argument : {"-X", "-Z", "-o", "-", "-"})
    out->Add(argument);
}

void AacEncoderProcess::WriteAudioSpecificConfig(uint8_t* out, int rate, int channels) {
  constexpr int kAacLowComplexity = 2;
  int frequency = SamplingFrequencyIndex(rate);
  int configuration = ChannelConfiguration(channels);
  // The four-bit frequency index straddles the two bytes: 48000 Hz stereo (index 3, configuration
  // 2) gives 0x11 0x90.
  out[0] = static_cast<uint8_t>(kAacLowComplexity << 3 | frequency >> 1);
  out[1] = static_cast<uint8_t>((frequency & 1) << 7 | configuration << 3);
}

bool AacEncoderProcess::Start(int rate, int channels, int kbps, bool option) {
  rate_ = rate;
  channels_ = channels;
  // A length left from an earlier run would be taken for the first packet's.
  pendingLength_ = 0;
  error_ = false;
  LCommandArgs arguments;
  BuildArguments(&arguments, rate, channels, kbps, option);
  return StartTool(kToolName, arguments);
}

size_t AacEncoderProcess::MakeHeader(uint8_t* out) const {
  memset(out, 0, kCodecHeaderBytes);
  WriteAudioSpecificConfig(out, rate_, channels_);
  return 2;
}

void AacEncoderProcess::Fail() {
  error_ = true;
  ClosePipes();
}

bool AacEncoderProcess::ReadLength(int32_t* length) {
  if (ReadFully(length, sizeof *length) != sizeof *length) {
    Fail();
    return false;
  }
  return true;
}

size_t AacEncoderProcess::ReadPacket(uint8_t* out, size_t capacity) {
  if (error_ || readFd_ < 0)
    return 0;
  while (pendingLength_ <= 0) {
    // Checked first because ReadLength would otherwise wait for the prefix.
    if (BytesAvailable() < sizeof pendingLength_)
      return 0;
    if (!ReadLength(&pendingLength_))
      return 0;
  }
  size_t length = static_cast<size_t>(pendingLength_);
  // The oversized payload stays unread in the pipe, so the next prefix could not be found; the
  // failure is therefore final.
  if (length > capacity) {
    Fail();
    return 0;
  }
  // The prefix is already consumed; pendingLength_ keeps it for the next call.
  if (BytesAvailable() < length)
    return 0;
  if (ReadFully(out, length) != length) {
    Fail();
    return 0;
  }
  pendingLength_ = 0;
  return length;
}

size_t AacEncoderProcess::ReadPacketBlocking(uint8_t* out, size_t capacity) {
  if (error_ || readFd_ < 0)
    return 0;
  // At the end of the output the read fails: the pipes close and the error flag stays set.
  while (pendingLength_ <= 0)
    if (!ReadLength(&pendingLength_))
      return 0;
  size_t length = static_cast<size_t>(pendingLength_);
  pendingLength_ = 0;
  if (length > capacity || ReadFully(out, length) != length) {
    Fail();
    return 0;
  }
  return length;
}
