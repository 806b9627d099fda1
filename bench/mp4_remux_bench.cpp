// Remuxes about 1 GB of H.264 and AAC (made once by ffmpeg in $TMPDIR, size set by
// TARVEL_REMUX_BENCH_MB) into MP4 and MOV with the program's writers, reading the packets with
// libavformat, and times the same remux by `ffmpeg -c copy`. Prints wall seconds and the ratios.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "export/mp4/mov_writer.h"
#include "export/mp4/mp4_writer.h"
#include "export/output/output_file_handle.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// Times a stream copy, in which packets move from one container to another without being decoded
// or encoded. main makes sure the source clip exists, then for each container runs RemuxWithWriter
// and an ffmpeg child process on that same clip, one after the other. RemuxWithWriter declares the
// tracks from the demuxed streams, begins the writer, feeds it packets in file order, finishes it
// and commits the output handle. The first failed step ends the program with exit code 1.
extern char** environ;

namespace {

// The monotonic clock does not jump when the system time is set, so only the difference of two
// calls has a meaning.
double WallSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Takes the arguments by value because argv needs mutable pointers; they point into these strings,
// which live until the child has been waited for. The program is looked up in PATH, and a child
// killed by a signal counts as failed, as does a nonzero exit code.
bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One remux by the program's writer; false when anything failed.
bool RemuxWithWriter(const std::string& source, const std::string& target, uint32_t container) {
  const ffmpeg::Api& ff = ffmpeg::SystemApi();
  AVFormatContext* input = nullptr;
  // The entry is a function pointer that may be null, so it is tested before the call.
  if (!ff.avformat_open_input || ff.avformat_open_input(&input, source.c_str(), nullptr, nullptr))
    return false;
  if (ff.avformat_find_stream_info(input, nullptr) < 0)
    return false;
  ExportSettings settings;
  // These describe what the source already holds, since nothing is encoded here; the codecs and
  // the 128 kbit/s match the ffmpeg command in main.
  settings.containerId = container;
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  settings.audioFormat.bitRateKbps = 128;
  OutputFileHandle handle;
  if (!handle.Open(target.c_str()))
    return false;
  bool ok = true;
  {
    // The writer keeps to this inner scope so that it is destroyed before the handle it was given
    // is committed.
    std::unique_ptr<Mp4Writer> writer = container == kContainerMov
                                            ? std::make_unique<MovWriter>(&handle, settings)
                                            : std::make_unique<Mp4Writer>(&handle, settings);
    // Maps an input stream index to the writer's track number. It stays -1 for a stream that is
    // neither video nor audio, and streams after the second are ignored.
    int streamOf[2] = {-1, -1};
    uint32_t expectedFrames = 0;
    for (unsigned i = 0; i < input->nb_streams && i < 2; ++i) {
      const AVStream* stream = input->streams[i];
      const AVCodecParameters* par = stream->codecpar;
      if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const double fps = av_q2d(stream->avg_frame_rate);
        streamOf[i] = writer->AddVideoTrack(par->width, par->height, fps);
        writer->SetVideoCodecData(par->extradata, par->extradata_size);
        expectedFrames = uint32_t(stream->nb_frames);
      } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        streamOf[i] = writer->AddAudioTrack(par->sample_rate);
        writer->SetAudioCodecData(par->extradata, par->extradata_size);
      }
    }
    // The reserve is sized from the video frame count: 10000 frames give 36 * 10000 + 2000 =
    // 362000. A count of 0, which libavformat reports when it does not know the number, asks for
    // no reserve.
    writer->SetMoovReserve(expectedFrames ? 36 * expectedFrames + 2000 : 0);
    ok = writer->Begin();
    AVPacket* packet = ff.av_packet_alloc();
    while (ok && ff.av_read_frame(input, packet) >= 0) {
      const int index = packet->stream_index;
      if (index < 2 && streamOf[index] >= 0) {
        EncodedPacket encoded;
        // Times stay in the input stream's own ticks, and its time base travels with each packet,
        // so nothing is rescaled or rounded here.
        encoded.presentationTime = packet->pts;
        encoded.decodingTime = packet->dts;
        encoded.timeBaseNum = input->streams[index]->time_base.num;
        encoded.timeBaseDen = input->streams[index]->time_base.den;
        encoded.flags = (packet->flags & AV_PKT_FLAG_KEY) ? kPacketKeyFrame : 0;
        // Borrowed from the demuxer's packet, which must therefore not be unreferenced until
        // WritePacket has returned.
        encoded.data = packet->data;
        encoded.size = uint64_t(packet->size);
        ok = writer->WritePacket(encoded, streamOf[index]);
      }
      // Runs for skipped packets too, because av_read_frame hands over a new reference each time.
      ff.av_packet_unref(packet);
    }
    ff.av_packet_free(&packet);
    ok = ok && writer->Finish();
  }
  ff.avformat_close_input(&input);
  return handle.Commit() && ok;
}

}  // namespace

int main() {
  const char* tmp = getenv("TMPDIR");
  const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp");
  const char* mbText = getenv("TARVEL_REMUX_BENCH_MB");
  const long megabytes = mbText ? atol(mbText) : 1024;
  // The size is part of the name, so clips of different sizes can coexist and a later run with the
  // same size finds its clip and skips the encode.
  const std::string source = folder + "/tarvel_remux_bench_" + std::to_string(megabytes) + ".mp4";
  struct stat info;
  if (stat(source.c_str(), &info) != 0) {
    // Lossless 720p H.264 with B-frames, cut at the size by ffmpeg's -fs.
    const std::string seconds = std::to_string(megabytes + 10);
    // The duration grows with the size: 1024 MB asks for 1034 seconds, while -fs sets the limit of
    // 1024 * 1024 * 1024 = 1073741824 bytes. Whichever is reached first ends the clip.
    const std::vector<std::string> make = {
        "ffmpeg",
        "-hide_banner",
        "-loglevel",
        "error",
        "-y",
        "-f",
        "lavfi",
        "-i",
        "testsrc2=size=1280x720:rate=25:duration=" + seconds,
        "-f",
        "lavfi",
        "-i",
        "sine=frequency=440:sample_rate=48000:duration=" + seconds,
        "-ac",
        "2",
        "-c:v",
        "libx264",
        "-preset",
        "ultrafast",
        "-qp",
        "0",
        "-bf",
        "2",
        "-c:a",
        "aac",
        "-b:a",
        "128k",
        "-fs",
        std::to_string(megabytes * 1024 * 1024),
        source};
    printf("making %ld MB of H.264 and AAC in %s\n", megabytes, source.c_str());
    if (!Run(make)) {
      fprintf(stderr, "ffmpeg could not make the source\n");
      return 1;
    }
  }
  printf("%-6s %12s %12s %8s\n", "format", "ours (s)", "ffmpeg (s)", "ratio");
  for (uint32_t container : {kContainerMp4, kContainerMov}) {
    const char* extension = container == kContainerMov ? "mov" : "mp4";
    const std::string ours = folder + "/tarvel_remux_bench_ours." + extension;
    const std::string theirs = folder + "/tarvel_remux_bench_ffmpeg." + extension;
    double start = WallSeconds();
    if (!RemuxWithWriter(source, ours, container)) {
      fprintf(stderr, "our %s remux failed\n", extension);
      return 1;
    }
    const double oursSeconds = WallSeconds() - start;
    // The peer's time includes starting the ffmpeg process and waiting for its exit.
    start = WallSeconds();
    if (!Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", source, "-c", "copy",
              theirs})) {
      fprintf(stderr, "ffmpeg's %s remux failed\n", extension);
      return 1;
    }
    const double theirSeconds = WallSeconds() - start;
    // A ratio below 1 means the program's writer was faster: 2 s against 4 s prints 0.50.
    printf("%-6s %12.2f %12.2f %8.2f\n", extension, oursSeconds, theirSeconds,
           oursSeconds / theirSeconds);
    // Both results go before the next container is tried, which limits the disk space needed; the
    // source stays for later runs.
    unlink(ours.c_str());
    unlink(theirs.c_str());
  }
  return 0;
}
