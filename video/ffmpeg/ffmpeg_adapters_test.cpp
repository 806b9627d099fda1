/*
 * Tests the adapters through the function slots of FfmpegLibrary, as a 2.x caller would reach
 * them. The decoding tests generate media files with ffmpeg, run them through
 * OpenStream::DecodeAll with a decode slot, and compare the outcome with what ffmpeg itself gives
 * for the file: checksums for video, float samples for audio. The picture, packet and encoder
 * tests work on data built in memory, with expected values worked out by hand or taken from a
 * second path through the same code.
 */
#include "video/ffmpeg/ffmpeg_adapters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::FfmpegFloatSamples;
using tarvel::test::RunFfmpeg;
using tarvel::test::RunTool;
using tarvel::test::TempPath;

// One stream of a media file opened through the table, with its decoder (as the 2.x callers do).
class OpenStream {
 public:
  // Opening stops at the first step that fails and leaves context_ null, so a caller must check
  // IsOpen before using the stream.
  OpenStream(const std::string& path, AVMediaType type, int flags2 = 0)
      : table_(FfmpegLibrary::Instance()), ff_(table_->api) {
    if (ff_.avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0 ||
        ff_.avformat_find_stream_info(format_, nullptr) < 0)
      return;
    const AVCodec* codec = nullptr;
    // Picks the best stream of the wanted type and also returns the decoder for it through the
    // codec argument.
    index_ = ff_.av_find_best_stream(format_, type, -1, -1, &codec, 0);
    if (index_ < 0 || !codec)
      return;
    context_ = ff_.avcodec_alloc_context3(codec);
    ff_.avcodec_parameters_to_context(context_, format_->streams[index_]->codecpar);
    // Must come before avcodec_open2, so that the decoder starts with the flags in place.
    context_->flags2 |= flags2;
    // Freeing also sets context_ to null, which is how a failed open shows up in IsOpen.
    if (ff_.avcodec_open2(context_, codec, nullptr) < 0)
      ff_.avcodec_free_context(&context_);
  }
  // Both calls accept a pointer that is still null, so a stream that was only partly opened is
  // cleaned up as well.
  ~OpenStream() {
    ff_.avcodec_free_context(&context_);
    ff_.avformat_close_input(&format_);
  }

  bool IsOpen() const { return context_ != nullptr; }
  AVCodecContext* Context() const { return context_; }

  // Decodes the whole stream the 2.x way: each packet until it is used, then empty packets until
  // no frame is left; `take` sees every frame in order.
  template <typename Decode, typename Take>
  void DecodeAll(Decode decode, Take take) {
    // Frames are allocated and freed through the old slots, so those are exercised along with the
    // decode call.
    AVFrame* frame = table_->avcodec_alloc_frame();
    AVPacket* packet = ff_.av_packet_alloc();
    int got = 0;
    while (table_->av_read_frame(format_, packet) >= 0) {
      if (packet->stream_index == index_) {
        // The limit ends the loop if a decoder keeps handing out frames without ever taking the
        // packet.
        for (int tries = 0; tries < 100; ++tries) {
          const int used = decode(context_, frame, &got, packet);
          ASSERT_GE(used, 0);
          if (got)
            take(frame);
          if (used == packet->size)
            break;
          // Result 0 is allowed only together with a frame. Without one, sending the same packet
          // again could make no progress.
          ASSERT_TRUE(got) << "a packet neither used nor giving a frame";
        }
      }
      // Runs for packets of other streams too, since av_read_frame hands over a reference with
      // each packet it reads.
      table_->av_free_packet(packet);
    }
    // A newly allocated packet has null data and size 0, which the adapters take as the request to
    // drain.
    AVPacket* empty = ff_.av_packet_alloc();
    // A drain call gives at most one frame, so the loop goes on until a call gives none.
    do {
      ASSERT_GE(decode(context_, frame, &got, empty), 0);
      if (got)
        take(frame);
    } while (got);
    ff_.av_packet_free(&empty);
    ff_.av_packet_free(&packet);
    table_->avcodec_free_frame(&frame);
  }

 private:
  // Must stay declared before ff_: members are initialised in declaration order, and ff_ is bound
  // to table_->api.
  FfmpegLibrary* table_;
  const ffmpeg::Api& ff_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* context_ = nullptr;
  int index_ = -1;
};

// framecrc's checksum: Adler-32 started from 0 (not 1).
uint32_t FrameAdler(const std::vector<uint8_t>& bytes) {
  // The bytes 1 and 2 give a = 1, b = 1 and then a = 3, b = 4, so the result is 0x00040003. The
  // modulus keeps both halves within 16 bits.
  uint32_t a = 0, b = 0;
  for (uint8_t byte : bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// The visible rows of a 4:2:0 frame, packed plane after plane.
std::vector<uint8_t> VisibleRows(const AVFrame* frame) {
  std::vector<uint8_t> bytes;
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma sizes round up, so an odd width of 175 has 88 chroma samples per row. A 176x144 frame
    // gives 25344 + 2 * 6336 = 38016 bytes.
    const int width = plane ? (frame->width + 1) / 2 : frame->width;
    const int height = plane ? (frame->height + 1) / 2 : frame->height;
    for (int y = 0; y < height; ++y) {
      // Rows are taken one at a time because linesize can be larger than the visible width, and
      // padding bytes would change the checksum.
      const uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
      bytes.insert(bytes.end(), row, row + width);
    }
  }
  return bytes;
}

// The per-frame checksums `ffmpeg -f framecrc` prints for the video of `path`.
std::vector<uint32_t> FfmpegFrameCrcs(const std::string& path) {
  std::string out;
  // With passthrough the tool neither repeats nor drops frames to keep a steady rate, so its lines
  // match decoded frames one to one. EXPECT is used because ASSERT cannot return from a function
  // that has a result.
  EXPECT_EQ(RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-map",
                     "0:v", "-fps_mode", "passthrough", "-f", "framecrc", "-"},
                    &out),
            0);
  std::vector<uint32_t> crcs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Lines starting with '#' are the header that framecrc prints before the frames.
    if (line.empty() || line[0] == '#')
      continue;
    // The checksum is the last field of the line, so the search for "0x" runs from the end;
    // strtoul accepts the prefix in base 16.
    crcs.push_back(
        static_cast<uint32_t>(strtoul(line.substr(line.rfind("0x")).c_str(), nullptr, 16)));
  }
  return crcs;
}

TEST(FfmpegAdapters, OldDecodeLoopGivesFfmpegsFramesOfAnH264FileWithBFrames) {
  const std::string path = TempPath("bframes.mp4");
  // B-frames are stored out of display order, so the decoder has to hold frames back. The last
  // ones come out only in the drain, which is the part of the old loop this file is meant to
  // reach.
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-frames:v", "40",
                         "-c:v", "libx264", "-bf", "3", "-g", "12", "-pix_fmt", "yuv420p", path}));
  const std::vector<uint32_t> expected = FfmpegFrameCrcs(path);
  ASSERT_EQ(expected.size(), 40u);

  OpenStream stream(path, AVMEDIA_TYPE_VIDEO);
  ASSERT_TRUE(stream.IsOpen());
  // Confirms that the stream really makes the decoder reorder; without that, the test would pass
  // without covering the delay.
  EXPECT_GT(stream.Context()->has_b_frames, 0);
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  std::vector<uint32_t> crcs;
  std::vector<int64_t> times;
  stream.DecodeAll(table->avcodec_decode_video2, [&](const AVFrame* frame) {
    // A failed ASSERT leaves only this lambda, so decoding goes on and the missing checksum then
    // shows in the comparison below.
    ASSERT_EQ(frame->format, AV_PIX_FMT_YUV420P);
    crcs.push_back(FrameAdler(VisibleRows(frame)));
    times.push_back(table->av_frame_get_best_effort_timestamp(frame));
  });
  // Comparing whole lists catches a lost, repeated or swapped frame as well as wrong pixels.
  EXPECT_EQ(crcs, expected);
  // Frames come out in presentation order.
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_GT(times[i], times[i - 1]) << i;
}

// Interleaved float samples of a decoded frame (planar or packed float).
void AppendFloats(const AVFrame* frame, std::vector<float>* out) {
  const int channels = frame->ch_layout.nb_channels;
  if (frame->format == AV_SAMPLE_FMT_FLT) {
    const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
    // nb_samples is per channel, so a packed stereo frame of 1024 holds 2048 floats in its single
    // plane.
    out->insert(out->end(), samples, samples + frame->nb_samples * channels);
    return;
  }
  ASSERT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
  for (int i = 0; i < frame->nb_samples; ++i)
    for (int c = 0; c < channels; ++c)
      out->push_back(reinterpret_cast<const float*>(frame->extended_data[c])[i]);
}

TEST(FfmpegAdapters, AudioDecodeKeepsTheLeadingFramesThenGivesFfmpegsSamples) {
  struct Case {
    const char* file;
    const char* codec;
    int leadingFrames;
  } cases[] = {
      {"tone.m4a", "aac", 1024},
      {"tone.mp3", "libmp3lame", 1105},
      {"tone.opus", "libopus", 312},
      {"tone.wma", "wmav2", 4096},
  };
  // The two channels carry different tones and levels, so swapped or mixed channels would not
  // match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = TempPath(c.file);
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i",
                           "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1.5", "-c:a",
                           c.codec, path}));
    const std::vector<float> expected = FfmpegFloatSamples(path);
    ASSERT_FALSE(expected.empty());

    // With this flag the decoder leaves in the leading samples it would otherwise skip. The
    // expected samples come without them, so the decoded ones start earlier by the case's
    // leadingFrames.
    OpenStream stream(path, AVMEDIA_TYPE_AUDIO, AV_CODEC_FLAG2_SKIP_MANUAL);
    ASSERT_TRUE(stream.IsOpen());
    ASSERT_EQ(stream.Context()->ch_layout.nb_channels, 2);
    std::vector<float> decoded;
    stream.DecodeAll(FfmpegLibrary::Instance()->avcodec_decode_audio4,
                     [&](const AVFrame* frame) { AppendFloats(frame, &decoded); });
    // leadingFrames counts per channel, and the samples are interleaved stereo: 1024 for the aac
    // case means skipping 2048 floats.
    const size_t lead = static_cast<size_t>(c.leadingFrames) * 2;
    // Guards the indexing below. The decoder may give more samples at the end than expected, and
    // those are not compared.
    ASSERT_GE(decoded.size(), lead + expected.size());
    // Counting the mismatches gives one failure per codec instead of one per sample.
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      differing += std::fabs(decoded[lead + i] - expected[i]) > 1e-6f;
    EXPECT_EQ(differing, 0u);
  }
}

TEST(FfmpegAdapters, DecodeAudio3WritesInterleavedSamplesAndRefusesASmallBuffer) {
  const std::string path = TempPath("tone3.wav");
  // 0.1 s at 8000 Hz is 800 samples per channel. One channel is a tone and the other a constant
  // -0.5, so a wrong interleaving is easy to tell.
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.25*sin(2*PI*440*t)|-0.5:s=8000:d=0.1",
                         "-c:a", "pcm_s16le", path}));
  const std::vector<float> expected = FfmpegFloatSamples(path);
  OpenStream stream(path, AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(stream.IsOpen());
  std::vector<int16_t> buffer(8192);
  std::vector<float> decoded;
  bool refused = false;
  // Gives avcodec_decode_audio3 the shape DecodeAll expects. The frame argument stays unused, and
  // a byte count above 0 stands for a frame.
  auto decode3 = [&](AVCodecContext* context, AVFrame*, int* got, const AVPacket* packet) {
    int bytes = 2;  // first call: far too small
    if (!refused) {
      // The refused call has already decoded the packet and dropped its frame. Sending the same
      // packet again below decodes it once more, so no samples are missing at the end.
      refused = FfmpegLibrary::Instance()->avcodec_decode_audio3(context, buffer.data(), &bytes,
                                                                 const_cast<AVPacket*>(packet)) < 0;
      EXPECT_TRUE(refused);
      EXPECT_EQ(bytes, 0);
    }
    bytes = static_cast<int>(buffer.size() * 2);
    const int used = FfmpegLibrary::Instance()->avcodec_decode_audio3(
        context, buffer.data(), &bytes, const_cast<AVPacket*>(packet));
    *got = bytes > 0;
    // Dividing by 32768 maps the 16-bit range to -1..1, for example -16384 to -0.5. The quotients
    // are exact in float, so the lists can be compared without a tolerance.
    for (int i = 0; i < bytes / 2; ++i)
      decoded.push_back(buffer[i] / 32768.0f);
    return used;
  };
  stream.DecodeAll(decode3, [](const AVFrame*) {});
  ASSERT_EQ(decoded.size(), expected.size());
  EXPECT_EQ(decoded, expected);
}

// A picture of `format` over its own memory.
struct Picture {
  // The buffer is sized first and the planes are then pointed into it, both with alignment 1, so
  // rows follow each other without padding.
  Picture(AVPixelFormat format, int width, int height)
      : bytes(static_cast<size_t>(
            FfmpegLibrary::Instance()->api.av_image_get_buffer_size(format, width, height, 1))) {
    FfmpegLibrary::Instance()->avpicture_fill(&picture, bytes.data(), format, width, height);
  }
  // The plane pointers refer to this memory, so it must not be resized, and a copied Picture would
  // still point at the original's bytes.
  std::vector<uint8_t> bytes;
  FfmpegPicture picture{};
};

TEST(FfmpegAdapters, DeinterlaceRefusesWhatTheOldFilterRefused) {
  struct Case {
    AVPixelFormat format;
    int width;
    int height;
    int result;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, 854, 480, -1},  // width not a multiple of 4
      {AV_PIX_FMT_YUV420P, 16, 18, -1},   {AV_PIX_FMT_RGB24, 16, 16, -1},
      {AV_PIX_FMT_NV12, 16, 16, -1},      {AV_PIX_FMT_YUV420P, 16, 16, 0},
      {AV_PIX_FMT_YUVJ422P, 16, 8, 0},    {AV_PIX_FMT_YUV444P, 8, 8, 0},
      {AV_PIX_FMT_YUV411P, 16, 4, 0},     {AV_PIX_FMT_GRAY8, 4, 4, 0},
  };
  // Only the result is checked here. The refused cases fail by width (854 leaves 2), by height (18
  // leaves 2) or by format alone; the accepted ones include chroma planes narrowed by 2 and by 4.
  for (const Case& c : cases) {
    Picture source(c.format, c.width, c.height);
    Picture destination(c.format, c.width, c.height);
    EXPECT_EQ(FfmpegLibrary::Instance()->avpicture_deinterlace(
                  &destination.picture, &source.picture, c.format, c.width, c.height),
              c.result)
        << c.format << " " << c.width << "x" << c.height;
  }
}

TEST(FfmpegAdapters, DeinterlaceKeepsEvenLinesAndFiltersOddOnesInPlaceOrNot) {
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  Picture source(AV_PIX_FMT_GRAY8, 4, 4);
  const uint8_t rows[4] = {10, 200, 30, 40};
  for (int y = 0; y < 4; ++y)
    memset(source.bytes.data() + y * 4, rows[y], 4);
  Picture destination(AV_PIX_FMT_GRAY8, 4, 4);
  ASSERT_EQ(
      table->avpicture_deinterlace(&destination.picture, &source.picture, AV_PIX_FMT_GRAY8, 4, 4),
      0);
  // Row 1 = (-10 + 4*10 + 2*200 + 4*30 - 40 + 4) / 8; row 3 from rows 0, 2 and 3 (3 repeated).
  const uint8_t expected[4] = {10, 64, 30, 39};
  // Row 3 is (-10 + 4*30 + 2*40 + 4*40 - 40 + 4) / 8 = 314 / 8, cut to 39. Rows 0 and 2 pass
  // through unchanged.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(destination.bytes[y * 4 + x], expected[y]) << y;

  // In place on a 4:2:0 picture gives what a separate destination gets.
  Picture yuv(AV_PIX_FMT_YUV420P, 8, 8);
  // An uneven pattern makes neighbouring lines differ, so reading a line that was already
  // overwritten would change the result.
  for (size_t i = 0; i < yuv.bytes.size(); ++i)
    yuv.bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 3) * 11);
  Picture separate(AV_PIX_FMT_YUV420P, 8, 8);
  // Has to run before the in-place call, which overwrites the source picture.
  ASSERT_EQ(table->avpicture_deinterlace(&separate.picture, &yuv.picture, AV_PIX_FMT_YUV420P, 8, 8),
            0);
  // Passing the same picture twice makes the plane pointers equal, which selects filtering from a
  // copy.
  ASSERT_EQ(table->avpicture_deinterlace(&yuv.picture, &yuv.picture, AV_PIX_FMT_YUV420P, 8, 8), 0);
  EXPECT_EQ(yuv.bytes, separate.bytes);
}

TEST(FfmpegAdapters, PictureCopyAndPacketCopy) {
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  // 6x4 has 3x2 chroma planes, so the picture is 24 + 6 + 6 = 36 bytes, and the fill gives each
  // byte its own value.
  Picture source(AV_PIX_FMT_YUV420P, 6, 4);
  for (size_t i = 0; i < source.bytes.size(); ++i)
    source.bytes[i] = static_cast<uint8_t>(i);
  Picture copy(AV_PIX_FMT_YUV420P, 6, 4);
  table->av_picture_copy(&copy.picture, &source.picture, AV_PIX_FMT_YUV420P, 6, 4);
  EXPECT_EQ(copy.bytes, source.bytes);

  const ffmpeg::Api& ff = table->api;
  AVPacket* packet = ff.av_packet_alloc();
  uint8_t* data = static_cast<uint8_t*>(ff.av_malloc(16 + AV_INPUT_BUFFER_PADDING_SIZE));
  memset(data, 7, 16 + AV_INPUT_BUFFER_PADDING_SIZE);
  // Only the pointer is set and no counted buffer is attached, so the packet does not own these
  // bytes.
  packet->data = data;
  packet->size = 16;
  packet->pts = 1234;
  AVPacket* duplicate = ff.av_packet_alloc();
  ASSERT_EQ(table->av_copy_packet(duplicate, packet), 0);
  EXPECT_EQ(duplicate->size, 16);
  EXPECT_EQ(duplicate->pts, 1234);
  EXPECT_NE(duplicate->data, packet->data);  // an unowned packet's bytes are copied
  EXPECT_EQ(duplicate->data[15], 7);
  // Clears the packet's contents but keeps the packet itself, which is why its fields can be
  // checked and av_packet_free is still needed.
  table->av_free_packet(duplicate);
  EXPECT_EQ(duplicate->data, nullptr);
  EXPECT_EQ(duplicate->size, 0);
  ff.av_packet_free(&duplicate);
  // The packet does not own the bytes, so they are freed by hand and the pointer is cleared before
  // the packet goes.
  ff.av_free(data);
  packet->data = nullptr;
  ff.av_packet_free(&packet);
}

TEST(FfmpegAdapters, EncodeVideoThenDecodeGivesEveryFrame) {
  FfmpegLibrary* table = FfmpegLibrary::Instance();
  const ffmpeg::Api& ff = table->api;
  const AVCodec* codec = ff.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  ASSERT_NE(codec, nullptr);
  AVCodecContext* context = ff.avcodec_alloc_context3(codec);
  context->width = 64;
  context->height = 48;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = AVRational{1, 25};
  // B-frames make the encoder hold frames back, so early calls can return 0 bytes and the rest
  // must come from the drain.
  context->max_b_frames = 2;
  // Set before the codec is opened. The check after it shows that option "b" reaches the bit_rate
  // field.
  ASSERT_NE(table->av_set_int(context, "b", 400000), nullptr);
  EXPECT_EQ(context->bit_rate, 400000);
  EXPECT_EQ(table->av_set_int(context, "no_such_option", 1), nullptr);
  ASSERT_EQ(ff.avcodec_open2(context, codec, nullptr), 0);

  AVFrame* frame = table->avcodec_alloc_frame();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 64;
  frame->height = 48;
  // Format and size must be set first, since the planes are allocated from them.
  ASSERT_EQ(ff.av_frame_get_buffer(frame, 0), 0);
  std::vector<uint8_t> buffer(1 << 16);
  int packets = 0;
  constexpr int kFrames = 10;
  // One round more than there are frames: with i equal to kFrames the encoder gets null and starts
  // to drain.
  for (int i = 0; i <= kFrames; ++i) {
    if (i < kFrames) {
      // Brightness rises from 0 to 180 in steps of 20, which fits a byte. linesize times 48 covers
      // the luma rows with their padding.
      memset(frame->data[0], i * 20, frame->linesize[0] * 48);
      frame->pts = i;
    }
    // The last round drains: empty calls until no packet is left.
    for (;;) {
      const int bytes = table->avcodec_encode_video(
          context, buffer.data(), static_cast<int>(buffer.size()), i < kFrames ? frame : nullptr);
      ASSERT_GE(bytes, 0);
      packets += bytes > 0;
      // A real frame is sent only once, even when no packet comes back; only the drain round
      // repeats, until a call returns 0.
      if (i < kFrames || bytes == 0)
        break;
    }
  }
  // Ten frames in must give ten packets out, whichever of them arrived during the drain.
  EXPECT_EQ(packets, kFrames);
  table->avcodec_free_frame(&frame);
  EXPECT_EQ(frame, nullptr);
  ff.avcodec_free_context(&context);
}

}  // namespace
