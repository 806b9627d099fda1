/*
 * Saves DCT containers into a temporary folder, checks their raw bytes and loads them back through
 * the reader. Save and Load wrap the entry points with a recording reporter, so a test can compare
 * result, bytes and messages together. Containers assembled by hand cover input such as numbered
 * attachment names, wrong lengths and blocks that run past the end. Another test hands the cipher
 * text to the openssl tool, so the cipher is measured against an independent implementation. Save
 * writes to out.dct, and a test that loads this path afterwards depends on its own last save.
 */
#include "dictation/dct/dct_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dct_bytes_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/fake_memory_measures.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using namespace tarvel::test;

// The two channels differ in content, so comparing the first loaded channel with kChannelA would
// also show channels that came back in reverse order.
const std::vector<uint8_t> kChannelA = PcmWavForTesting(8000, {1, 2, 3, 4, 5});
const std::vector<uint8_t> kChannelB = PcmWavForTesting(16000, {-1, -2, -3});

// Little-endian: bytes 4, 3, 2, 1 give 0x01020304. The top byte is widened before the shift
// because a value of 0x80 or more would not fit a signed int. The caller makes sure that four
// bytes exist at `at`.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// `bytes` is read from the target after the save whatever the result, so after a refused save it
// shows what stood there before.
struct Saved {
  int result;
  std::vector<uint8_t> bytes;
  std::string log;
};

// A container with every field set.
void FillFile(DctFile& file) {
  file.senderId = 77;
  // Above the largest signed 32-bit value, so a signed conversion on the way would show.
  file.number = 4000000000u;
  snprintf(file.name, sizeof file.name, "Dictation one");
  for (int i = 0; i < kDctFieldCount; ++i)
    snprintf(file.fields[i], sizeof file.fields[i], "field %d", i);
  // A fixed time, since the default is the current one and could not be compared after the load.
  file.created = 1700000000;
  // Neither the default of 50 nor a value that fits a signed byte.
  file.priority = 200;
  // Mixes LF, CR LF and CR: the file must carry CR LF for all three, and the loaded notes "\n".
  file.notes.AssignCString("line one\nline two\r\nline three\rend");
}

// Overwrites task.path but leaves the key alone, so a test that wants an enciphered file sets
// task.key first.
Saved Save(DctTask& task) {
  snprintf(task.path, sizeof task.path, "%s", TempPath("out.dct").c_str());
  RecordingWaitForTesting wait;
  Saved saved;
  saved.result = SaveDctFile(&wait, task);
  saved.bytes = ReadFileBytes(task.path);
  saved.log = wait.log;
  return saved;
}

// The messages are joined without a separator, so a comparison with one expected text also fails
// when a second message was reported.
struct Loaded {
  int result;
  std::string messages;
};

// Sets the key on each call, so the default "" removes the key of an earlier load. A task may be
// loaded repeatedly because the reader empties its file and channels first.
Loaded Load(const std::string& path, DctTask& task, const char* key = "", bool header = false) {
  snprintf(task.path, sizeof task.path, "%s", path.c_str());
  snprintf(task.key, sizeof task.key, "%s", key);
  RecordingWaitForTesting wait;
  Loaded loaded;
  loaded.result = header ? LoadDctHeader(&wait, task) : LoadDctFile(&wait, task);
  size_t at = 0;
  // A log entry runs from its tag to the next ';', and "message:" has 8 characters:
  // "message:Invalid file length;" yields "Invalid file length". The search goes on from the ';',
  // so each entry is taken once.
  while ((at = wait.log.find("message:", at)) != std::string::npos) {
    size_t end = wait.log.find(';', at);
    loaded.messages += wait.log.substr(at + 8, end - at - 8);
    at = end;
  }
  return loaded;
}

// The rows pin how the version follows from the content: 0 for a notice or one plain channel, 1
// for two channels, 2 with a key, 3 with attachments. The highest need wins, so a keyed file with
// two channels and attachments has version 3 and flags 2 + 4 = 6.
TEST(DctIoTest, WriterChoosesVersionAndFlagsAndEverythingRoundTrips) {
  const struct {
    const char* label;
    bool notice;
    bool attachment;
    const char* key;
    int channels;
    uint16_t version;
    uint32_t flags;
  } kCases[] = {
      {"notice", true, false, "", 1, 0, 1},
      {"mono", false, false, "", 1, 0, 0},
      {"stereo", false, false, "", 2, 1, 0},
      {"keyed", false, false, "secret key 1234", 1, 2, 2},
      {"attachments", false, true, "", 1, 3, 4},
      {"keyed attachments", false, true, "secret key 1234", 2, 3, 6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    DctFile file;
    FillFile(file);
    file.noticeOnly = c.notice;
    if (c.attachment) {
      ASSERT_TRUE(
          file.AddAttachment("Letter.doc", reinterpret_cast<const uint8_t*>("0123456789"), 10));
      // A null pointer is allowed with size 0: the copy allocates one byte and skips memcpy.
      ASSERT_TRUE(file.AddAttachment("Empty.txt", nullptr, 0));
    }
    DctTask task;
    task.file = &file;
    snprintf(task.key, sizeof task.key, "%s", c.key);
    ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
    if (c.channels == 2) {
      ASSERT_TRUE(task.AddChannel(kChannelB.data(), kChannelB.size()));
    }
    Saved saved = Save(task);
    ASSERT_EQ(saved.result, kDctDone) << saved.log;
    EXPECT_NE(saved.log.find("status0:Saving DCT File: out.dct;"), std::string::npos);
    // The fixed header takes 18 bytes: version 2, then total length, flags, sender and number with
    // 4 each. The assertion guards the indexing below.
    ASSERT_GE(saved.bytes.size(), 18u);
    EXPECT_EQ(saved.bytes[0] | saved.bytes[1] << 8, c.version);
    // The length field counts the whole file, itself included.
    EXPECT_EQ(U32At(saved.bytes, 2), saved.bytes.size());
    EXPECT_EQ(U32At(saved.bytes, 6), c.flags);
    // A notice ends after the number, even though the task holds a channel and the file has texts.
    if (c.notice) {
      EXPECT_EQ(saved.bytes.size(), 18u);
    }
    // The check byte comes straight after the fixed header, before the creation time.
    if (*c.key) {
      EXPECT_EQ(saved.bytes[18], DctKeyCheck(c.key));
    }
    // Only a plain file shows its notes as readable text; a notice has none.
    if (!*c.key && !c.notice) {
      std::string text(saved.bytes.begin(), saved.bytes.end());
      EXPECT_NE(text.find("line one\r\nline two\r\nline three\r\nend"), std::string::npos);
    }

    DctFile back;
    DctTask load;
    load.file = &back;
    Loaded loaded = Load(TempPath("out.dct"), load, c.key);
    ASSERT_EQ(loaded.result, kDctDone) << loaded.messages;
    EXPECT_EQ(back.version, c.version);
    EXPECT_EQ(back.noticeOnly, c.notice ? 1 : 0);
    EXPECT_EQ(back.senderId, 77u);
    EXPECT_EQ(back.number, 4000000000u);
    // The reader returns after the number for a notice, so the texts and the creation time hold
    // defaults and cannot be compared.
    if (c.notice) {
      EXPECT_EQ(load.channels.head, nullptr);
      continue;
    }
    EXPECT_EQ(back.cipher, *c.key ? DctCipherState::kKeyAccepted : DctCipherState::kPlain);
    EXPECT_STREQ(back.name, "Dictation one");
    for (int i = 0; i < kDctFieldCount; ++i)
      EXPECT_EQ(std::string(back.fields[i]), "field " + std::to_string(i));
    EXPECT_EQ(back.created, 1700000000);
    EXPECT_EQ(back.priority, 200);
    EXPECT_STREQ(back.notes.c_str(), "line one\nline two\nline three\nend");
    if (c.attachment) {
      ASSERT_NE(back.attachments.head, nullptr);
      EXPECT_STREQ(back.attachments.head->name, "Letter.doc");
      EXPECT_EQ(std::string(reinterpret_cast<char*>(back.attachments.head->data.data), 10),
                "0123456789");
      // The second node shows that order is kept and that an empty attachment is stored, not
      // dropped.
      ASSERT_NE(back.attachments.head->next, nullptr);
      EXPECT_EQ(back.attachments.head->next->size, 0u);
    }
    ASSERT_EQ(load.ChannelCount(), c.channels);
    EXPECT_EQ(std::vector<uint8_t>(load.channels.head->buffer.data,
                                   load.channels.head->buffer.data + load.channels.head->size),
              kChannelA);
  }
}

TEST(DctIoTest, AnAttachmentOrChannelWhoseCopyIsRefusedIsNotAddedAtAll) {
  // The guard refuses blocks above kAlwaysAttemptBytes when only twice that is reclaimable.
  FakeMemoryMeasures memory(2 * kAlwaysAttemptBytes);
  // One byte over the threshold, the smallest size the guard can refuse.
  const std::vector<uint8_t> big(kAlwaysAttemptBytes + 1, 7);
  DctFile file;
  EXPECT_FALSE(file.AddAttachment("Big.doc", big.data(), big.size()));
  EXPECT_EQ(file.attachments.head, nullptr);
  DctTask task;
  EXPECT_FALSE(task.AddChannel(big.data(), big.size()));
  EXPECT_EQ(task.ChannelCount(), 0);
  // A small block is still accepted, so the refusal left the list usable.
  ASSERT_TRUE(file.AddAttachment("Small.doc", big.data(), 16));
  ASSERT_NE(file.attachments.head, nullptr);
  EXPECT_EQ(file.attachments.head->size, 16u);
}

// 255 is the most a one-byte length prefix can express, so a name of 300 bytes loses its last 45.
TEST(DctIoTest, LongTextsAreCutTo255BytesAndOldAttachmentNamesNumbered) {
  DctFile file;
  FillFile(file);
  std::string longName(300, 'n');
  snprintf(file.name, sizeof file.name, "%s", longName.c_str());
  DctTask task;
  task.file = &file;
  ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
  ASSERT_EQ(Save(task).result, kDctDone);
  DctFile back;
  DctTask load;
  load.file = &back;
  ASSERT_EQ(Load(TempPath("out.dct"), load).result, kDctDone);
  EXPECT_EQ(std::string(back.name), longName.substr(0, 255));

  // Version 1 with attachments: names are numbered on reading.
  ByteBuilderForTesting old;
  // The zero after the version holds the place of the total length; the load below can succeed
  // only if Finish puts in the real size.
  old.U16(1).U32(0).U32(kDctHasAttachments).U32(1).U32(2).U32(0).PString("n");
  for (int i = 0; i < kDctFieldCount; ++i)
    old.PString("");
  // After the priority come empty notes, one attachment of two bytes and one channel. Each count
  // is a single byte, each length four.
  old.U8(50).U32(0).U8(1).PString("memo.doc").U32(2).Text("ab").U8(1).U32(kChannelA.size());
  old.Bytes(kChannelA);
  WriteFileBytes(TempPath("old.dct"), old.Finish());
  ASSERT_EQ(Load(TempPath("old.dct"), load).result, kDctDone);
  ASSERT_NE(back.attachments.head, nullptr);
  // Numbering starts at 0 and puts no separator before the stored name.
  EXPECT_STREQ(back.attachments.head->name, "Attachment0memo.doc");
}

// A plain version 1 container with the given tail after the priority.
std::vector<uint8_t> Container(uint16_t version, const std::vector<uint8_t>& tail) {
  // With these values 42 bytes precede the tail: 22 up to the creation time, 5 for the name, 10
  // for the empty fields, 1 for the priority and 4 for the notes length. With an empty tail the
  // notes length is therefore the last four bytes, which a test below relies on.
  ByteBuilderForTesting b;
  b.U16(version).U32(0).U32(0).U32(5).U32(6).U32(0).PString("name");
  for (int i = 0; i < kDctFieldCount; ++i)
    b.PString("");
  b.U8(50).U32(0);  // no notes
  return b.Bytes(tail).Finish();
}

TEST(DctIoTest, BrokenContainersGiveTheirMessages) {
  ByteBuilderForTesting oneChannel;
  oneChannel.U8(1).U32(kChannelA.size()).Bytes(kChannelA);
  std::vector<uint8_t> good = Container(1, oneChannel.bytes);
  std::vector<uint8_t> wrongLength = good;
  // Offset 2 is the low byte of the total length, so the field is off by one while the file keeps
  // its size.
  wrongLength[2] ^= 1;
  std::vector<uint8_t> truncated = good;
  // The length field still holds the old size, three more than the file now has.
  truncated.resize(good.size() - 3);
  ByteBuilderForTesting pastEnd;
  // Claims 1000 bytes where four follow. The total length is right, so the failure has to come
  // from the check of the channel's own length.
  pastEnd.U8(1).U32(1000).Text("RIFF");
  ByteBuilderForTesting hugeNotes;
  hugeNotes.U8(1).U32(0);
  std::vector<uint8_t> notesPastEnd = Container(1, {});
  // With the lowest and highest byte set the length reads 0xFF0000FF, which the reader must refuse
  // before it allocates.
  notesPastEnd[notesPastEnd.size() - 4] = 0xFF;  // a notes length of 4 GB in a tiny file
  notesPastEnd[notesPastEnd.size() - 1] = 0xFF;
  // A channel count of 33 is one above the limit and is refused from the count byte alone, without
  // channel data. The four-byte file has a valid version but only two of the four length bytes.
  const struct {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* message;
  } kCases[] = {
      {"version 4", Container(4, oneChannel.bytes), "Unsupported DCT file format version"},
      {"wrong length field", wrongLength, "Invalid file length"},
      {"truncated", truncated, "Invalid file length"},
      {"channel past the end", Container(1, pastEnd.bytes), "File read failed"},
      {"notes past the end", notesPastEnd, "File read failed"},
      {"no channels", Container(1, {0}), "File contains no audio channels"},
      {"33 channels", Container(1, {33}), "File contains too many audio channels"},
      {"four bytes", {1, 0, 4, 0}, "File read failed"},
      {"empty", {}, "File read failed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteFileBytes(TempPath("broken.dct"), c.bytes);
    DctFile file;
    DctTask task;
    task.file = &file;
    Loaded loaded = Load(TempPath("broken.dct"), task);
    EXPECT_EQ(loaded.result, kDctFailed);
    EXPECT_EQ(loaded.messages, c.message);
  }
  DctFile file;
  DctTask task;
  task.file = &file;
  EXPECT_EQ(Load(TempPath("missing.dct"), task).messages, "File could not be opened");
  // The unaltered container loads, so the failures above come from the alterations and not from
  // the way it was built.
  WriteFileBytes(TempPath("good.dct"), good);
  EXPECT_EQ(Load(TempPath("good.dct"), task).result, kDctDone);
}

TEST(DctIoTest, KeyIsCheckedBeforeAnythingIsDeciphered) {
  DctFile file;
  FillFile(file);
  DctTask task;
  task.file = &file;
  snprintf(task.key, sizeof task.key, "abc");
  ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
  ASSERT_EQ(Save(task).result, kDctDone);

  DctFile back;
  DctTask load;
  load.file = &back;
  // The bytes of "abc" add up to 294, check byte 38; those of "abd" to 295, check byte 39. The
  // difference is enough to refuse the key.
  Loaded wrong = Load(TempPath("out.dct"), load, "abd");
  EXPECT_EQ(wrong.result, kDctFailed);
  EXPECT_EQ(wrong.messages, "Decryption key is incorrect");
  EXPECT_EQ(back.cipher, DctCipherState::kKeyWrong);
  EXPECT_STREQ(back.name, "");  // nothing after the check byte was read
  EXPECT_EQ(load.channels.head, nullptr);

  // Without a key the header texts are still available because they are stored in the clear; notes
  // and channels stay empty.
  Loaded without = Load(TempPath("out.dct"), load, "");
  EXPECT_EQ(without.result, kDctDone);
  EXPECT_EQ(back.cipher, DctCipherState::kKeyMissing);
  EXPECT_STREQ(back.name, "Dictation one");
  EXPECT_EQ(back.notes.length, 0u);
  EXPECT_EQ(load.channels.head, nullptr);

  // A key whose bytes add up to the same check byte passes the check but deciphers garbage.
  EXPECT_EQ(Load(TempPath("out.dct"), load, "bac").result, kDctDone);
  // The load succeeds because lengths and counts are stored in the clear and the reader does not
  // interpret the deciphered bytes.
  EXPECT_STRNE(back.notes.c_str(), "line one\nline two\nline three\nend");
  // A header load stops after the priority. The empty notes also show that the text of the
  // previous load was released.
  EXPECT_EQ(Load(TempPath("out.dct"), load, "abc", /*header=*/true).result, kDctDone);
  EXPECT_EQ(back.priority, 200);
  EXPECT_EQ(back.notes.length, 0u);
}

// The cipher text as openssl's Blowfish reads it: each 4-byte word byte-reversed.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes) {
  // Bytes 1 2 3 4 become 4 3 2 1. A tail shorter than four bytes stays as it is, and a second call
  // restores the input.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return bytes;
}

TEST(DctIoTest, EncipheredPayloadsAreBlowfishEcbUnderTheKey) {
  const std::string key = "0123456789abcdef";  // openssl's Blowfish key is 16 bytes
  DctFile file;
  FillFile(file);
  // 11 bytes without a line end, so the length is the same in memory and on disk, and the cipher
  // text fills exactly two blocks of 8.
  file.notes.AssignCString("short notes");
  DctTask task;
  task.file = &file;
  snprintf(task.key, sizeof task.key, "%s", key.c_str());
  ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
  Saved saved = Save(task);
  ASSERT_EQ(saved.result, kDctDone);

  // 18 bytes of header, the check byte, time, the name, ten empty-length fields and priority.
  size_t at = 19 + 4 + 1 + strlen(file.name);
  // "field 0" has 7 characters and takes 8 bytes with its prefix, so the fields add 80 to the 37
  // bytes before them. The priority brings the offset to 118.
  for (int i = 0; i < kDctFieldCount; ++i)
    at += 1 + strlen(file.fields[i]);
  at += 1;
  // The stored length is that of the plain text; the padding to 16 bytes is not counted in it.
  uint32_t notesLength = U32At(saved.bytes, at);
  ASSERT_EQ(notesLength, 11u);
  at += 4;
  std::vector<uint8_t> notesCipher(saved.bytes.begin() + at, saved.bytes.begin() + at + 16);
  at += 16;
  at += 1;  // channel count
  uint32_t channelLength = U32At(saved.bytes, at);
  ASSERT_EQ(channelLength, kChannelA.size());
  at += 4;
  // Rounds up to whole blocks of 8, as 11 bytes become 16.
  size_t padded = (channelLength + 7) / 8 * 8;
  std::vector<uint8_t> channelCipher(saved.bytes.begin() + at, saved.bytes.begin() + at + padded);
  // The only channel is the last item, so its padded end must be the end of the file.
  EXPECT_EQ(at + padded, saved.bytes.size());

  // The -K option of openssl takes the key as hexadecimal digits; `pair` has room for two digits
  // and the terminator.
  std::string hexKey;
  for (unsigned char c : key) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", c);
    hexKey += pair;
  }
  for (auto [cipher, plain] :
       {std::pair{notesCipher,
                  std::vector<uint8_t>{'s', 'h', 'o', 'r', 't', ' ', 'n', 'o', 't', 'e', 's'}},
        std::pair{channelCipher, kChannelA}}) {
    // The word order differs both ways, so the input is swapped before openssl and its output
    // again afterwards.
    WriteFileBytes(TempPath("cipher.bin"), SwapWords(cipher));
    // -nopad keeps openssl from checking and stripping padding of its own scheme, and the legacy
    // provider is the one that offers Blowfish in OpenSSL 3.
    ASSERT_EQ(RunTool({"openssl", "enc", "-d", "-bf-ecb", "-nopad", "-provider", "legacy",
                       "-provider", "default", "-K", hexKey, "-in", TempPath("cipher.bin"), "-out",
                       TempPath("plain.bin")}),
              0);
    std::vector<uint8_t> deciphered = SwapWords(ReadFileBytes(TempPath("plain.bin")));
    ASSERT_GE(deciphered.size(), plain.size());
    // Drops the block padding, whose content this test leaves open.
    deciphered.resize(plain.size());
    EXPECT_EQ(deciphered, plain);
  }
}

// A saved container over a file keeps that file's mode; a read-only file is refused and stays.
TEST(DctIoTest, ASaveOverAFileKeepsItsModeAndARefusedReadOnlyFileStays) {
  const struct {
    mode_t existing;
    int result;
  } kCases[] = {{0644, kDctDone}, {0600, kDctDone}, {0444, kDctFailed}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.existing);
    const std::string path = TempPath("out.dct");
    // The file may be left over from the previous round or another test with other permissions, so
    // it is removed before it is written anew.
    unlink(path.c_str());
    WriteText(path, "old contents");
    ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
    DctFile file;
    FillFile(file);
    DctTask task;
    task.file = &file;
    ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
    // Under this mask a newly created file gets no group or other permissions, so 0644 survives
    // only if the save carries the mode over explicitly. The old mask is restored at once, since
    // it applies to the whole process.
    const mode_t mask = umask(077);
    Saved saved = Save(task);
    umask(mask);
    EXPECT_EQ(saved.result, c.result);
    if (c.result == kDctFailed) {
      EXPECT_NE(saved.log.find("message:File could not be opened;"), std::string::npos);
      EXPECT_EQ(ReadFileText(path), "old contents");
    }
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Masks off the file type and compares the permission bits alone.
    EXPECT_EQ(info.st_mode & 07777, c.existing);
  }
}

TEST(DctIoTest, FailedSaveLeavesTheOldFileWholeAndNothingBehind) {
  WriteText(TempPath("out.dct"), "old contents");
  // The counts lie just outside the accepted range of 1 to 32.
  const struct {
    const char* label;
    int channels;
    const char* message;
  } kCases[] = {{"none", 0, "File contains no audio channels"},
                {"33", 33, "File contains too many audio channels"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    DctFile file;
    FillFile(file);
    DctTask task;
    task.file = &file;
    for (int i = 0; i < c.channels; ++i)
      ASSERT_TRUE(task.AddChannel(kChannelA.data(), kChannelA.size()));
    Saved saved = Save(task);
    EXPECT_EQ(saved.result, kDctFailed);
    EXPECT_NE(saved.log.find(std::string("message:") + c.message), std::string::npos);
    EXPECT_EQ(ReadFileText(TempPath("out.dct")), "old contents");
  }
  std::string listing;
  // -A lists names that start with a dot, which is how a leftover of the unfinished save would
  // show.
  ASSERT_EQ(RunTool({"ls", "-A", TempHome()}, &listing), 0);
  EXPECT_EQ(listing.find(".out.dct"), std::string::npos) << listing;

  DctFile file;
  DctTask task;
  task.file = &file;
  // The folder does not exist, so nothing can be created there. SaveDctFile is called directly
  // because Save would replace the path. The task has no channels either, yet the message expected
  // is the one for opening, which fixes the order of the two checks.
  snprintf(task.path, sizeof task.path, "%s", TempPath("no/such/folder/x.dct").c_str());
  RecordingWaitForTesting wait;
  EXPECT_EQ(SaveDctFile(&wait, task), kDctFailed);
  EXPECT_NE(wait.log.find("message:File could not be opened;"), std::string::npos);
}

}  // namespace
