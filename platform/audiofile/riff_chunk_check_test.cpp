#include "platform/audiofile/riff_chunk_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace audiofile {
namespace {

using Bytes = std::vector<uint8_t>;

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
  return Join({Text(id), Size32(claimed, bigEndian), body});
}
Bytes Chunk(const char* id, const Bytes& body, bool bigEndian = false) {
  return Chunk(id, uint32_t(body.size()), body, bigEndian);
}

Bytes Riff(const char* id, const char* form, const Bytes& chunks, bool bigEndian = false) {
  return Join({Text(id), Size32(uint32_t(4 + chunks.size()), bigEndian), Text(form), chunks});
}

TEST(RiffChunkCheck, RefusesTheChunksFfmpegWouldReadPastTheEnd) {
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
  const Bytes strl = Join({Text("LIST"), Size32(100, false), Text("strl"), hugeInfo});
  const Bytes comm = Chunk("COMM", Bytes(18, 1), true);
  const Bytes sound = Chunk("SSND", Bytes(16, 0), true);
  const Bytes cutSound = Chunk("SSND", 9000, Bytes(16, 0), true);
  const Bytes movi = Chunk("LIST", Join({Text("movi"), Chunk("00dc", Bytes(8, 0))}));

  struct Case {
    const char* name;
    Bytes bytes;
    bool overlong;
  };
  const Case cases[] = {
      {"WAVE, INFO list claiming 2 GB", Riff("RIFF", "WAVE", Join({fmt, hugeInfo})), true},
      {"big-endian WAVE", Riff("RIFX", "WAVE", Join({fmtBig, hugeInfoBig}), true), true},
      {"RF64 WAVE", Riff("RF64", "WAVE", Join({fmt, hugeInfo})), true},
      {"WAVE, overlong chunk before the samples",
       Riff("RIFF", "WAVE", Join({fmt, Chunk("bext", 5000, Bytes(4, 0)), samples})), true},
      {"WAVE, samples cut short", Riff("RIFF", "WAVE", Join({fmt, info, cutSamples})), false},
      {"WAVE, overlong list after the samples",
       Riff("RIFF", "WAVE", Join({fmt, samples, hugeInfo})), true},
      {"WAVE, overlong chunk after the samples",
       Riff("RIFF", "WAVE", Join({fmt, samples, Chunk("bext", 5000, Bytes(4, 0))})), true},
      {"WAVE, samples cut short before a list",
       Riff("RIFF", "WAVE", Join({fmt, cutSamples, hugeInfo})), false},
      {"WAVE whose chunks fit", Riff("RIFF", "WAVE", Join({fmt, info, samples})), false},
      {"AVI, INFO list claiming 2 GB", Riff("RIFF", "AVI ", hugeInfo), true},
      {"AVI, INFO list inside another list", Riff("RIFF", "AVI ", strl), true},
      {"AVI, INFO list claiming 2 GB after the samples and their index",
       Riff("RIFF", "AVI ", Join({info, movi, Chunk("idx1", Bytes(16, 0)), hugeInfo})), true},
      {"AVI, overlong index after the samples",
       Riff("RIFF", "AVI ", Join({info, movi, Chunk("idx1", 9000, Bytes(16, 0))})), false},
      {"AVI, sample list cut short",
       Riff("RIFF", "AVI ", Join({info, Text("LIST"), Size32(9000, false), Text("movi")})), false},
      {"AVI, overlong padding chunk", Riff("RIFF", "AVI ", Chunk("JUNK", 9000, Bytes(4, 0))),
       false},
      {"AIFF, name claiming 2 GB",
       Riff("FORM", "AIFF", Join({comm, Chunk("NAME", 0x7fffff00, Text("abcd"), true), sound}),
            true),
       true},
      {"AIFF-C, annotation claiming 2 GB after the samples",
       Riff("FORM", "AIFC", Join({comm, sound, Chunk("ANNO", 0x7fffff00, Text("abcd"), true)}),
            true),
       true},
      {"AIFF, samples cut short", Riff("FORM", "AIFF", Join({comm, cutSound}), true), false},
      {"AIFF whose chunks fit",
       Riff("FORM", "AIFF", Join({comm, sound, Chunk("NAME", Text("name"), true)}), true), false},
      {"not RIFF", Join({Text("OggS"), Bytes(8, 0), hugeInfo}), false},
      {"shorter than a header", Text("RIFF"), false},
  };
  for (const Case& c : cases) {
    const std::string path = tarvel::test::TempPath("file");
    ASSERT_TRUE(tarvel::test::WriteFileBytes(path, c.bytes));
    EXPECT_EQ(IsChunkFileWithOverlongChunk(path.c_str()), c.overlong) << c.name;
  }
  EXPECT_FALSE(IsChunkFileWithOverlongChunk(tarvel::test::TempPath("missing").c_str()));
}

}  // namespace
}  // namespace audiofile
