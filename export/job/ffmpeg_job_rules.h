#pragma once

#include <cstdint>

#include "platform/ffmpeg/ffmpeg_api.h"

// Frame and cue times are milliseconds.
inline constexpr AVRational kJobMilliseconds = {1, 1000};

// The arithmetic of the FFmpeg encode job, apart from FFmpeg's state so that it can be tested
// alone.

// The sample aspect that shows a width x height frame at the display aspect dispNum:dispDen: 1:1
// for a zero term or a display aspect equal to width:height, else (dispNum x height) : (dispDen x
// width) reduced; a result with a term of 256 or more becomes 1:1.
AVRational JobSampleAspect(int32_t dispNum, int32_t dispDen, int32_t width, int32_t height);

// The codec time base for `frameRate`: the nearest fraction to 1 / rate with a denominator up to
// 1,001,000 (for MPEG-4 below 65,536); when the encoder lists frame rates (`supported`, ended by
// {0, 0}; may be null) the listed rate closest to the frame rate, an exact match first. A
// denominator of 0 becomes 1.
AVRational JobTimeBase(double frameRate, bool mpeg4, const AVRational* supported);

// The sound format a codec is encoded at, from what the source and the settings give.
struct JobSoundFormat {
  int32_t rateHz = 0;
  int32_t channels = 0;
  uint32_t kbps = 0;
};

// Steps of the sound stream's rules that depend on the codec and the muxer's name: DVD forces
// 48000 Hz; FLV with MP3 snaps to 11025, 22050 or 44100 Hz; MP3 at 24000 Hz or below holds 160
// kbit/s; a configured rate wins; AAC snaps to its rates; MP2 mono holds 192 kbit/s; MP3 is at
// most stereo and in "swf" goes to 22050 or 44100 Hz with its bit-rate floors; AAC holds rate x
// channels x 4.5 bit/s; Vorbis is stereo; AMR-NB is mono at 8000 Hz.
JobSoundFormat AdjustJobSoundFormat(uint32_t codec,
                                    const char* formatName,
                                    bool dvdMode,
                                    int32_t configuredRate,
                                    JobSoundFormat format);

// The AMV sound frame length at the start of a block: with f the codec's frame size, v the samples
// of one video frame and r = (clock + f) mod v, f when r is 0 or r + f <= v, else f - r + v.
int32_t AmvFirstFrameLength(int64_t audioClock, int32_t frameSize, int32_t samplesPerVideoFrame);
// The length after a frame of `previous` samples was encoded (the clock already advanced): the same
// test, v - r + previous in the second case.
int32_t AmvNextFrameLength(int64_t audioClock,
                           int32_t frameSize,
                           int32_t samplesPerVideoFrame,
                           int32_t previous);

// Float samples into an encoder's packed sample format: u8, s16, s32 (full scale 2^31) or float;
// `out` takes count samples of that format. The number converted: 0 for any other format.
int64_t ConvertFloatToEncoderSamples(uint8_t* out,
                                     const float* in,
                                     int64_t count,
                                     AVSampleFormat format);

// Turns the first DVD contrast command 03 03 7F 04 F0 00 in `bytes` (searched up to 6 bytes
// before the end) into 03 03 7F 04 F8 80. True when one was found.
bool PatchDvdSubtitleContrast(uint8_t* bytes, size_t size);
