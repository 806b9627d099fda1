#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/coreaudio/hardware_virtual.h"

namespace tarvel::test {

// A stereo virtual output device ("out") that keeps what it plays in the WAV at `capturePath`.
inline coreaudio::VirtualDeviceConfig CaptureOutputConfig(const std::string& capturePath,
                                                          double rateHz,
                                                          uint32_t periodFrames) {
  coreaudio::VirtualDeviceConfig config;
  config.uid = "out";
  config.name = "Out";
  config.outputStreams = {2};
  config.nominalRateHz = rateHz;
  config.periodFrames = periodFrames;
  config.captureWavPath = capturePath;
  return config;
}

// A virtual input device ("mic") of `channels` channels whose input plays the WAV at `inputPath`.
inline coreaudio::VirtualDeviceConfig MicInputConfig(const std::string& inputPath,
                                                     double rateHz,
                                                     uint32_t channels = 1) {
  coreaudio::VirtualDeviceConfig config;
  config.uid = "mic";
  config.name = "Mic";
  config.inputStreams = {channels};
  config.nominalRateHz = rateHz;
  config.inputWavPath = inputPath;
  return config;
}

// Channel 0 of what a virtual output device captured (its capture WAV: a 44-byte header, then
// 32-bit stereo samples), as fractions of full scale. Empty when the file cannot be read.
inline std::vector<double> CapturedChannel0(const std::string& path) {
  std::vector<double> samples;
  std::ifstream file(path, std::ios::binary);
  char header[44];
  if (!file.read(header, sizeof header))
    return samples;
  uint32_t bytes = 0;
  std::memcpy(&bytes, header + 40, 4);
  std::vector<int32_t> raw(bytes / 4);
  file.read(reinterpret_cast<char*>(raw.data()), bytes);
  for (size_t i = 0; i < raw.size(); i += 2)
    samples.push_back(raw[i] / 2147483648.0);
  return samples;
}

}  // namespace tarvel::test
