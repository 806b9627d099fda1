// DVD sub-picture units: the run-length codes of single rows, and whole units read back by
// libavcodec's DVD subtitle decoder.

#include "export/subtitles/sub_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <string>
#include <vector>

#include "export/subtitles/sub_picture_decoder_for_testing.h"
#include "platform/ffmpeg/ffmpeg_api.h"

namespace {

// The codes of one row made of runs {count, value}.
std::vector<uint8_t> CodeRow(const std::vector<std::pair<int, uint8_t>>& runs) {
  // Expands the runs into one byte per pixel, then has the encoder find them again, so
  // neighbouring runs need different values to stay apart.
  std::vector<uint8_t> row;
  for (const auto& [count, value] : runs)
    row.insert(row.end(), size_t(count), value);
  // Ample room: a pixel costs at most one nibble, so the codes take about half the row's size plus
  // padding.
  std::vector<uint8_t> out(row.size() + 8);
  const int32_t n = EncodeSubPictureRows(out.data(), int32_t(out.size()), row.data(),
                                         int32_t(row.size()), int32_t(row.size()), 1);
  // A refusal (-1) becomes an empty vector, which matches none of the expected codes and so fails
  // the comparison.
  out.resize(size_t(n < 0 ? 0 : n));
  return out;
}

TEST(SubPictureRowsTest, RunsBecomeTheirNibbleCodes) {
  // A code is run * 4 + colour, with colour 3 - value, in one to four nibbles. Ten pixels of 0
  // give 10 * 4 + 3 = 0x2B. The 300 pixels of 1 do not end their row, so they split into 255
  // (03FE) and 45 (0B6), and 20 pixels of 2 add 051. The 720 pixels of 3 reach the row's end and
  // become four nibbles holding just colour 0.
  const struct {
    std::vector<std::pair<int, uint8_t>> runs;
    std::vector<uint8_t> codes;
  } cases[] = {
      {{{10, 0}}, {0x2B}},
      {{{720, 3}}, {0x00, 0x00}},
      {{{300, 1}, {20, 2}}, {0x03, 0xFE, 0x0B, 0x60, 0x51}},
      {{{1, 3}}, {0x40}},                       // one nibble, padded
      {{{3, 2}, {1, 0}}, {0xD7}},               // two short runs share a byte
      {{{63, 1}}, {0x0F, 0xE0}},                // a short run at the row's end stays a run
      {{{70, 0}, {2, 1}}, {0x01, 0x1B, 0xA0}},  // a long run, then a short one padded
      {{{600, 2}, {1, 0}}, {0x03, 0xFD, 0x03, 0xFD, 0x01, 0x69, 0x70}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.runs));
    EXPECT_EQ(CodeRow(c.runs), c.codes);
  }
  // A row whose codes do not fit its room is refused.
  const std::vector<uint8_t> stripes = {0, 1, 0, 1, 0, 1, 0, 1};
  // Eight runs of one pixel take a nibble each, four bytes in all: room for 3 is one byte short
  // and room for 4 is an exact fit.
  uint8_t out[4];
  EXPECT_EQ(EncodeSubPictureRows(out, 3, stripes.data(), 8, 8, 1), -1);
  EXPECT_EQ(EncodeSubPictureRows(out, 4, stripes.data(), 8, 8, 1), 4);
}

}  // namespace

// Opens a fresh decoder for the unit, copies what the tests need out of the decoded rectangle,
// then frees the FFmpeg objects. It sits outside the unnamed namespace so that other tests of the
// folder can link to it.
DecodedSubPicture DecodeSubPictureForTesting(std::vector<uint8_t> unit) {
  const ffmpeg::Api& api = ffmpeg::SystemApi();
  DecodedSubPicture decoded;
  if (!api.IsComplete()) {
    // Records a failure without ending the caller's test, which sees got still false.
    ADD_FAILURE() << "FFmpeg is not installed";
    return decoded;
  }
  const AVCodec* codec = api.avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  AVCodecContext* context = api.avcodec_alloc_context3(codec);
  EXPECT_EQ(api.avcodec_open2(context, codec, nullptr), 0);
  AVPacket* packet = api.av_packet_alloc();
  // libavcodec may read past the end of a packet and requires this many zeroed bytes there; resize
  // supplies the zeros, and the packet's size below leaves them out.
  unit.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  // The packet borrows the vector's memory without owning it, so unit must not be resized or
  // destroyed before decoding is done.
  packet->data = unit.data();
  packet->size = int(unit.size() - AV_INPUT_BUFFER_PADDING_SIZE);
  AVSubtitle subtitle = {};
  int got = 0;
  EXPECT_GE(api.avcodec_decode_subtitle2(context, &subtitle, &got, packet), 0);
  if (got && subtitle.num_rects == 1) {
    const AVSubtitleRect* rect = subtitle.rects[0];
    decoded.got = true;
    decoded.x = rect->x;
    decoded.y = rect->y;
    decoded.width = rect->w;
    decoded.height = rect->h;
    decoded.endMs = subtitle.end_display_time;
    // Copied row by row, because linesize may be larger than the width and the result has to be
    // tightly packed.
    for (int row = 0; row < rect->h; ++row)
      decoded.indexes.insert(decoded.indexes.end(), rect->data[0] + row * rect->linesize[0],
                             rect->data[0] + row * rect->linesize[0] + rect->w);
    // For a bitmap subtitle data[1] holds the palette as 32-bit entries with the opacity in the
    // top byte.
    const auto* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
    for (int i = 0; i < 4 && i < rect->nb_colors; ++i)
      decoded.alphas[size_t(i)] = uint8_t(palette[i] >> 24);
  }
  // Releases the rectangle's pixels and palette, so everything kept in decoded has to be copied
  // before this call.
  api.avsubtitle_free(&subtitle);
  api.av_packet_free(&packet);
  api.avcodec_free_context(&context);
  return decoded;
}

std::array<int, 4> VisibleSubPictureBox(const DecodedSubPicture& decoded) {
  // Starts as an inverted box, so that the first visible pixel sets all four edges.
  int left = decoded.width, top = decoded.height, right = -1, bottom = -1;
  for (int y = 0; y < decoded.height; ++y)
    for (int x = 0; x < decoded.width; ++x) {
      // The mask keeps the index within the four opacity entries.
      if (decoded.alphas[decoded.indexes[size_t(y * decoded.width + x)] & 3] == 0)
        continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // right still at -1 means that no pixel was visible.
  if (right < 0)
    return {0, 0, 0, 0};
  // The edges are inclusive, hence the + 1 in both sizes; a single visible pixel gives a 1 by 1
  // box.
  return {decoded.x + left, decoded.y + top, right - left + 1, bottom - top + 1};
}

namespace {

TEST(SubPictureTest, AUnitDecodesToItsRectangleAndPixels) {
  constexpr int kWidth = 100, kHeight = 40, kPitch = 128;
  // The filler's low two bits are 2, a valid pixel value, so reading past a row's width would
  // yield wrong pixels rather than an error.
  std::vector<uint8_t> bitmap(size_t(kPitch * kHeight), 0xEE);  // padding past each row
  std::vector<uint8_t> expected;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The pattern shifts every three rows, so exchanging even and odd rows would change the
      // decoded picture.
      const uint8_t value = uint8_t((x / 7 + y / 3) % 4);
      bitmap[size_t(y * kPitch + x)] = value;
      expected.push_back(uint8_t(3 - value));
    }
  SubPictureRect rect{16, 400, kWidth, kHeight, bitmap.data(), kPitch};
  std::vector<uint8_t> buffer(20000);
  // 2000 ms is 180000 ticks of the 90 kHz clock, rounded up to 176 units of 1024, or 180224 ticks.
  // That is the 2002 ms expected at the end.
  const int32_t length = EncodeSubPicture(buffer.data(), int32_t(buffer.size()), &rect, 1, 2000);
  ASSERT_GT(length, 0);
  EXPECT_EQ(length % 2, 0);
  EXPECT_EQ(buffer[0] << 8 | buffer[1], length);
  const DecodedSubPicture decoded =
      DecodeSubPictureForTesting(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length));
  ASSERT_TRUE(decoded.got);
  EXPECT_EQ(decoded.x, 16);
  EXPECT_EQ(decoded.y, 400);
  EXPECT_EQ(decoded.width, kWidth);
  EXPECT_EQ(decoded.height, kHeight);
  EXPECT_TRUE(decoded.indexes == expected);
  // Value 0 (colour 3) is transparent, the ink opaque.
  EXPECT_EQ(decoded.alphas, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x00}));
  // The display stops at the first tick of the sequence clock (1024/90 ms) from 2 s on.
  EXPECT_EQ(decoded.endMs, 2002u);
}

// Only the ink shows: a cleared bitmap gives nothing to see over the picture.
TEST(SubPictureTest, OnlyTheInkShows) {
  constexpr int kWidth = 720, kHeight = 100;
  std::vector<uint8_t> bitmap(size_t(kWidth * kHeight), 0);
  SubPictureRect rect{0, 476, kWidth, kHeight, bitmap.data(), kWidth};
  std::vector<uint8_t> buffer(100000);
  // Captures by reference, so the second call encodes the ink drawn in between. No display time is
  // passed, and a failed encode yields an empty unit instead of a bad iterator range.
  const auto decode = [&] {
    const int32_t length = EncodeSubPicture(buffer.data(), int32_t(buffer.size()), &rect, 1);
    EXPECT_GT(length, 0);
    const DecodedSubPicture decoded = DecodeSubPictureForTesting(
        std::vector<uint8_t>(buffer.begin(), buffer.begin() + std::max(length, 0)));
    EXPECT_TRUE(decoded.got);
    return VisibleSubPictureBox(decoded);
  };
  EXPECT_EQ(decode(), (std::array<int, 4>{0, 0, 0, 0}));
  // Fills a 100 by 20 block with the values 1 to 3 and no background, so the visible box must
  // match it exactly.
  for (int y = 30; y < 50; ++y)
    for (int x = 200; x < 300; ++x)
      bitmap[size_t(y * kWidth + x)] = uint8_t(1 + x % 3);
  EXPECT_EQ(decode(), (std::array<int, 4>{200, 476 + 30, 100, 20}));
}

TEST(SubPictureTest, UnitsThatCannotBeMadeAreRefused) {
  std::vector<uint8_t> bitmap(720 * 100, 1);
  std::vector<uint8_t> buffer(900000);
  // Each case spoils one property of a request that would otherwise fit. The capacity case offers
  // 36020 bytes where 720 * 100 / 2 + 21 = 36021 are needed, and the coordinate case ends at 4719,
  // past 4095.
  const struct {
    const char* name;
    SubPictureRect rect;
    int32_t rectCount;
    int32_t capacity;
  } cases[] = {
      {"text without pixels", {0, 0, 720, 100, nullptr, 720}, 1, 900000},
      {"two rectangles", {0, 0, 720, 100, bitmap.data(), 720}, 2, 900000},
      {"no rectangle", {0, 0, 720, 100, bitmap.data(), 720}, 0, 900000},
      {"empty", {0, 0, 0, 100, bitmap.data(), 720}, 1, 900000},
      {"beyond the capacity rule", {0, 0, 720, 100, bitmap.data(), 720}, 1, 720 * 50 + 20},
      {"beyond 12-bit coordinates", {4000, 0, 720, 100, bitmap.data(), 720}, 1, 900000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two copies, so that a count of 2 describes an array that really has two elements.
    const SubPictureRect rects[2] = {c.rect, c.rect};
    EXPECT_EQ(EncodeSubPicture(buffer.data(), c.capacity, rects, c.rectCount), -1);
  }
  const SubPictureRect fits{0, 0, 720, 100, bitmap.data(), 720};
  // The 600 spare bytes must cover the unit itself: 100 one-colour rows of 2 bytes, the 4-byte
  // header and a 24-byte control sequence make 228.
  EXPECT_GT(EncodeSubPicture(buffer.data(), 720 * 50 + 21 + 600, &fits, 1), 0);
}

}  // namespace
