/*
 * Checks the chunk writer, reader and iterator against each other and against the raw bytes, using
 * an in-memory file that is fresh for each fixture test. Most tests write chunks, rewind the
 * shared descriptor, then read back through a new reader; some damage bytes in between to see the
 * reader refuse them. Further tests cover prepared chunks merged by their order, and a writer
 * whose descriptor cannot be written or repositioned. EndGroup(kRootChunkTag) closes the root
 * group that Open starts, and comes before the content is examined.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/chunks/chunk_iterator.h"
#include "core/chunks/prepared_chunk.h"
#include "core/chunks/tagged_chunk_reader.h"
#include "core/chunks/tagged_chunk_writer.h"

namespace {

constexpr uint32_t kType = 0x12345678;

// An anonymous in-memory file, rewound for reading.
class ChunkFile : public ::testing::Test {
 protected:
  // ASSERT_GE ends the setup on failure, and the test body is then not run, so tests can rely on a
  // usable descriptor.
  void SetUp() override {
    fd_ = memfd_create("chunks", 0);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }

  // Finding the size moves the file position to the end, while pread leaves it alone. A reader
  // opened afterwards therefore needs Rewind() first.
  std::vector<uint8_t> Bytes() {
    off_t size = lseek(fd_, 0, SEEK_END);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(pread(fd_, bytes.data(), size, 0), size);
    return bytes;
  }
  void Rewind() { lseek(fd_, 0, SEEK_SET); }
  // pwrite does not move the file position, so bytes can be patched without disturbing later reads
  // or writes.
  void Overwrite(off_t offset, const void* bytes, size_t count) {
    ASSERT_EQ(pwrite(fd_, bytes, count, offset), static_cast<ssize_t>(count));
  }
  // Tags of the root's children, with "(" and ")" around the children of groups.
  std::string Layout(LTaggedChunkReader& reader) {
    ChunkIterator it(reader);
    return Walk(reader, it);
  }
  // Recursion handles nested groups. The inner iterator moves the shared file position, and the
  // outer Advance() still finds its next header because it works from stored positions. A group 9
  // holding chunk 1 comes out as "9 ( 1 ) ".
  std::string Walk(LTaggedChunkReader& reader, ChunkIterator& it) {
    std::string out;
    for (; it.Valid(); it.Advance()) {
      out += std::to_string(it.Current().tag) + " ";
      if (it.Current().type == kChunkTypeGroup) {
        ChunkIterator children(reader, it.Current());
        out += "( " + Walk(reader, children) + ") ";
      }
    }
    return out;
  }

  int fd_ = -1;
};

uint64_t U64At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint64_t v = 0;
  // Starts at the highest byte, since the file stores the lowest one first.
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | bytes[offset + i];
  return v;
}

TEST_F(ChunkFile, EmptyGroupIsAHeaderWithSizeZeroAndSizesCoverChildren) {
  LTaggedChunkWriter writer;
  ASSERT_TRUE(writer.Open(fd_, kType, 0xBEEF));
  writer.BeginGroup(7);
  writer.EndGroup(7);
  writer.BeginGroup(9);
  writer.WriteU32(1, 0xAABBCCDD);
  writer.EndGroup(9);
  writer.EndGroup(kRootChunkTag);
  ASSERT_TRUE(writer.Ok());
  EXPECT_EQ(writer.OpenChunkCount(), 0u);

  std::vector<uint8_t> bytes = Bytes();
  // File header, root header, empty group header, group 9 header, its U32 chunk.
  ASSERT_EQ(bytes.size(), 12u + 12 + 12 + 12 + 16);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "lsdf");
  EXPECT_EQ(bytes[4], 1);
  // The flags take the last two bytes of the 12-byte file header, lowest byte first, so 0xBEEF
  // appears as EF BE.
  EXPECT_EQ(bytes[10], 0xEF);
  EXPECT_EQ(bytes[11], 0xBE);
  // The root header starts at 12 and its size field 4 bytes later. The expected 40 bytes are the
  // empty group's header (12), group 9's header (12) and the U32 chunk (16); the root's own header
  // is not counted.
  EXPECT_EQ(U64At(bytes, 12 + 4), 12u + 12 + 16);  // the root covers all children and headers
  EXPECT_EQ(bytes[24], 7);                         // the empty group: tag 7, type 0, size 0
  EXPECT_EQ(bytes[26], 0);
  EXPECT_EQ(U64At(bytes, 24 + 4), 0u);
  EXPECT_EQ(U64At(bytes, 36 + 4), 16u);  // group 9: one 12-byte header and 4 bytes of data
  EXPECT_EQ(bytes[48 + 2], kChunkTypeU32);
  EXPECT_EQ(bytes[60], 0xDD);
  EXPECT_EQ(bytes[63], 0xAA);

  Rewind();
  LTaggedChunkReader reader;
  ASSERT_TRUE(reader.Open(fd_, kType));
  EXPECT_EQ(reader.FileFlags(), 0xBEEF);
  // Iterating the empty group must give no children and leave the reader fine, hence the bare "(
  // )" after tag 7.
  EXPECT_EQ(Layout(reader), "7 ( ) 9 ( 1 ) ");
  EXPECT_TRUE(reader.Ok());
}

TEST_F(ChunkFile, ReaderSkipsUnknownAndPartlyReadChunks) {
  LTaggedChunkWriter writer;
  ASSERT_TRUE(writer.Open(fd_, kType, 0));
  writer.WriteU8(10, 0x5A);
  writer.BeginChunk(99, 77);  // an unknown tag with an unknown type and 300 bytes of data
  std::vector<uint8_t> junk(300, 0xEE);
  // These bytes go straight to the descriptor, past the writer. The chunks after them can be found
  // only if the recorded size comes out as 300.
  ASSERT_EQ(write(fd_, junk.data(), junk.size()), 300);
  writer.EndChunk();
  writer.WriteFloat(11, 2.5f);
  writer.WriteU32(12, 123456789);
  writer.EndGroup(kRootChunkTag);
  ASSERT_TRUE(writer.Ok());

  Rewind();
  LTaggedChunkReader reader;
  ASSERT_TRUE(reader.Open(fd_, kType));
  uint8_t u8 = 0;
  float f = 0;
  uint32_t u32 = 0;
  for (ChunkIterator it(reader); it.Valid(); it.Advance()) {
    switch (it.Current().tag) {
      case 10:
        u8 = it.ReadU8();
        break;
      case 11:
        f = it.ReadFloat();
        break;
      case 12: {
        uint8_t first;
        // 123456789 is 0x075BCD15, so the first stored byte is 0x15. Three bytes stay unread, and
        // Advance() has to step over them.
        ASSERT_EQ(it.ReadData(&first, 1), 1u);  // read only part of it
        u32 = first;
        break;
      }
      default:
        // Optional before Advance(): it leaves the file at the next header, so Next() has no seek
        // left to do.
        it.SkipData();
        break;
    }
  }
  EXPECT_EQ(u8, 0x5A);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(u32, 123456789u & 0xFF);
  EXPECT_TRUE(reader.Ok());
}

TEST_F(ChunkFile, OpenRefusesOtherVersionTypeMagicAndTruncatedFiles) {
  LTaggedChunkWriter writer;
  ASSERT_TRUE(writer.Open(fd_, kType, 0));
  writer.WriteU8(1, 1);
  writer.EndGroup(kRootChunkTag);
  std::vector<uint8_t> good = Bytes();

  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    uint32_t expectedType;
    bool opens;
  };
  // Each case sets one byte of a good file. The first writes back the same 'l' as a control, and
  // "other type" leaves the file alone and changes the expected type. Offset 12 is the low byte of
  // the root's tag, and 12 + 2 that of its value type.
  const Case cases[] = {
      {"as written", 0, 'l', kType, true},
      {"version 2", 4, 2, kType, false},
      {"other magic", 0, 'L', kType, false},
      {"other type", 0, 'l', kType + 1, false},
      {"root is not a group", 12 + 2, 1, kType, false},
      {"root tag not 0", 12, 5, kType, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    // Emptying the file first makes each case start from the good bytes plus its single change,
    // with nothing kept from the case before.
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    Overwrite(0, bytes.data(), bytes.size());
    Rewind();
    LTaggedChunkReader reader;
    EXPECT_EQ(reader.Open(fd_, c.expectedType), c.opens) << c.what;
    EXPECT_EQ(reader.Ok(), c.opens) << c.what;
  }
  // 20 bytes keep the 12-byte file header whole but just 8 of the root header's 12, so reading the
  // root header comes up short.
  ASSERT_EQ(ftruncate(fd_, 20), 0);  // cut inside the root header
  Rewind();
  LTaggedChunkReader reader;
  EXPECT_FALSE(reader.Open(fd_, kType));
  EXPECT_FALSE(LTaggedChunkReader().Open(-1, kType));
}

TEST_F(ChunkFile, ChildLargerThanItsGroupStopsTheReader) {
  LTaggedChunkWriter writer;
  ASSERT_TRUE(writer.Open(fd_, kType, 0));
  writer.BeginGroup(3);
  writer.WriteU32(4, 1);
  writer.EndGroup(3);
  writer.WriteU32(5, 2);
  writer.EndGroup(kRootChunkTag);
  // Make the U32 chunk inside group 3 claim 1000 bytes.
  uint8_t huge[8] = {0xE8, 0x03, 0, 0, 0, 0, 0, 0};
  // The file, root and group 3 headers take 36 bytes, and the size field lies 4 bytes into the
  // next header, at 40. The bytes E8 03 are 0x03E8, or 1000. The sizes of the root and of group 3
  // stay correct, so the root's first child still reads as valid.
  Overwrite(12 + 12 + 12 + 4, huge, sizeof huge);

  Rewind();
  LTaggedChunkReader reader;
  ASSERT_TRUE(reader.Open(fd_, kType));
  ChunkIterator root(reader);
  ASSERT_TRUE(root.Valid());
  ChunkIterator group(reader, root.Current());
  EXPECT_FALSE(group.Valid());
  EXPECT_FALSE(reader.Ok());
  // Chunk 5 after the group is intact, yet the outer walk must stop too, because the failure
  // belongs to the shared reader.
  root.Advance();
  EXPECT_FALSE(root.Valid());
}

TEST_F(ChunkFile, PreparedChunksLandByTheirOrder) {
  // An ASSERT inside the lambda returns from the lambda alone, not from the test, and needs it to
  // return void.
  auto prepare = [](LPreparedList& list, uint16_t tag, int32_t order) {
    uint8_t byte = static_cast<uint8_t>(tag);
    ASSERT_NE(AppendPreparedChunk(list, tag, kChunkTypeU8, &byte, 1, order), nullptr);
  };
  struct Case {
    const char* what;
    std::vector<int32_t> newOrders;  // orders of the new chunks, tags 200, 201, ...
    const char* layout;
  };
  // Prepared tags 100, 101, 105 carry orders 0, 1 and 5.
  const Case cases[] = {
      {"new chunks 2..4 then 6", {2, 3, 4, 6}, "1 ( 100 101 200 201 202 105 203 ) "},
      {"no new chunk above 5", {2, 3}, "1 ( 100 101 200 201 105 ) "},
      {"unordered new chunks", {-1, -1}, "1 ( 100 101 200 201 105 ) "},
      {"a new chunk with order 9 first", {9}, "1 ( 100 101 105 200 ) "},
  };
  // In the first case, orders 0 and 1 come before the new chunk 2, and order 5 falls between the
  // new 4 and 6, which puts 105 between 202 and 203. In the last case, all prepared orders are
  // below 9, so the new chunk ends up behind them.
  for (const Case& c : cases) {
    ASSERT_EQ(ftruncate(fd_, 0), 0);
    Rewind();
    LPreparedList prepared;
    prepare(prepared, 100, 0);
    prepare(prepared, 101, 1);
    prepare(prepared, 105, 5);
    LTaggedChunkWriter writer;
    ASSERT_TRUE(writer.Open(fd_, kType, 0));
    ASSERT_TRUE(writer.BeginGroup(1, &prepared));
    // The caller's list is already empty when BeginGroup returns, before a new chunk is written,
    // so it must be filled again for each case.
    EXPECT_TRUE(prepared.IsEmpty());
    uint16_t tag = 200;
    for (int32_t order : c.newOrders)
      writer.WriteU8(tag++, 0, order);
    writer.EndGroup(1);
    writer.EndGroup(kRootChunkTag);
    ASSERT_TRUE(writer.Ok()) << c.what;

    Rewind();
    LTaggedChunkReader reader;
    ASSERT_TRUE(reader.Open(fd_, kType));
    EXPECT_EQ(Layout(reader), c.layout) << c.what;
  }
}

TEST_F(ChunkFile, RootPreparedChunksAndTheirDataSurvive) {
  LPreparedList prepared;
  const char text[] = "carried over";
  // sizeof text counts the closing zero byte, 13 in all, which lets the string comparison below
  // work on the bytes read back. Type 9 is none of the defined value types and must come through
  // unchanged.
  ASSERT_NE(AppendPreparedChunk(prepared, 42, 9, text, sizeof text, 0), nullptr);
  ASSERT_NE(AppendPreparedChunk(prepared, 43, kChunkTypeU8, "x", 1, 3), nullptr);
  ASSERT_NE(AppendPreparedChunk(prepared, 44, kChunkTypeU8, nullptr, 0, 1), nullptr);  // no data
  LTaggedChunkWriter writer;
  ASSERT_TRUE(writer.Open(fd_, kType, 0, &prepared));
  writer.WriteU8(50, 1, 1);
  // Chunk 43 has order 3 and no new chunk follows it, so it still has to be written when the group
  // closes.
  writer.EndGroup(kRootChunkTag);
  ASSERT_TRUE(writer.Ok());

  Rewind();
  LTaggedChunkReader reader;
  ASSERT_TRUE(reader.Open(fd_, kType));
  ChunkIterator it(reader);
  ASSERT_TRUE(it.Valid());
  EXPECT_EQ(it.Current().tag, 42);
  EXPECT_EQ(it.Current().type, 9);
  char back[sizeof text] = {};
  // Asking for 100 bytes is within bounds for the 13-byte buffer only because ReadData cuts the
  // count to what the chunk has left.
  EXPECT_EQ(it.ReadData(back, 100), sizeof text);  // never past the chunk
  EXPECT_STREQ(back, text);
  it.Advance();
  EXPECT_EQ(it.Current().tag, 50);  // the chunk without data was dropped
  it.Advance();
  EXPECT_EQ(it.Current().tag, 43);
  it.Advance();
  EXPECT_FALSE(it.Valid());
}

TEST(PreparedList, ClearFreesEveryChunk) {
  LPreparedList list;
  for (uint16_t tag = 0; tag < 3; ++tag)
    AppendPreparedChunk(list, tag, kChunkTypeU32, "abcd", 4, tag);
  // Tag 2 in third place shows that chunks are appended at the end, not put in front.
  ASSERT_EQ(list.head->next->next->tag, 2);
  ClearPreparedList(list);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(ChunkWriter, FailedWritesClearOkForGood) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LTaggedChunkWriter writer;
  // A negative descriptor fails Open, and the write after it must fail as well. The same writer is
  // then opened again on the pipe.
  EXPECT_FALSE(writer.Open(-1, kType, 0));
  EXPECT_FALSE(writer.WriteU8(1, 1));
  // A pipe takes the headers but has no position to patch sizes at.
  EXPECT_FALSE(writer.Open(fds[1], kType, 0));
  EXPECT_FALSE(writer.WriteU8(1, 1));
  EXPECT_FALSE(writer.EndGroup(kRootChunkTag));
  EXPECT_FALSE(writer.Ok());
  // The read end stays open until here, because writing to a pipe without a reader raises SIGPIPE
  // and would by default end the test process.
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
