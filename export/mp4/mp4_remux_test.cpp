// Remuxes real encoded media (made by ffmpeg, read back with libavformat) through the MP4 and MOV
// writers and has ffprobe, ffmpeg, GStreamer and MediaInfo read what they wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/mp4/h264_nal_units.h"
#include "export/mp4/mov_writer.h"
#include "export/mp4/mp4_writer.h"
#include "export/output/video_output_file.h"
#include "export/output/writer_selection.h"
#include "export/settings/export_codecs.h"
#include "export/settings/export_settings.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/demuxed_media_for_testing.h"
#include "tests/support/encoded_packet_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/iso_boxes_for_testing.h"
#include "tests/support/process_temp_path.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::BoxTypes;
using tarvel::test::DemuxedMedia;
using tarvel::test::DemuxedPacket;
using tarvel::test::DemuxForTesting;
using tarvel::test::FindIsoBox;
using tarvel::test::IsoBox;
using tarvel::test::ProcessTempPath;
using tarvel::test::ReadBig;
using tarvel::test::ReadFileBytes;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;
using tarvel::test::ToEncodedPacket;
using tarvel::test::TopLevelBoxes;
using tarvel::test::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

// The frame counts and durations the tests expect follow from these three: 3 s at 25 fps is 75
// frames, and an AAC packet lasts 1024 / 48000 s, about 21.3 ms.
constexpr int kSourceFps = 25;
constexpr int kSourceSampleRate = 48000;
constexpr int kAacFrameSamples = 1024;

// Three seconds of 25 fps H.264 (with `bFrames` B-frames) and stereo AAC, made by ffmpeg once
// per process; the tests only read it.
std::string MakeH264Source(int bFrames) {
  // Keyed by the number of B-frames, since sources with different counts are different files;
  // `path` carries the same number so that they do not overwrite each other.
  static std::map<int, std::string> made;
  if (auto it = made.find(bFrames); it != made.end())
    return it->second;
  const std::string path = ProcessTempPath("source-b" + std::to_string(bFrames) + ".mp4");
  // The group length of 25 frames puts a key frame at least once per second, so the byte-stream
  // form repeats its parameter sets during the file.
  const bool encoded = RunFfmpeg({"-f",       "lavfi",
                                  "-i",       "testsrc2=size=320x240:rate=25:duration=3",
                                  "-f",       "lavfi",
                                  "-i",       "sine=frequency=440:sample_rate=48000:duration=3",
                                  "-ac",      "2",
                                  "-c:v",     "libx264",
                                  "-bf",      std::to_string(bFrames),
                                  "-g",       "25",
                                  "-pix_fmt", "yuv420p",
                                  "-c:a",     "aac",
                                  "-b:a",     "128k",
                                  path});
  EXPECT_TRUE(encoded);
  // A failed run is not remembered, so the next test that asks tries ffmpeg again instead of
  // getting the name of a broken file.
  if (encoded)
    made[bFrames] = path;
  return path;
}

// The same packets in byte-stream form, as an encoder without a global header gives them: each
// 4-byte length becomes a start code, and key frames carry the parameter sets of the avcC record.
void ToByteStream(DemuxedMedia* media) {
  // An avcC record has five fixed bytes, then the counted sequence sets, then the counted picture
  // sets; each set has a 2-byte big-endian length before it.
  const Bytes& avcC = media->videoConfig;
  Bytes sets;
  size_t at = 5;
  for (int kind = 0; kind < 2 && at < avcC.size(); ++kind) {
    // The sequence set count shares its byte with three reserved bits, so 0xE1 means one set; the
    // picture set count has the whole byte.
    const int count = kind == 0 ? (avcC[at] & 0x1F) : avcC[at];
    ++at;
    for (int i = 0; i < count && at + 2 <= avcC.size(); ++i) {
      const size_t length = (size_t(avcC[at]) << 8) | avcC[at + 1];
      sets.insert(sets.end(), {0, 0, 0, 1});
      sets.insert(sets.end(), avcC.begin() + at + 2, avcC.begin() + at + 2 + length);
      at += 2 + length;
    }
  }
  for (DemuxedPacket& packet : media->packets) {
    if (!packet.video)
      continue;
    // Key frames start with the parameter sets because the writer looks for them in key frames
    // when it was given no configuration.
    Bytes annexB = packet.key ? sets : Bytes();
    // Walks the length-prefixed units: a length of 5 puts the next length field 9 bytes further
    // on. The output has the same size, apart from the sets, because a 4-byte start code replaces
    // a 4-byte length.
    for (size_t i = 0; i + 4 <= packet.data.size();) {
      const size_t length = size_t(ReadBig(packet.data, i, 4));
      annexB.insert(annexB.end(), {0, 0, 0, 1});
      annexB.insert(annexB.end(), packet.data.begin() + i + 4,
                    packet.data.begin() + i + 4 + length);
      i += 4 + length;
    }
    packet.data = annexB;
  }
  // With the record gone, a test cannot hand it to the writer by mistake, and the writer has to
  // take its configuration from the packets.
  media->videoConfig.clear();
}

// The defaults describe a plain H.264 MP4 that gets its configuration up front, has no room
// reserved for the `moov` and is finished normally.
struct RemuxOptions {
  uint32_t container = kContainerMp4;
  uint32_t videoCodec = kCodecH264;
  bool giveVideoConfig = true;
  uint32_t expectedFrames = 0;
  // Packets to write before the output is dropped without its Finish (-1: all, then Finish);
  // the file as it stood is copied to `cutCopy`.
  int stopAfter = -1;
  std::string cutCopy;
  // Called before packet `index` is written.
  std::function<void(size_t index)> beforePacket;
};

// Writes `media` through the export output for `options`; returns the output's path.
std::string Remux(const DemuxedMedia& media, const RemuxOptions& options) {
  ExportSettings settings;
  settings.containerId = options.container;
  settings.videoCodec = options.videoCodec;
  settings.audioCodec = kCodecAac;
  settings.audioFormat.bitRateKbps = 128;
  settings.expectedFrameCount = options.expectedFrames;
  const std::string path = TempPath(options.container == kContainerMov ? "out.mov" : "out.mp4");
  auto output = MakeCounted<VideoOutputFile>(settings, false, path.c_str());
  // The cast below relies on this kind: GetWriter's result is treated as an Mp4Writer without a
  // further check.
  EXPECT_EQ(output->GetWriterKind(), kWriterKindMp4Family);
  // MOV and MP4 settings get the MP4 family's writers.
  auto* writer = static_cast<Mp4Writer*>(output->GetWriter());
  const int32_t video = writer->AddVideoTrack(media.width, media.height, media.frameRate);
  // Media without sound gets no audio track; the SetAudioCodecData call further down then changes
  // nothing, since the writer ignores it without such a track.
  const int32_t audio = media.audioPackets > 0 ? writer->AddAudioTrack(media.sampleRate) : -1;
  // Tracks take slots in the order they are added, so the video, added first, has to be track 0.
  EXPECT_EQ(video, 0);
  if (options.giveVideoConfig)
    writer->SetVideoCodecData(media.videoConfig.data(), media.videoConfig.size());
  writer->SetAudioCodecData(media.audioConfig.data(), media.audioConfig.size());
  EXPECT_TRUE(writer->Begin());
  int written = 0;
  for (const DemuxedPacket& packet : media.packets) {
    // `written` starts at 0 and rises, so the default of -1 does not match and the loop runs
    // through the packets to the end.
    if (written == options.stopAfter)
      break;
    if (options.beforePacket)
      options.beforePacket(size_t(written));
    EXPECT_TRUE(writer->WritePacket(ToEncodedPacket(packet), packet.video ? video : audio));
    ++written;
  }
  // The copy has to be taken while `output` still exists, because the writer's destructor
  // completes the file and would write the final `moov` into it.
  if (options.stopAfter >= 0) {
    EXPECT_TRUE(
        WriteFileBytes(options.cutCopy, ReadFileBytes(output->GetOutputHandle()->TempPath())));
    return path;  // dropped without Finish
  }
  EXPECT_TRUE(output->Finish());
  return path;
}

// ffprobe's "flat" reading of the streams: "streams.stream.0.codec_type" -> "video".
std::map<std::string, std::string> ProbeStreams(const std::string& path) {
  // With -count_frames ffprobe decodes the streams and counts what comes out, so nb_read_frames
  // does not merely repeat a number from the file's header.
  std::string out;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                     "stream=codec_type,codec_name,nb_read_frames,duration", "-of", "flat", path},
                    &out),
            0);
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      continue;
    std::string value = line.substr(equals + 1);
    // Strings come in quotes and numbers may not, so the quotes are removed only where they are
    // present.
    if (value.size() >= 2 && value.front() == '"')
      value = value.substr(1, value.size() - 2);
    values[line.substr(0, equals)] = value;
  }
  return values;
}

// The CRCs of the decoded video frames.
std::vector<std::string> VideoFrameCrcs(const std::string& path) {
  // The framecrc muxer writes one line per decoded frame with the checksum in its last field, and
  // header lines that begin with '#'. Two files whose lists are equal show the same pictures in
  // the same order.
  std::string out;
  EXPECT_EQ(
      RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framecrc", "-"}, &out),
      0);
  std::vector<std::string> crcs;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#')
      crcs.push_back(line.substr(line.rfind(',') + 1));
  }
  return crcs;
}

// What `ffmpeg -f null` says while decoding every packet (nothing when the file is sound).
std::string DecodeErrors(const std::string& path) {
  // At this log level ffmpeg prints only errors, so the text from its error stream is the finding
  // itself; the exit code alone would miss damage that the decoder conceals.
  std::string err;
  EXPECT_EQ(
      RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, nullptr, &err),
      0);
  return err;
}

int DecodedVideoFrames(const std::string& path) {
  return int(VideoFrameCrcs(path).size());
}

// `topLevel` lists the expected top-level box types in file order, separated by spaces. That order
// shows whether the `moov` went into the reserve before the `mdat` or to the end.
struct RemuxCase {
  const char* name;
  uint32_t container;
  bool giveVideoConfig;
  uint32_t expectedFrames;
  const char* topLevel;
};

class Mp4RemuxTest : public ::testing::TestWithParam<RemuxCase> {};

TEST_P(Mp4RemuxTest, ReadersSeeTheSourcesFramesAndSound) {
  const RemuxCase& c = GetParam();
  // B-frames make the presentation order differ from the stored order, so the composition offsets
  // have to be right for the frames to match the source.
  const std::string source = MakeH264Source(2);
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  ASSERT_EQ(media.videoPackets, 3 * kSourceFps);
  if (!c.giveVideoConfig)
    ToByteStream(&media);
  RemuxOptions options;
  options.container = c.container;
  options.giveVideoConfig = c.giveVideoConfig;
  options.expectedFrames = c.expectedFrames;
  const std::string path = Remux(media, options);

  const Bytes bytes = ReadFileBytes(path);
  EXPECT_EQ(BoxTypes(TopLevelBoxes(bytes)), c.topLevel);
  IsoBox avcC;
  ASSERT_TRUE(FindIsoBox(bytes, "moov/trak/mdia/minf/stbl/stsd/avc1/avcC", &avcC));
  // A box of 8 bytes is a bare header, so a larger one proves that configuration bytes arrived,
  // whether given up front or found in the packets.
  EXPECT_GT(avcC.size, 8u);

  // The source's readings are the same for every case: read once.
  static const auto sourceStreams = ProbeStreams(source);
  // Checksums of the source's decoded frames are the reference: a remux must not change a single
  // picture.
  static const auto sourceCrcs = VideoFrameCrcs(source);
  auto streams = ProbeStreams(path);
  EXPECT_EQ(streams["streams.stream.0.codec_name"], "h264");
  EXPECT_EQ(streams["streams.stream.1.codec_name"], "aac");
  EXPECT_EQ(streams.count("streams.stream.2.codec_type"), 0u);
  EXPECT_EQ(streams["streams.stream.0.nb_read_frames"], std::to_string(3 * kSourceFps));
  EXPECT_EQ(streams["streams.stream.1.nb_read_frames"], std::to_string(media.audioPackets));
  // One frame, 0.04 s, plus a millisecond of tolerance allows for containers that count the first
  // or last frame's time differently.
  EXPECT_NEAR(std::stod(streams["streams.stream.0.duration"]),
              std::stod(sourceStreams.at("streams.stream.0.duration")), 1.0 / kSourceFps + 1e-3);
  // Remux sets no played range, so every packet counts in full: 141 packets, for example, would
  // last 141 x 1024 / 48000 = 3.008 s.
  EXPECT_NEAR(std::stod(streams["streams.stream.1.duration"]),
              double(media.audioPackets) * kAacFrameSamples / kSourceSampleRate, 1e-3);
  EXPECT_EQ(DecodeErrors(path), "");
  const auto crcs = VideoFrameCrcs(path);
  EXPECT_EQ(crcs.size(), size_t(3 * kSourceFps));
  // Equal lists mean that the same pictures come out in the same order, which a matching frame
  // count alone would not show.
  EXPECT_EQ(crcs, sourceCrcs);

  // GStreamer's plugin registry, which the test's fresh cache folder would have it build again
  // (seconds of loading every plugin), is kept for the process.
  setenv("GST_REGISTRY", ProcessTempPath("gstreamer-registry.bin").c_str(), 1);
  // GStreamer and MediaInfo parse the file with code of their own, so a mistake that FFmpeg
  // tolerates has a chance to show here.
  std::string discovered;
  EXPECT_EQ(RunTool({"gst-discoverer-1.0", path}, &discovered), 0) << discovered;
  EXPECT_NE(discovered.find("H.264"), std::string::npos) << discovered;
  EXPECT_NE(discovered.find("AAC"), std::string::npos) << discovered;
  std::string info;
  EXPECT_EQ(RunTool({"mediainfo", path}, &info), 0);
  EXPECT_NE(info.find("AVC"), std::string::npos) << info;
  EXPECT_NE(info.find("AAC"), std::string::npos) << info;
}

// 75 frames: 36 x 75 + 2000 bytes of reserve; one expected frame leaves far too little.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Mp4RemuxTest,
    ::testing::Values(
        RemuxCase{"Mp4AvcCAtTheEnd", kContainerMp4, true, 0, "ftyp free mdat moov"},
        RemuxCase{"Mp4ByteStreamAtTheEnd", kContainerMp4, false, 0, "ftyp free mdat moov"},
        RemuxCase{"Mp4AvcCReserved", kContainerMp4, true, 75, "ftyp moov free free mdat"},
        RemuxCase{"Mp4ByteStreamReserved", kContainerMp4, false, 75, "ftyp moov free free mdat"},
        RemuxCase{"Mp4ReserveTooSmall", kContainerMp4, false, 1, "ftyp free free mdat moov"},
        RemuxCase{"MovAvcCAtTheEnd", kContainerMov, true, 0, "ftyp wide mdat moov"},
        RemuxCase{"MovByteStreamAtTheEnd", kContainerMov, false, 0, "ftyp wide mdat moov"},
        RemuxCase{"MovAvcCReserved", kContainerMov, true, 75, "ftyp moov free wide mdat"},
        RemuxCase{"MovByteStreamReserved", kContainerMov, false, 75, "ftyp moov free wide mdat"},
        RemuxCase{"MovReserveTooSmall", kContainerMov, true, 1, "ftyp free wide mdat moov"}),
    [](const ::testing::TestParamInfo<RemuxCase>& info) { return std::string(info.param.name); });

TEST(Mp4RemuxHevcTest, ParameterSetsGivenInByteStreamFormTheHvcC) {
  // MPEG-TS carries HEVC in byte-stream form, so the packets reach the writer with start codes
  // instead of lengths.
  const std::string source = TempPath("source.ts");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v",
                         "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-f",
                         "mpegts", source}));
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  ASSERT_EQ(media.videoPackets, kSourceFps);
  // AddVideoTrack refuses a rate that is not positive and finite, so the known rate is set here
  // whatever the demuxer read.
  media.frameRate = kSourceFps;
  // The video, sequence and picture parameter sets of the first key frame, with 4-byte start
  // codes, as an encoder's header bytes.
  Bytes sets;
  // The source has no sound, so the first packet is a video packet.
  H264::AnnexBUnitReader reader(media.packets[0].data.data(), media.packets[0].data.size());
  const uint8_t* unit = nullptr;
  uint64_t length = 0;
  while (reader.Next(&unit, &length)) {
    // An HEVC unit's type is in bits 1 to 6 of its first byte: 0x40 gives 32 (video), 0x42 gives
    // 33 (sequence) and 0x44 gives 34 (picture parameter set).
    const int type = (unit[0] >> 1) & 0x3F;
    if (type >= 32 && type <= 34) {
      sets.insert(sets.end(), {0, 0, 0, 1});
      sets.insert(sets.end(), unit, unit + length);
    }
  }
  for (bool give : {true, false}) {
    SCOPED_TRACE(give ? "given" : "not given");
    media.videoConfig = give ? sets : Bytes();
    RemuxOptions options;
    options.videoCodec = kCodecHevc;
    options.giveVideoConfig = give;
    const std::string path = Remux(media, options);
    const Bytes bytes = ReadFileBytes(path);
    IsoBox hvcC;
    ASSERT_TRUE(FindIsoBox(bytes, "moov/trak/mdia/minf/stbl/stsd/hvc1/hvcC", &hvcC));
    if (!give) {
      // libx265's units behind the parameter sets have 3-byte start codes: nothing is taken.
      EXPECT_EQ(hvcC.size, 8u);
      continue;
    }
    // In an hvcC, 22 bytes of fixed fields come before the count of parameter set arrays.
    const uint64_t arrays = hvcC.BodyOffset() + 22;
    ASSERT_EQ(bytes[arrays], 3);
    uint64_t at = arrays + 1;
    // The byte that opens an array holds the unit type in its low six bits; 0x20, 0x21 and 0x22
    // are types 32, 33 and 34 with the completeness bit clear.
    for (uint8_t arrayByte : {0x20, 0x21, 0x22}) {
      EXPECT_EQ(bytes[at], arrayByte);
      EXPECT_EQ(ReadBig(bytes, at + 1, 2), 1u);
      // An array with one unit takes 1 type byte, 2 count bytes, 2 length bytes and the unit, so a
      // 24-byte unit moves `at` on by 29.
      at += 5 + ReadBig(bytes, at + 3, 2);
    }
    // Ending exactly at the box's end shows that the lengths are right and that nothing follows
    // the three arrays.
    EXPECT_EQ(at, hvcC.offset + hvcC.size);
    EXPECT_EQ(DecodeErrors(path), "");
    EXPECT_EQ(DecodedVideoFrames(path), kSourceFps);
  }
}

TEST(Mp4RemuxStopTest, AFileStoppedAfterARewriteDecodesWhatItCovers) {
  // Without B-frames the stored order is the display order, so the number of decoded frames tells
  // how many samples the last rewritten `moov` listed.
  const std::string source = MakeH264Source(0);
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  {
    // MP4: the wall clock moves on one second just before the 40th video packet.
    auto restore = runloop::Main().UseVirtualClockForTesting(0);
    int videoSeen = 0;
    size_t fortieth = 0;
    // Audio packets lie between the video packets, so the index of the 40th video packet has to be
    // searched for.
    for (; fortieth < media.packets.size(); ++fortieth) {
      videoSeen += media.packets[fortieth].video ? 1 : 0;
      if (videoSeen == 40)
        break;
    }
    RemuxOptions options;
    // Rewrites need a reserve before the `mdat`; with no expected frames there would be none, and
    // a cut file would have no usable `moov`.
    options.expectedFrames = 75;
    options.cutCopy = TempPath("cut.mp4");
    // One more than the index, so that the 40th video packet itself is written before the stop.
    options.stopAfter = int(fortieth) + 1;
    // The first video packet causes a rewrite, then the clock stands still until this step. The
    // 40th packet is stored before the second is compared, so the rewrite it causes covers 40
    // frames.
    options.beforePacket = [&](size_t index) {
      if (index == fortieth)
        runloop::Main().AdvanceClockForTesting(1000);
    };
    (void)Remux(media, options);
    EXPECT_EQ(DecodedVideoFrames(options.cutCopy), 40);
    EXPECT_EQ(DecodeErrors(options.cutCopy), "");
    // Without the clock's second, only the first video packet's rewrite is there.
    options.beforePacket = nullptr;
    (void)Remux(media, options);
    // The clock keeps its later time, but a new writer starts from -1, so its first video packet
    // rewrites the header and no later one finds a newer second.
    EXPECT_EQ(DecodedVideoFrames(options.cutCopy), 1);
  }
  {
    // MOV: the first rewrite comes with the first video packet at 1 s, the 26th.
    int videoSeen = 0;
    // The loop leaves `stop` as the number of packets up to and including the 26th video packet,
    // whose time is 25 / 25 = 1 s.
    size_t stop = 0;
    for (; stop < media.packets.size() && videoSeen < kSourceFps + 1; ++stop)
      videoSeen += media.packets[stop].video ? 1 : 0;
    RemuxOptions options;
    options.container = kContainerMov;
    options.expectedFrames = 75;
    options.cutCopy = TempPath("cut.mov");
    // One packet fewer leaves the 26th video packet out, so the reserve still holds its empty
    // `moov` and ffprobe finds no stream.
    options.stopAfter = int(stop) - 1;
    (void)Remux(media, options);
    EXPECT_EQ(ProbeStreams(options.cutCopy).count("streams.stream.0.codec_type"), 0u);
    options.stopAfter = int(stop);
    (void)Remux(media, options);
    // The packet that causes the rewrite is already in the tables by then, hence 26 frames and not
    // 25.
    EXPECT_EQ(DecodedVideoFrames(options.cutCopy), kSourceFps + 1);
  }
}

TEST(Mp4RemuxStopTest, AKilledExportLeavesNothingAtThePath) {
  const std::string source = MakeH264Source(2);
  DemuxedMedia media;
  ASSERT_TRUE(DemuxForTesting(source, &media));
  // Remux picks the same name for an MP4, so this is where the child's finished output would
  // appear.
  const std::string path = TempPath("out.mp4");
  // The export runs in a child process because the signal that ends it would otherwise end the
  // test program.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RemuxOptions options;
    options.expectedFrames = 75;
    options.stopAfter = int(media.packets.size() / 2);
    options.cutCopy = TempPath("cut.mp4");
    (void)Remux(media, options);
    // SIGKILL cannot be caught, so the child ends without exit handlers or the test framework's
    // own shutdown.
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Makes sure that the child died by the signal; an ordinary exit would mean that the scenario
  // did not take place.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  struct stat info;
  // stat has to fail: an export that did not finish must leave no file under the final name.
  EXPECT_NE(stat(path.c_str(), &info), 0);
}

}  // namespace
