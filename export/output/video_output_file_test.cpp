/*
 * The tests give VideoOutputFile encoders and a writer that record their calls in one shared log,
 * then compare the log's order, the bytes at the path and the entries left in the folder. The
 * fixture makes the folder and remembers the count of open FFmpeg codecs, which has to return to
 * that value once the encoders are closed. MakeOutput puts the recording writer in place before it
 * hands over the encoders, and a test then ends the output through Finish or by releasing it.
 */
#include "export/output/video_output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/output/writer_selection.h"
#include "export/settings/export_codecs.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_home.h"
#include "video/ffmpeg/ffmpeg_library.h"

namespace {

using tarvel::test::FileSizeLimitForTesting;
using tarvel::test::FolderEntries;
using tarvel::test::ReadFileText;
using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// What the test encoders and writer did, in order.
using EventLog = std::vector<std::string>;

// Hands out its packets (each `size` bytes of one letter) in an owned buffer.
class TestEncoder : public StreamEncoder {
 public:
  TestEncoder(EventLog* log, char letter, int packets, uint64_t size)
      : log_(log), letter_(letter), left_(packets), size_(size) {}
  // Writes to the log on deletion, so the log has to outlive the output; the fixture owns it for
  // that reason.
  ~TestEncoder() override { log_->push_back(std::string("delete encoder ") + letter_); }
  bool HasPendingOutput() override { return left_ > 0; }
  bool TakeNextPacket(EncodedPacket* packet) override {
    if (left_ == 0)
      return false;
    --left_;
    // The output must offer a fresh packet each time: one used again would still carry the
    // previous data pointer.
    EXPECT_EQ(packet->presentationTime, kNoPacketTime);
    EXPECT_EQ(packet->data, nullptr);
    packet->ownedBuffer = std::make_unique<uint8_t[]>(size_);
    memset(packet->ownedBuffer.get(), letter_, size_);
    packet->data = packet->ownedBuffer.get();
    packet->size = size_;
    return true;
  }
  int Left() const { return left_; }

 private:
  EventLog* log_;
  char letter_;
  int left_;
  uint64_t size_;
};

// Writes each packet's bytes; its destructor writes a trailer, as writers complete their files.
class TestWriter : public ContainerWriter {
 public:
  TestWriter(OutputFileHandle* handle, EventLog* log, int refuseAt = -1)
      : ContainerWriter(handle), log_(log), refuseAt_(refuseAt) {}
  // Runs while the output still holds its handle open, before the commit or abandon, so the
  // trailer becomes part of the file.
  ~TestWriter() override {
    log_->push_back("writer completes");
    (void)handle_->Write("|end", 4);
  }
  bool Begin() override { return true; }
  bool Finish() override { return true; }

 protected:
  bool WriteStreamPacket(const EncodedPacket& packet, int32_t streamIndex) override {
    // Logged before the refusal is decided, so a refused packet appears in the log as well.
    log_->push_back("packet " + std::to_string(streamIndex) + " " +
                    std::string(1, char(packet.data[0])));
    // Counts from 1 over both streams together; the default of -1 is never reached, so nothing is
    // refused.
    if (++packets_ == refuseAt_)
      return false;
    return handle_->Write(packet.data, packet.size);
  }

 private:
  EventLog* log_;
  int refuseAt_;
  int packets_ = 0;
};

// An MP4 export's settings (the writer selection names the MP4 writer).
ExportSettings Mp4Settings() {
  ExportSettings settings;
  settings.containerId = kContainerMp4;
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  return settings;
}

class VideoOutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = TempPath("exports");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    path = folder + "/movie.mp4";
    codecsBefore = GetFfmpegOpenCodecCount();
  }

  // An output with the test writer and encoders of `videoPackets` and `soundPackets`, both counted
  // as open codecs as the export's set-up counts them.
  LCountedPtr<VideoOutputFile> MakeOutput(int videoPackets,
                                          int soundPackets,
                                          int refuseAt = -1,
                                          uint64_t packetBytes = 2) {
    auto output = MakeCounted<VideoOutputFile>(Mp4Settings(), false, path.c_str());
    // Replaces the writer that the constructor chose. This has to come before the encoders, since
    // SetSoundEncoder may tell a played range to whichever writer is in place.
    output->SetWriterForTesting(
        std::make_unique<TestWriter>(output->GetOutputHandle(), &log, refuseAt),
        kWriterKindMp4Family);
    auto video = std::make_unique<TestEncoder>(&log, 'v', videoPackets, packetBytes);
    // A borrowed pointer, taken before the move; it is valid until the output closes its encoders.
    videoEncoder = video.get();
    output->SetVideoEncoder(std::move(video), 0);
    output->SetSoundEncoder(std::make_unique<TestEncoder>(&log, 's', soundPackets, packetBytes), 1);
    // Two are added even when an encoder has no packets, because the output takes one off for each
    // encoder it deletes.
    AddFfmpegOpenCodecs(2);
    return output;
  }

  std::string folder;
  std::string path;
  int32_t codecsBefore = 0;
  EventLog log;
  TestEncoder* videoEncoder = nullptr;
};

TEST_F(VideoOutputFileTest, ReleaseDrainsTheEncodersBeforeTheWriterCompletes) {
  auto output = MakeOutput(3, 1);
  // Drops the one reference, so the destructor does the closing. The video encoder is drained and
  // deleted before the sound encoder is touched.
  output.Reset();
  EXPECT_EQ(log, (EventLog{"packet 0 v", "packet 0 v", "packet 0 v", "delete encoder v",
                           "packet 1 s", "delete encoder s", "writer completes"}));
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

TEST_F(VideoOutputFileTest, AWriterThatRefusesAPacketEndsThatEncodersDrain) {
  // The second packet is refused: the third is dropped, the sound is drained as before.
  MakeOutput(3, 2, 2).Reset();
  // The second v was logged and then refused. The sound packets are the writer's third and fourth,
  // past the refusal at 2, so they are accepted.
  EXPECT_EQ(log, (EventLog{"packet 0 v", "packet 0 v", "delete encoder v", "packet 1 s",
                           "packet 1 s", "delete encoder s", "writer completes"}));
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

TEST_F(VideoOutputFileTest, FinishPutsExactlyTheWrittenBytesAtThePath) {
  WriteFileText(path, "the old file");
  auto output = MakeOutput(2, 1);
  EXPECT_EQ(ReadFileText(path), "the old file");  // untouched while the export runs
  EXPECT_TRUE(output->Finish());
  EXPECT_EQ(log.back(), "writer completes");
  // Two video packets of 2 bytes give vvvv, one sound packet gives ss, and the writer's destructor
  // adds the trailer.
  EXPECT_EQ(ReadFileText(path), "vvvvss|end");
  EXPECT_TRUE(output->Finish());  // answers again, does nothing
  output.Reset();
  EXPECT_EQ(ReadFileText(path), "vvvvss|end");
  // A single entry shows that the temporary file became the movie and was not left beside it.
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"movie.mp4"});
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

TEST_F(VideoOutputFileTest, AnOutputReleasedWithoutFinishLeavesThePathAsItWas) {
  MakeOutput(2, 1).Reset();
  EXPECT_EQ(log.back(), "writer completes");
  // The writer did complete its data, yet neither the movie nor the temporary file remains.
  EXPECT_TRUE(FolderEntries(folder).empty());

  WriteFileText(path, "kept");
  MakeOutput(2, 1).Reset();
  EXPECT_EQ(ReadFileText(path), "kept");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"movie.mp4"});
}

TEST_F(VideoOutputFileTest, AVideoStreamThatTookFramesButGaveNoPacketFailsTheFinish) {
  // The rule needs both halves: a frame taken and no packet written. The first case meets it and
  // keeps the old file; the second has packets, and the third never took a frame, so both replace
  // it.
  const struct {
    bool frameTaken;
    int videoPackets;
    bool finished;
    const char* atPath;
  } cases[] = {
      {true, 0, false, "kept"},
      {true, 2, true, "vvvvss|end"},
      {false, 0, true, "ss|end"},  // a sound-only output
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameTaken << " " << c.videoPackets);
    WriteFileText(path, "kept");
    auto output = MakeOutput(c.videoPackets, 1);
    if (c.frameTaken)
      output->NoteVideoFrameTaken();
    EXPECT_EQ(output->Finish(), c.finished);
    // Released before the folder is read, so the check also covers what the destructor does after
    // Finish.
    output.Reset();
    EXPECT_EQ(ReadFileText(path), c.atPath);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"movie.mp4"});
  }
}

TEST_F(VideoOutputFileTest, AFullDiskFailsEveryLaterWriteAndTheFinish) {
  WriteFileText(path, "kept");
  {
    // Room for two and a half 4000-byte packets.
    FileSizeLimitForTesting limit(10000);
    // The five packets want 20000 bytes. Two fit whole, which leaves 2000 bytes for the third
    // packet's 4000.
    auto output = MakeOutput(5, 0, -1, 4000);
    output->DrainVideoEncoder();
    // Three packets were taken from the five, the failed one included, so 2 remain.
    EXPECT_EQ(videoEncoder->Left(), 2);  // the third write came back short and ended the drain
    OutputFileHandle* handle = output->GetOutputHandle();
    EXPECT_TRUE(handle->HasError());
    EXPECT_EQ(handle->BytesWritten(), 10000u);
    // The error stays: a packet that needs no room fails too, without reaching the writer.
    const size_t logged = log.size();
    EncodedPacket empty;
    EXPECT_FALSE(output->GetWriter()->WritePacket(empty, 0));
    EXPECT_EQ(log.size(), logged);
    EXPECT_FALSE(handle->Write("", 0));
    // No frame was noted, so the rule about missing video cannot be the cause: the false comes
    // from committing a handle that has an error.
    EXPECT_FALSE(output->Finish());
  }
  EXPECT_EQ(ReadFileText(path), "kept");
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"movie.mp4"});
  EXPECT_EQ(GetFfmpegOpenCodecCount(), codecsBefore);
}

TEST_F(VideoOutputFileTest, WithoutAWriterOfTheProgramNothingReachesThePath) {
  // No writer of the program takes VP9 in MP4: such an export is the FFmpeg encode job's.
  ExportSettings settings = Mp4Settings();
  settings.videoCodec = kCodecVp9;
  auto output = MakeCounted<VideoOutputFile>(settings, true, path.c_str());
  EXPECT_EQ(SelectContainerWriter(settings).type, WriterType::kNone);
  EXPECT_EQ(output->GetWriterKind(), kWriterKindNone);
  EXPECT_EQ(output->GetWriter(), nullptr);
  EXPECT_TRUE(output->IsMultiThreaded());
  EXPECT_EQ(output->GetEncoderThreadCount(), 1);
  EXPECT_EQ(output->GetVideoStreamIndex(), -1);
  EXPECT_EQ(output->GetSoundStreamIndex(), -1);
  // The constructor opened the output even without a writer. Finish then abandons the handle
  // instead of committing an empty file, which is why the folder is empty below.
  EXPECT_FALSE(output->Finish());
  output.Reset();
  EXPECT_TRUE(FolderEntries(folder).empty());
}

TEST_F(VideoOutputFileTest, AnOutputThatCannotOpenFailsItsFinish) {
  // The parent folder does not exist, so the temporary file cannot be made there.
  path = folder + "/missing/movie.mp4";
  auto output = MakeOutput(1, 0);
  EXPECT_EQ(output->GetOutputHandle()->Fd(), -1);
  // Finish still closes everything in the usual order. The sound encoder has no packets but is
  // logged as deleted all the same.
  EXPECT_FALSE(output->Finish());
  // Its packets never reach the writer.
  EXPECT_EQ(log, (EventLog{"delete encoder v", "delete encoder s", "writer completes"}));
  EXPECT_TRUE(FolderEntries(folder).empty());
}

}  // namespace
