#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds DSS dictation files for tests from the format's layout, since the project keeps no
// recordings: 512-byte blocks; the header blocks first (byte 0 counts them, bytes 1-3 are the
// marker "dss", or "enc" for an encrypted file; the author, the record times, the coding byte and
// a comment sit at fixed places); then audio blocks of a 6-byte block header and 506 bytes of
// frames that run on from block to block. The frames' bits are a fixed pseudo-random pattern: a
// decoder makes a noise of them, whose length is what the tests measure.
namespace tarvel::test {

struct DssFileSpec {
  // kOther stands for the codings that FFmpeg does not decode (its frames are built as long
  // play's).
  enum class Coding : uint8_t { kStandardPlay = 0, kOther = 1, kLongPlay = 2 };
  Coding coding = Coding::kStandardPlay;
  int frames = 84;
  int headerBlocks = 2;  // 2 or 3
  const char* marker = "dss";
};

inline constexpr int kDssBlockBytes = 512;
inline constexpr int kDssBlockHeaderBytes = 6;
// Standard play: 264 samples a frame at 11025 Hz; frames are stored in pairs of 42 and 40 bytes.
inline constexpr int kDssSpRateHz = 11025;
inline constexpr int kDssSpFrameSamples = 264;
// Long play (G.723.1 at 6.3 kbit/s): 240 samples a frame at 8000 Hz, 24 bytes a frame.
inline constexpr int kDssLpRateHz = 8000;
inline constexpr int kDssLpFrameSamples = 240;
inline constexpr int kDssLpFrameBytes = 24;

// Recordings of both codings and both header sizes, named as files (one in upper case), with the
// rate they decode at.
struct DssFixture {
  const char* name;
  DssFileSpec spec;
  int rateHz;
};
inline constexpr DssFixture kDssFixtures[] = {
    {"standard play.dss", {DssFileSpec::Coding::kStandardPlay, 84, 2, "dss"}, kDssSpRateHz},
    {"THREE HEADER BLOCKS.DSS", {DssFileSpec::Coding::kStandardPlay, 85, 3, "dss"}, kDssSpRateHz},
    {"long play.dss", {DssFileSpec::Coding::kLongPlay, 100, 2, "dss"}, kDssLpRateHz},
};

// The samples a decoder makes of the file `spec` describes.
inline int64_t DssFileSamples(const DssFileSpec& spec) {
  return int64_t(spec.frames) * (spec.coding == DssFileSpec::Coding::kStandardPlay
                                     ? kDssSpFrameSamples
                                     : kDssLpFrameSamples);
}

inline std::vector<uint8_t> BuildDssFile(const DssFileSpec& spec) {
  std::vector<uint8_t> file(size_t(spec.headerBlocks) * kDssBlockBytes, 0);
  file[0] = uint8_t(spec.headerBlocks);
  memcpy(&file[1], spec.marker, 3);
  const auto put = [&file](size_t at, const char* text) { memcpy(&file[at], text, strlen(text)); };
  put(0x0c, "TYPIST01");                         // author, 16 bytes
  put(0x26, "261216093000");                     // recording started, YYMMDDhhmmss
  put(0x32, "261216093010");                     // recording ended
  file[0x2a4] = uint8_t(spec.coding);            // the coding of the frames
  put(0x31e, "a dictation made for the tests");  // comment, 64 bytes

  // The frames' bytes as one stream, each frame's first byte keeping the bits that name its kind.
  std::vector<uint8_t> stream;
  uint32_t noise = 0x2545f491u;
  const auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return uint8_t(noise >> 24);
  };
  std::vector<size_t> frameStarts;
  for (int frame = 0; frame < spec.frames; ++frame) {
    frameStarts.push_back(stream.size());
    if (spec.coding == DssFileSpec::Coding::kStandardPlay) {
      const int bytes = frame % 2 == 0 ? 42 : 40;
      for (int i = 0; i < bytes; ++i)
        stream.push_back(next());
    } else {
      stream.push_back(uint8_t(next() & 0xfc));  // low bits 0: a full-rate frame
      for (int i = 1; i < kDssLpFrameBytes; ++i)
        stream.push_back(next());
    }
  }

  // Audio blocks; the last one ends with the last frame. Each block header tells where the first
  // frame that starts in the block begins (in 16-bit words) and how many frames start there, as a
  // reader that seeks needs.
  constexpr size_t kPayload = kDssBlockBytes - kDssBlockHeaderBytes;
  size_t nextFrame = 0;
  for (size_t at = 0; at < stream.size(); at += kPayload) {
    const size_t end = std::min(stream.size(), at + kPayload);
    uint8_t header[kDssBlockHeaderBytes] = {};
    size_t first = nextFrame;
    while (nextFrame < frameStarts.size() && frameStarts[nextFrame] < end)
      ++nextFrame;
    if (first < nextFrame) {
      const bool secondOfPair = spec.coding == DssFileSpec::Coding::kStandardPlay && first % 2 == 1;
      const size_t offset = kDssBlockHeaderBytes + (frameStarts[first] - at);
      header[0] = secondOfPair ? 0x80 : 0;
      header[1] = uint8_t((offset - (secondOfPair ? 2 : 0)) / 2);
      header[2] = uint8_t(nextFrame - first);
    }
    file.insert(file.end(), header, header + kDssBlockHeaderBytes);
    file.insert(file.end(), stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(end));
  }
  return file;
}

}  // namespace tarvel::test
