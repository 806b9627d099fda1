/*
 * Builds sound and video files byte by byte, many of them damaged, and checks how much of each the
 * chunk walk lets FFmpeg read. The byte builders nest: text and length fields make chunks, and
 * joined chunks make a list body or a whole file, so a length can disagree with the bytes it
 * covers. One test runs a table of small layouts through CheckChunkFile. The other writes larger
 * files and also limits the reads of the search for the end of streamed samples.
 */
#include "platform/audiofile/riff_chunk_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace audiofile {
namespace {

using Bytes = std::vector<uint8_t>;

// A length field in the file's byte order: 4000 is 0x0FA0, so it becomes A0 0F 00 00, or 00 00 0F
// A0 when big-endian.
Bytes Size32(uint32_t size, bool bigEndian) {
  if (bigEndian)
    return {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  return {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Text(const char* text) {
  return Bytes(text, text + strlen(text));
}

// A chunk that claims `claimed` bytes and holds `body`.
Bytes Chunk(const char* id, uint32_t claimed, const Bytes& body, bool bigEndian = false) {
  // The length is written as claimed, whatever the body holds, and no pad byte follows an odd
  // body; the cases with cut or unpadded chunks rest on both. bigEndian affects this length only,
  // not lengths already inside the body.
  return Join({Text(id), Size32(claimed, bigEndian), body});
}
Bytes Chunk(const char* id, const Bytes& body, bool bigEndian = false) {
  return Chunk(id, uint32_t(body.size()), body, bigEndian);
}

Bytes Riff(const char* id, const char* form, const Bytes& chunks, bool bigEndian = false) {
  // The length counts the form and the chunks but not the 8 bytes before them: chunks of 40 bytes
  // give 44, in a file of 52.
  return Join({Text(id), Size32(uint32_t(4 + chunks.size()), bigEndian), Text(form), chunks});
}

TEST(RiffChunkCheck, RefusesOrBoundsTheChunksFfmpegWouldReadPastTheEnd) {
  const Bytes fmt = Chunk("fmt ", Bytes(16, 1));
  const Bytes fmtBig = Chunk("fmt ", Bytes(16, 1), true);
  // An INFO list of a few bytes claiming 2 GB, whose one entry claims 1.9 GB: the shape of the
  // damaged file that made FFmpeg allocate 1.9 GB.
  const Bytes hugeInfo = Join({Text("LIST"), Size32(0x7d00001a, false), Text("INFO"),
                               Chunk("ICMT", 0x766d6c00, Text("abc"))});
  const Bytes hugeInfoBig = Join({Text("LIST"), Size32(0x7d00001a, true), Text("INFO"),
                                  Chunk("ICMT", 0x766d6c00, Text("abc"))});
  const Bytes samples = Chunk("data", Bytes(8, 0));
  const Bytes cutSamples = Chunk("data", 4000, Bytes(8, 0));
  const Bytes info = Chunk("LIST", Join({Text("INFO"), Chunk("ISFT", Text("tool"))}));
  // This list overruns the file too, claiming 100 bytes and holding 27, but in an AVI file that
  // alone refuses nothing. The INFO list inside it has to be found.
  const Bytes strl = Join({Text("LIST"), Size32(100, false), Text("strl"), hugeInfo});
  const Bytes comm = Chunk("COMM", Bytes(18, 1), true);
  const Bytes sound = Chunk("SSND", Bytes(16, 0), true);
  const Bytes cutSound = Chunk("SSND", 9000, Bytes(16, 0), true);
  const Bytes movi = Chunk("LIST", Join({Text("movi"), Chunk("00dc", Bytes(8, 0))}));

  // What follows the samples and is not a whole chunk: an ID3v1 tag appended, a list after odd
  // samples without their pad byte (read one byte late), padding cut short.
  const Bytes id3v1 = Join({Text("TAG"), Bytes(30, 'a'), Bytes(95, 0)});
  // After `fmt` these samples end at 12 + 24 + 15 = 51, and the unpadded list starts there. The
  // walk steps over a pad byte to 52, where the list's shifted bytes give a length of 0x49000000,
  // far more than the file holds. So the view ends at 52, hence the + 1 in that case.
  const Bytes oddSamples = Chunk("data", Bytes(7, 0));
  const Bytes junkCut = Chunk("JUNK", 4000, Bytes(12, 0));
  // A streaming recorder's samples: a length of 0, the samples to the end of the file.
  const Bytes streamed = Join({Chunk("data", 0, Bytes()), Bytes(64, 0x7f)});
  // A "data" chunk of length 0 that whole chunks follow: it holds no samples.
  const Bytes noSamples = Chunk("data", 0, Bytes());
  // The size of a WAVE file's header and `chunks`: where a view of it ends.
  auto waveUpTo = [](const Bytes& chunks) { return int64_t(12 + chunks.size()); };

  constexpr ChunkFileView kWhole{false, -1};
  // A refused view also keeps endBytes at -1, so only `refused` tells it from a whole file.
  constexpr ChunkFileView kRefused{true, -1};
  struct Case {
    const char* name;
    Bytes bytes;
    ChunkFileView view;
  };
  // The place of a damaged chunk decides the outcome. hugeInfo refuses a WAVE file when it comes
  // before the samples; after them the view ends where it starts, at 12 + 24 + 16 = 52; after
  // samples cut short it lies within the bytes they claim, and the file is read whole. In an AVI
  // file it refuses even after the sample list, while an overlong index or padding chunk does not.
  const Case cases[] = {
      {"WAVE, INFO list claiming 2 GB", Riff("RIFF", "WAVE", Join({fmt, hugeInfo})), kRefused},
      {"big-endian WAVE", Riff("RIFX", "WAVE", Join({fmtBig, hugeInfoBig}), true), kRefused},
      {"RF64 WAVE", Riff("RF64", "WAVE", Join({fmt, hugeInfo})), kRefused},
      {"WAVE, overlong chunk before the samples",
       Riff("RIFF", "WAVE", Join({fmt, Chunk("bext", 5000, Bytes(4, 0)), samples})), kRefused},
      {"WAVE, samples cut short", Riff("RIFF", "WAVE", Join({fmt, info, cutSamples})), kWhole},
      {"WAVE, overlong list after the samples",
       Riff("RIFF", "WAVE", Join({fmt, samples, hugeInfo})),
       {false, waveUpTo(Join({fmt, samples}))}},
      {"WAVE, overlong chunk after the samples and a list",
       Riff("RIFF", "WAVE", Join({fmt, samples, info, Chunk("bext", 5000, Bytes(4, 0))})),
       {false, waveUpTo(Join({fmt, samples, info}))}},
      {"WAVE, ID3v1 tag after the samples",
       Riff("RIFF", "WAVE", Join({fmt, samples, id3v1})),
       {false, waveUpTo(Join({fmt, samples}))}},
      {"WAVE, list after odd samples without their pad byte",
       Riff("RIFF", "WAVE", Join({fmt, oddSamples, info})),
       {false, waveUpTo(Join({fmt, oddSamples})) + 1}},
      {"WAVE, padding cut short after the samples",
       Riff("RIFF", "WAVE", Join({fmt, samples, junkCut})),
       {false, waveUpTo(Join({fmt, samples}))}},
      {"WAVE, samples of length 0 up to the end", Riff("RIFF", "WAVE", Join({fmt, streamed})),
       kWhole},
      {"WAVE, samples of length 0 up to a list at the end",
       Riff("RIFF", "WAVE", Join({fmt, streamed, info})),
       {false, waveUpTo(Join({fmt, streamed}))}},
      {"WAVE, no samples before a list",
       Riff("RIFF", "WAVE", Join({fmt, noSamples, info})),
       {false, waveUpTo(Join({fmt, noSamples}))}},
      {"WAVE, samples cut short before a list",
       Riff("RIFF", "WAVE", Join({fmt, cutSamples, hugeInfo})), kWhole},
      {"WAVE whose chunks fit", Riff("RIFF", "WAVE", Join({fmt, info, samples})), kWhole},
      {"AVI, INFO list claiming 2 GB", Riff("RIFF", "AVI ", hugeInfo), kRefused},
      {"AVI, INFO list inside another list", Riff("RIFF", "AVI ", strl), kRefused},
      {"AVI, INFO list claiming 2 GB after the samples and their index",
       Riff("RIFF", "AVI ", Join({info, movi, Chunk("idx1", Bytes(16, 0)), hugeInfo})), kRefused},
      {"AVI, overlong index after the samples",
       Riff("RIFF", "AVI ", Join({info, movi, Chunk("idx1", 9000, Bytes(16, 0))})), kWhole},
      {"AVI, sample list cut short",
       Riff("RIFF", "AVI ", Join({info, Text("LIST"), Size32(9000, false), Text("movi")})), kWhole},
      {"AVI, overlong padding chunk", Riff("RIFF", "AVI ", Chunk("JUNK", 9000, Bytes(4, 0))),
       kWhole},
      {"AIFF, name claiming 2 GB",
       Riff("FORM", "AIFF", Join({comm, Chunk("NAME", 0x7fffff00, Text("abcd"), true), sound}),
            true),
       kRefused},
      {"AIFF-C, annotation claiming 2 GB after the samples",
       Riff("FORM", "AIFC", Join({comm, sound, Chunk("ANNO", 0x7fffff00, Text("abcd"), true)}),
            true),
       {false, waveUpTo(Join({comm, sound}))}},
      {"AIFF, samples cut short", Riff("FORM", "AIFF", Join({comm, cutSound}), true), kWhole},
      {"AIFF whose chunks fit",
       Riff("FORM", "AIFF", Join({comm, sound, Chunk("NAME", Text("name"), true)}), true), kWhole},
      {"not RIFF", Join({Text("OggS"), Bytes(8, 0), hugeInfo}), kWhole},
      {"shorter than a header", Text("RIFF"), kWhole},
  };
  for (const Case& c : cases) {
    const std::string path = tarvel::test::TempPath("file");
    ASSERT_TRUE(tarvel::test::WriteFileBytes(path, c.bytes));
    const ChunkFileView view = CheckChunkFile(path.c_str());
    EXPECT_EQ(view.refused, c.view.refused) << c.name;
    EXPECT_EQ(view.endBytes, c.view.endBytes) << c.name;
    // A view that merely ends early is not a refusal, so this has to be false for those cases.
    EXPECT_EQ(IsChunkFileWithOverlongChunk(path.c_str()), c.view.refused) << c.name;
  }
  EXPECT_FALSE(IsChunkFileWithOverlongChunk(tarvel::test::TempPath("missing").c_str()));
}

// A streaming recorder's file: the "data" length is 0 and its samples run up to the chunks that
// end the file. The search costs a few reads however many chunks the tail holds, and a tail of
// empty chunk headers is chunks like any other.
TEST(RiffChunkCheck, StreamedSamplesEndWhereTheTrailingChunksStartInAFewReads) {
  // The 600000 samples take 1200000 bytes, more than the 1048576 of kTrailingChunkBytes, so the
  // searched tail does not reach back to their start. Read as a chunk header, their first 8 bytes
  // would claim 0x07FD0557 bytes, over 134 million, so they do not pass for a whole chunk.
  Bytes sine;
  sine.reserve(1200000);
  for (int i = 0; i < 600000; ++i) {
    const auto value = int16_t(12000 * std::sin(i * 0.0571));
    sine.push_back(uint8_t(value));
    // Low byte first, as WAVE stores samples: -2 is written as FE FF.
    sine.push_back(uint8_t(uint16_t(value) >> 8));
  }
  const Bytes fmt = Chunk(
      "fmt ", Join({Bytes{1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0}, Bytes{2, 0, 16, 0}}));
  const Bytes info = Chunk("LIST", Join({Text("INFO"), Chunk("ICMT", Text("a comment"))}));
  // 2048 headers of 8 bytes make 16384 bytes; at one read each they would go far beyond the 8
  // reads allowed below.
  Bytes emptyChunks;
  for (int i = 0; i < 2048; ++i) {
    const Bytes empty = Chunk("AAAA", Bytes());
    emptyChunks.insert(emptyChunks.end(), empty.begin(), empty.end());
  }
  // With 1200008 bytes, its header lies before the searched tail, so only a walk from the start of
  // the data can find it.
  const Bytes junk = Chunk("JUNK", sine);
  const Bytes dataHeader = Chunk("data", 0, Bytes());
  struct Case {
    const char* name;
    std::vector<const Bytes*> afterData;
    int64_t samplesBytes;
  };
  const Case cases[] = {
      {"samples to the end", {&sine}, int64_t(sine.size())},
      {"samples, then a list", {&sine, &info}, int64_t(sine.size())},
      {"samples, then empty chunk headers", {&sine, &emptyChunks}, int64_t(sine.size())},
      {"samples, then a list and empty chunk headers",
       {&sine, &info, &emptyChunks},
       int64_t(sine.size())},
      {"no samples: one chunk longer than the searched tail", {&junk}, 0},
      {"no samples: a long chunk, then a list", {&junk, &info}, 0},
      {"no samples: empty chunk headers", {&emptyChunks}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written piece by piece: the pieces are large, and copies of them are slow in this build.
    std::vector<const Bytes*> pieces = {&fmt, &dataHeader};
    pieces.insert(pieces.end(), c.afterData.begin(), c.afterData.end());
    int64_t fileBytes = 12;
    for (const Bytes* piece : pieces)
      fileBytes += int64_t(piece->size());
    const int64_t dataStart = 12 + int64_t(fmt.size() + dataHeader.size());
    const std::string path = tarvel::test::TempPath("streamed.wav");
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // The length field needs the final file size, less the 8 bytes up to its own end, so the
    // header is made last and then put in front.
    const Bytes header = Join({Text("RIFF"), Size32(uint32_t(fileBytes - 8), false), Text("WAVE")});
    pieces.insert(pieces.begin(), &header);
    for (const Bytes* piece : pieces)
      ASSERT_EQ(fwrite(piece->data(), 1, piece->size(), out), piece->size());
    // Closing flushes the buffered writes; without it the descriptor opened next could see a
    // shorter file.
    ASSERT_EQ(fclose(out), 0);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The counter runs on from case to case, so only the difference counts. The reads of
    // CheckChunkFile below are not part of it.
    const int64_t readsBefore = ChunkReadCountForTesting();
    EXPECT_EQ(StreamedWaveDataBytes(fd, dataStart, fileBytes), c.samplesBytes);
    EXPECT_LE(ChunkReadCountForTesting() - readsBefore, 8);
    close(fd);
    const ChunkFileView view = CheckChunkFile(path.c_str());
    EXPECT_FALSE(view.refused);
    const int64_t end = dataStart + c.samplesBytes;
    // An end equal to the file size is reported as -1. With the list after the samples, the file
    // has 44 + 1200000 + 29 bytes and the view ends at 1200044.
    EXPECT_EQ(view.endBytes, end < fileBytes ? end : -1);
  }
}

}  // namespace
}  // namespace audiofile
