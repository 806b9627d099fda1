/*
 * Tests WriteDictationDctCopy end to end. The fixture builds a record on disk with a generated
 * tone, notes and two attachments; the tests write a copy and load it again with LoadDctFile, so
 * they check what the container holds. A recording wait gathers status lines and messages in one
 * text log, which the tests search to see what the user would be told. Besides the plain copy, the
 * cases cover channel files, the sender's key, missing files and a cancel.
 */
#include "transfer/forward/dct_copy_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/stream/sound_source.h"
#include "core/settings/settings_registry.h"
#include "dictation/dct/dct_channel_stream.h"
#include "dictation/dct/dct_file.h"
#include "dictation/dct/dct_io.h"
#include "dictation/record/dictation.h"
#include "platform/result/operation_result.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;

constexpr int kCopyRateHz = 11025;
constexpr double kCopySeconds = 2.5;
// GSM 6.10 codes whole blocks of 320 samples.
constexpr int64_t kGsmBlockFrames = 320;
constexpr char kNotes[] = "Please type this first.\nSecond line.";

// A container read back with the landed reader, its audio as one source.
struct ReadBack {
  // Starts as failed, so a ReadBack that was never loaded can't pass for a good one.
  int result = kDctFailed;
  DctFile file;
  DctTask task;
  int64_t frames = 0;
};

// Points `out.task` at `out.file`, so a ReadBack has to stay where it is afterwards; that is why
// it is filled by reference. `frames` stays 0 unless the load succeeded, there are channels and
// their source is usable, so a lower bound on `frames` also proves that the audio opened.
void Read(const std::string& path, const char* key, ReadBack& out) {
  out.task.file = &out.file;
  snprintf(out.task.path, sizeof out.task.path, "%s", path.c_str());
  snprintf(out.task.key, sizeof out.task.key, "%s", key);
  out.result = LoadDctFile(nullptr, out.task);
  if (out.result != kDctDone || out.task.ChannelCount() == 0)
    return;
  LSoundSource audio;
  CreateDctSoundSource(audio, nullptr, out.task.channels);
  if (audio.GetStatus() == kSourceUsable)
    out.frames = audio->GetLength();
}

// Built from pointer and size, because the data may hold zero bytes.
std::string AttachmentText(const DctAttachment& node) {
  return std::string(reinterpret_cast<const char*>(node.data.data), node.size);
}

class DctCopyWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tarvel::test::SetUpStoreFoldersForTesting();
    ASSERT_TRUE(record_.Create());
    // Cuts the four characters of the extension, leaving the base to which ".wav", ".txt" and
    // "_1.owf" are added.
    base_ = std::string(record_.path).substr(0, std::string(record_.path).size() - 4);
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", std::to_string(kCopyRateHz), "-c", "1", "-b",
                                      "16", base_ + ".wav", "synth", std::to_string(kCopySeconds),
                                      "sine", "440"}));
    const char* section = Dictation::kFileSection;
    record_.WriteString(section, "senderid", "7");
    record_.WriteString(section, "number", "4321");
    record_.WriteString(section, "date", "1700000000");
    record_.WriteString(section, "name", "Letter to Smith");
    record_.WriteString(section, "sendername", "Ann Lee");
    record_.WriteString(section, "senderemail", "ann@example.com");
    record_.WriteString(section, "company", "Lee & Co");
    record_.WriteString(section, "fax", "555 0199");
    record_.WriteString(section, "address2", "Floor 2");
    record_.WriteString(section, "priority", "80");
    // The notes go into a file beside the record and not into `record_.notes`.
    tarvel::test::WriteText(base_ + ".txt", kNotes);
    // 9 is the length of "memo text" without its terminator.
    ASSERT_TRUE(record_.attachments.AddFromMemory(
        "memo.txt", reinterpret_cast<const uint8_t*>("memo text"), 9));
    // Starts with a zero byte and has another inside, so any step that treated the data as a C
    // string would cut it short and fail the comparison.
    binary_.assign({0, 1, 2, 255, 254, 0, 'x'});
    ASSERT_TRUE(record_.attachments.AddFromMemory("scan.bin", binary_.data(), binary_.size()));
    record_.Save();
    out_ = TempPath("copy.dct");
  }

  int Write() { return WriteDictationDctCopy(&wait_, &record_, out_.c_str()); }

  Dictation record_;
  std::string base_;
  std::string out_;
  std::vector<uint8_t> binary_;
  RecordingWaitForTesting wait_;
};

TEST_F(DctCopyWriterTest, TheReaderLoadsBackTheAudioAttachmentsNotesAndSenderFields) {
  ASSERT_EQ(Write(), kResultDone) << wait_.log;
  EXPECT_EQ(wait_.log.find("message:"), std::string::npos) << wait_.log;
  // Finding the text at position 0 is a "starts with" check: the status line must come before
  // anything else in the log.
  EXPECT_EQ(wait_.log.rfind("status0:Saving file...;", 0), 0u) << wait_.log;
  struct stat info {};
  ASSERT_EQ(stat(out_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ReadBack back;
  Read(out_, "", back);
  ASSERT_EQ(back.result, kDctDone);
  EXPECT_EQ(back.file.cipher, DctCipherState::kPlain);
  EXPECT_EQ(back.file.senderId, 7u);
  EXPECT_EQ(back.file.number, 4321u);
  EXPECT_EQ(back.file.created, 1700000000);
  EXPECT_STREQ(back.file.name, "Letter to Smith");
  // The order is that of the writer's key table. The empty entries are phone, cell, address1,
  // address3 and address4, which the fixture leaves unset.
  const std::vector<std::string> fields(std::begin(back.file.fields), std::end(back.file.fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"Ann Lee", "ann@example.com", "Lee & Co", "", "",
                                              "555 0199", "", "Floor 2", "", ""}));
  EXPECT_EQ(back.file.priority, 80);
  EXPECT_STREQ(back.file.notes.c_str(), kNotes);
  std::vector<std::string> attachments;
  for (const DctAttachment* node = back.file.attachments.head; node; node = node->next)
    attachments.push_back(std::string(node->name) + "=" + AttachmentText(*node));
  // Compares order as well as content, and whole strings, so the zero bytes of scan.bin count.
  EXPECT_EQ(attachments,
            (std::vector<std::string>{"memo.txt=memo text",
                                      "scan.bin=" + std::string(binary_.begin(), binary_.end())}));
  ASSERT_EQ(back.task.ChannelCount(), 1);
  // 11025 * 2.5 is 27562.5, cut to 27562. Coding in whole blocks may lengthen the audio by less
  // than one block: rounded up to 87 blocks it would be 27840 samples, below the limit of 27882.
  const int64_t frames = static_cast<int64_t>(kCopySeconds * kCopyRateHz);
  EXPECT_GE(back.frames, frames);
  EXPECT_LT(back.frames, frames + kGsmBlockFrames);
}

TEST_F(DctCopyWriterTest, ChannelFilesBecomeTheContainersChannels) {
  for (int n : {1, 2}) {
    // The "-t wav" is needed because sox would otherwise choose the format from the .owf
    // extension.
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "wav",
                                      base_ + "_" + std::to_string(n) + ".owf", "synth", "1",
                                      "sine", std::to_string(300 * n)}));
  }
  // The fixture's .wav is still there; a count of 2 makes the writer take the channel files
  // instead, which the length near 8000 frames confirms.
  record_.WriteInt(Dictation::kFileSection, "nowf", 2);
  record_.Save();
  ASSERT_EQ(Write(), kResultDone) << wait_.log;
  ReadBack back;
  Read(out_, "", back);
  ASSERT_EQ(back.result, kDctDone);
  EXPECT_EQ(back.task.ChannelCount(), 2);
  // One second at 8000 Hz is exactly 25 blocks. Channels laid end to end instead of side by side
  // would give about 16000 frames.
  EXPECT_GE(back.frames, 8000);
  EXPECT_LT(back.frames, 8000 + kGsmBlockFrames);

  // A part that is not there.
  unlink((base_ + "_2.owf").c_str());
  wait_.log.clear();
  // The .wav still exists, so this also shows that the writer does not fall back to it. `out_`
  // holds the first copy, so its absence can't be checked here.
  EXPECT_EQ(Write(), kResultFailed);
  EXPECT_NE(wait_.log.find("message:Couldn't load audio file;"), std::string::npos) << wait_.log;
}

TEST_F(DctCopyWriterTest, ReencryptUsesTheSendersKeyAndRefusesWithoutOne) {
  SettingsRegistry::SetUserString("Settings", "Reencrypt", "1");
  // "key7" matches the senderid "7" that the fixture stores.
  SettingsRegistry::SetSecureString("encrypt", "key7", "sender seven");
  ASSERT_EQ(Write(), kResultDone) << wait_.log;
  ReadBack withoutKey;
  Read(out_, "", withoutKey);
  // The cipher state tells a missing key apart from a damaged file, and no channels are handed
  // out.
  EXPECT_EQ(withoutKey.file.cipher, DctCipherState::kKeyMissing);
  EXPECT_EQ(withoutKey.task.ChannelCount(), 0);
  ReadBack wrongKey;
  Read(out_, "another key", wrongKey);
  // Only the refusal is pinned down, not which result the reader gives for a wrong key.
  EXPECT_NE(wrongKey.result, kDctDone);
  ReadBack withKey;
  Read(out_, "sender seven", withKey);
  ASSERT_EQ(withKey.result, kDctDone);
  EXPECT_EQ(withKey.file.cipher, DctCipherState::kKeyAccepted);
  EXPECT_STREQ(withKey.file.notes.c_str(), kNotes);
  EXPECT_GE(withKey.frames, static_cast<int64_t>(kCopySeconds * kCopyRateHz));

  // Another sender has no key: nothing is written.
  record_.WriteString(Dictation::kFileSection, "senderid", "8");
  // A fresh path, because `out_` already holds the copy written above and would hide whether this
  // call wrote anything.
  const std::string other = TempPath("other.dct");
  wait_.log.clear();
  EXPECT_EQ(WriteDictationDctCopy(&wait_, &record_, other.c_str()), kResultFailed);
  EXPECT_NE(wait_.log.find("message:Encryption key not set for this Dictation;"), std::string::npos)
      << wait_.log;
  EXPECT_FALSE(tarvel::test::Exists(other));
}

TEST_F(DctCopyWriterTest, MissingFilesAndACancelLeaveNoFile) {
  struct Case {
    const char* removed;  // suffix of the record's file taken away
    bool cancel;
    int result;
    const char* message;
  } cases[] = {
      {"memo.txt", false, kResultFailed, "Couldn't load attachment"},
      {".wav", false, kResultFailed, "Couldn't load audio file"},
      {nullptr, true, kResultCancelled, nullptr},
  };
  const std::string aside = TempPath("aside");
  for (const Case& c : cases) {
    if (c.removed) {
      // The attachment's file name is the base followed directly by "memo.txt", so it works as a
      // suffix just like ".wav". The file is moved aside and put back at the end of the pass, so
      // the next case starts from a complete record.
      ASSERT_EQ(rename((base_ + c.removed).c_str(), aside.c_str()), 0) << c.removed;
    }
    wait_.cancelled = c.cancel;
    wait_.log.clear();
    EXPECT_EQ(Write(), c.result) << wait_.log;
    const size_t messages = wait_.log.find("message:");
    if (c.message) {
      EXPECT_NE(wait_.log.find(std::string("message:") + c.message + ";"), std::string::npos)
          << wait_.log;
      // Searching from just past the first hit finds a second message. With no message at all,
      // npos + 1 wraps to 0 and the whole log is searched, but the check above has already failed
      // then.
      EXPECT_EQ(wait_.log.find("message:", messages + 1), std::string::npos) << "reported once";
    } else {
      EXPECT_EQ(messages, std::string::npos) << wait_.log;
    }
    // Nothing in this test writes `out_` successfully, so a file found here would come from a
    // failed or cancelled copy.
    EXPECT_FALSE(tarvel::test::Exists(out_));
    if (c.removed) {
      ASSERT_EQ(rename(aside.c_str(), (base_ + c.removed).c_str()), 0);
    }
  }
}

}  // namespace
