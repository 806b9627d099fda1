#pragma once

#include "audio/formats/raw_pcm_reader.h"

// The user's settings for headerless files, as OpenSoundFile reads them (it never writes them).
// Stateless; any thread.

inline constexpr char kRawAudioSection[] = "RawAudio";
inline constexpr char kVoxAudioSection[] = "VoxAudio";

inline constexpr char kRawSampleRateKey[] = "SampleRate";
inline constexpr char kRawChannelsKey[] = "Channels";
inline constexpr char kRawCodecKey[] = "Codec";
inline constexpr char kRawMatchChannelsKey[] = "MatchSourceChannels";
inline constexpr char kRawMatchSampleRateKey[] = "MatchSourceSampleRate";

// Defaults of the two sections.
inline constexpr int32_t kRawAudioDefaultRateHz = 44100;
inline constexpr int32_t kRawAudioDefaultCodec = kRawCodecSigned16LE;
inline constexpr int32_t kVoxAudioDefaultRateHz = 8000;
inline constexpr int32_t kVoxAudioDefaultCodec = kRawCodecVox;
inline constexpr int32_t kRawDefaultChannels = 1;

// The record of `section` ("RawAudio" or "VoxAudio", each with its defaults): a channel count
// whose low 8 bits are zero counts as 1; a match flag is set unless its text is empty or begins
// with "0".
RawAudioSettings ReadRawAudioSettings(const char* section);
