/*
 * Starts command-line audio tools as child processes and turns what they print into sample
 * vectors, header fields or patched test files. RunTool is the base: it starts a program, drains
 * its standard output through a pipe and then collects its exit status. The sample readers ask a
 * tool for raw output on that pipe and decode the bytes, giving an empty vector when the tool
 * fails. The two fixture writers let ffmpeg make a valid file, then overwrite a few header bytes
 * in place, so the file's length stays the same.
 */
#include "tests/support/audio_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/spawn.h"

namespace tarvel::test {
namespace {

// Collects everything the child writes into `fd` until it closes it.
void Drain(int fd, std::string* out) {
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    // A signal can interrupt the read before any data comes; without the retry the output would be
    // cut short. Other errors end the loop just as end of file does.
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    // With no `out` the bytes are still read, so that a child with much output does not block on a
    // full pipe.
    if (out)
      out->append(chunk, size_t(got));
  }
}

std::vector<std::string> SoxExport(const std::string& path, const char* encoding, int bits) {
  return {"sox", "-D", path, "-t", "raw", "-e", encoding, "-b", std::to_string(bits), "-"};
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, std::string* out, std::string* err) {
  if (argv.empty())
    return -1;
  std::vector<const char*> args;
  for (const std::string& a : argv)
    args.push_back(a.c_str());
  // The vector borrows the strings of `argv`, and the null entry marks its end for the spawn.
  args.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    return -1;
  // Standard error goes to an unlinked file, read back after the child ended.
  int errFd = -1;
  // A file needs no reader while the child runs, so a child that writes many errors cannot stall
  // while only the output pipe is drained.
  if (err) {
    char errPath[] = "/tmp/tarvel_tool_stderr_XXXXXX";
    errFd = mkostemp(errPath, O_CLOEXEC);
    if (errFd < 0) {
      close(pipeFds[0]);
      close(pipeFds[1]);
      return -1;
    }
    unlink(errPath);
  }
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid = -1;
  const bool spawned =
      sys::SpawnProcessWithStdio(args.data(), sys::SpawnStdio{devNull, pipeFds[1], errFd}, &pid);
  if (devNull >= 0)
    close(devNull);
  // Our copy of the write end must go before Drain, which otherwise would never see end of file.
  close(pipeFds[1]);
  if (!spawned) {
    close(pipeFds[0]);
    if (errFd >= 0)
      close(errFd);
    return -1;
  }
  // Drained before waiting: a child with more output than the pipe holds would not exit until
  // someone reads it.
  Drain(pipeFds[0], out);
  close(pipeFds[0]);
  const int status = sys::WaitForProcessExit(pid);
  if (errFd >= 0) {
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // text.
    lseek(errFd, 0, SEEK_SET);
    Drain(errFd, err);
    close(errFd);
  }
  return status;
}

bool RunSox(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sox", "-D"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv) == 0;
}

bool RunFfmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg",    "-hide_banner", "-nostdin",
                                   "-loglevel", "error",        "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv) == 0;
}

std::vector<int32_t> SoxSignedSamples(const std::string& path, int bits) {
  std::string raw;
  std::vector<int32_t> samples;
  if (RunTool(SoxExport(path, "signed", bits), &raw) != 0)
    return samples;
  const size_t width = size_t(bits / 8);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data());
  for (size_t i = 0; i + width <= raw.size(); i += width) {
    uint32_t word = 0;
    for (size_t b = 0; b < width; ++b)
      word |= uint32_t(p[i + b]) << (8 * b);
    // Sign-extend from `bits` bits.
    uint32_t shift = 32 - uint32_t(bits);
    // The cast comes before the right shift, which therefore copies the sign bit. With 16 bits,
    // bytes FE FF give the word 0xFFFE, shifted left to 0xFFFE0000 and back to -2.
    samples.push_back(int32_t(word << shift) >> shift);
  }
  return samples;
}

std::vector<int32_t> SoxUnsigned8Samples(const std::string& path) {
  std::string raw;
  std::vector<int32_t> samples;
  if (RunTool(SoxExport(path, "unsigned", 8), &raw) != 0)
    return samples;
  for (unsigned char c : raw)
    samples.push_back(c);
  return samples;
}

std::vector<float> SoxFloatSamples(const std::string& path, int bits) {
  std::string raw;
  std::vector<float> samples;
  if (RunTool(SoxExport(path, "floating-point", bits), &raw) != 0)
    return samples;
  if (bits == 64) {
    for (size_t i = 0; i + 8 <= raw.size(); i += 8) {
      double d;
      memcpy(&d, raw.data() + i, 8);
      samples.push_back(float(d));
    }
  } else {
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
      float f;
      memcpy(&f, raw.data() + i, 4);
      samples.push_back(f);
    }
  }
  return samples;
}

bool SoxInfo(const std::string& path, SoxFileInfo* info) {
  std::string rate, channels, frames;
  // `info` stays untouched unless all three calls succeed.
  if (RunTool({"soxi", "-r", path}, &rate) != 0 || RunTool({"soxi", "-c", path}, &channels) != 0 ||
      RunTool({"soxi", "-s", path}, &frames) != 0)
    return false;
  info->rateHz = atoi(rate.c_str());
  info->channels = atoi(channels.c_str());
  info->frames = atoll(frames.c_str());
  return true;
}

std::vector<float> FfmpegFloatSamples(const std::string& path) {
  std::string bytes;
  if (RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-f",
               "f32le", "-"},
              &bytes) != 0)
    return {};
  std::vector<float> samples(bytes.size() / 4);
  if (!samples.empty())
    memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

int64_t WriteG726WavClaimingForTesting(const std::string& path, uint32_t claimedSamples) {
  if (!RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=1:sample_rate=8000", "-c:a",
                  "g726", "-b:a", "32k", path}))
    return -1;
  // Counted before the chunk is patched, so the claim cannot affect it.
  const int64_t decoded = int64_t(FfmpegFloatSamples(path).size());
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  static const char kFact[] = "fact\x04\0\0\0";
  const auto fact = std::search(bytes.begin(), bytes.end(), kFact, kFact + 8);
  if (fact == bytes.end() || bytes.end() - fact < 12)
    return -1;
  // Low byte first, after the 4-byte tag and 4-byte size: 8000 is stored as 40 1F 00 00.
  for (int i = 0; i < 4; ++i)
    fact[8 + i] = uint8_t(claimedSamples >> (8 * i));
  return decoded > 0 && WriteFileBytes(path, bytes) ? decoded : -1;
}

bool WriteMp4WithPacketsOutOfTimeForTesting(const std::string& path, uint32_t packetsInTime) {
  if (!RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=1:sample_rate=8000", "-c:a",
                  "aac", path}))
    return false;
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // "stts", version and flags, 2 entries: (8 packets of 1024 ticks), (1 packet of 832).
  static const uint8_t kTimes[] = {'s', 't', 't', 's', 0, 0, 0, 0, 0, 0, 0, 2,
                                   0,   0,   0,   8,   0, 0, 4, 0, 0, 0, 0, 1};
  const auto times = std::search(bytes.begin(), bytes.end(), kTimes, kTimes + sizeof kTimes);
  // 28 bytes are the 12 matched before the entries plus two entries of 8.
  if (times == bytes.end() || bytes.end() - times < 28)
    return false;
  constexpr uint32_t kOutOfTime = 0x7fffffff;
  // Each pair is a packet count and a duration. For 3 the table reads 3 packets of 1024, then the
  // rest out of time; for 0 the first entry becomes one packet already out of time, which avoids a
  // count of zero.
  const uint32_t entries[4] = {packetsInTime > 0 ? packetsInTime : 1,
                               packetsInTime > 0 ? 1024 : kOutOfTime, kOutOfTime, kOutOfTime};
  for (int entry = 0; entry < 4; ++entry) {
    for (int byte = 0; byte < 4; ++byte)
      times[12 + 4 * entry + byte] = uint8_t(entries[entry] >> (24 - 8 * byte));
  }
  return WriteFileBytes(path, bytes);
}

}  // namespace tarvel::test
