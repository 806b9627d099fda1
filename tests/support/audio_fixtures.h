#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"  // ReadFileBytes, WriteFileBytes

// Test fixtures made at test time with the reference tools sox and ffmpeg, and their readings of
// files, used as oracles for the audio readers. Tools are started with an argument vector
// (the platform's spawn), never through a shell.
namespace tarvel::test {

// Runs argv[0] (looked up in PATH) with the rest of `argv` as arguments. Its standard output goes
// to `*out` when given (else it is dropped); standard error goes to `*err` when given (else it is
// passed through). Returns the exit status, or -1 when the program could not be started or did
// not exit normally.
int RunTool(const std::vector<std::string>& argv,
            std::string* out = nullptr,
            std::string* err = nullptr);

// Runs sox with `args` (sox's global option -D, no dither, comes first); true when it exits 0.
bool RunSox(const std::vector<std::string>& args);
// Runs ffmpeg with `args` after "-hide_banner -nostdin -loglevel error -y"; true when it exits 0.
bool RunFfmpeg(const std::vector<std::string>& args);

// The samples of `path` (all channels interleaved) as `sox path -t raw` exports them:
// signed integers of `bits` bits (8, 16, 24 or 32) in their natural range.
std::vector<int32_t> SoxSignedSamples(const std::string& path, int bits);
// The same as unsigned 8-bit bytes.
std::vector<int32_t> SoxUnsigned8Samples(const std::string& path);
// The same as 32-bit floats (`bits` 32) or 64-bit floats narrowed to float (`bits` 64).
std::vector<float> SoxFloatSamples(const std::string& path, int bits);

// The interleaved float samples that ffmpeg itself decodes from `path` (empty when it fails).
std::vector<float> FfmpegFloatSamples(const std::string& path);

// Writes at `path` a second of a tone at 8 kHz in a G.726 WAV made by ffmpeg, whose "fact" chunk
// then claims `claimedSamples`. Returns the samples ffmpeg decodes of it, or -1 when it could not
// be made.
int64_t WriteG726WavClaimingForTesting(const std::string& path, uint32_t claimedSamples);

// Writes at `path` an MPEG-4 file made by ffmpeg of a second of AAC at 8 kHz (9 packets) whose
// timing table then keeps its first `packetsInTime` packets in time and puts the others 2^31 - 1
// ticks apart: ffmpeg decodes only the packets in time (none for 0), though the file still says
// it lasts a second. True when it was made.
bool WriteMp4WithPacketsOutOfTimeForTesting(const std::string& path, uint32_t packetsInTime);

// What sox reads in a file's header: sample rate, channels and length in frames.
struct SoxFileInfo {
  int rateHz = 0;
  int channels = 0;
  int64_t frames = 0;
};
// True when sox could tell all three.
bool SoxInfo(const std::string& path, SoxFileInfo* info);

}  // namespace tarvel::test
