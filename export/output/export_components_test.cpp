// Which components an export installs, against a loopback download host that serves pinned
// archives for every component and records which ones are asked for; the system's own copies are
// out of sight, so every component the check ensures is downloaded.

#include "export/output/export_components.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/components/component_install.h"
#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/maker_hosts.h"
#include "core/components/system_components.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "core/net/network_services.h"
#include "export/settings/encoder_availability.h"
#include "export/settings/export_codecs.h"
#include "platform/result/operation_result.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/file_contents.h"
#include "tests/support/loopback_http_server_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/net/transfer_network_services.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// Each name yields an archive called name + "i.zip", and the expected strings in the tests are
// built from these same names.
const char* const kServedComponents[] = {kFfmpegComponentName, kX264ComponentName,
                                         kAacComponentName,    kMp3ComponentName,
                                         kAmrComponentName,    kAc3ComponentName};
constexpr size_t kServedCount = std::size(kServedComponents);
// Used both to serve the archives and to recognise their requests in ArchivesAsked, so the two
// cannot drift apart.
constexpr char kArchiveFolder[] = "/components/linux/";

// Sets just the fields that the check reads for containers other than AVI; everything else keeps
// its default.
ExportSettings Codecs(uint32_t container, uint32_t video, uint32_t audio) {
  ExportSettings settings;
  settings.containerId = container;
  settings.videoCodec = video;
  settings.audioCodec = audio;
  return settings;
}

// AVI is checked by its own fields, so the codec fields stay at their defaults. A nonzero
// compressor source makes the check finish without asking for a component.
ExportSettings AviChoice(uint32_t videoChoice, uint32_t compressorSource = 0) {
  ExportSettings settings;
  settings.containerId = kContainerAvi;
  settings.aviVideoChoice = videoChoice;
  settings.aviCompressorSource = compressorSource;
  return settings;
}

// Redirects the download hosts, install lock, search folders and component manifest for one test
// and puts them back afterwards. The overrides are given pointers into the fixture's own members,
// so those strings and arrays must stay unchanged until TearDown has cleared the restorers.
class ExportComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FFmpeg is loaded from Debian before the searches are narrowed: the encoder questions of
    // the check are asked of it.
    ASSERT_TRUE(IsFfmpegEncoderAvailable(kCodecMp3));
    NetworkServices::Install(&TransferNetworkServices::Instance());
    // Kept in a member, not a local, so that the pointer passed on the next line stays valid for
    // the whole test.
    host_ = server_.HostPort();
    hosts_ = AllMakerHostsAt(host_.c_str());
    restorers_.push_back(SetMakerHostsForTesting(hosts_));
    // The process id keeps test processes that run at the same time from sharing one install lock.
    lockName_ = "tarvel.test.export.lock." + std::to_string(getpid());
    restorers_.push_back(SetInstallLockNameForTesting(lockName_.c_str()));
    programFolder_ = TempPath("program");
    mkdir(programFolder_.c_str(), 0700);
    // The second element stays null and ends the list. noFolders_ holds nothing but that null, so
    // it is an empty list.
    programFolders_[0] = programFolder_.c_str();
    restorers_.push_back(SetComponentSearchFoldersForTesting(noFolders_, programFolders_));
    for (size_t i = 0; i < kServedCount; ++i) {
      const std::string name = kServedComponents[i];
      ZipWriterForTesting zip;
      // The file inside the archive carries the extra "i" too, as in aacenc4i within aacenc4i.zip,
      // while the installed component that ForgetInstalledComponents removes is named without it.
      zip.Add(name + "i", "component " + name, ZipWriterForTesting::kExecutable);
      archiveNames_[i] = name + "i.zip";
      Sha256Context context;
      const std::string bytes = zip.Bytes();
      // The digest is taken over the very bytes that are served later; an archive built a second
      // time could differ and would not match its manifest entry.
      Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), digests_[i]);
      // The entry points into archiveNames_ and digests_, so both must be filled before this line
      // and left alone after it.
      entries_[i] = {archiveNames_[i].c_str(), "1.0", digests_[i]};
      archives_[i] = bytes;
    }
    restorers_.push_back(ComponentManifest::SetEntriesForTesting(entries_, kServedCount));
    ServeEveryArchive();
  }
  // Runs again after each failing case, to put a good archive back where that case had placed a
  // 404.
  void ServeEveryArchive() {
    for (size_t i = 0; i < kServedCount; ++i)
      server_.Serve(kArchiveFolder + archiveNames_[i], {200, archives_[i], "", -1});
  }
  void TearDown() override {
    NetworkServices::Install(nullptr);
    restorers_.clear();
    // A System V semaphore outlives the process, so it is removed by hand. Without a create flag,
    // semget returns -1 when the test never made the lock, and there is then nothing to remove.
    const int id = semget(key_t(ComputeInstallLockKey(lockName_.c_str())), 1, 0600);
    if (id >= 0)
      semctl(id, 0, IPC_RMID);
  }

  // The archives asked for since the last call, in order, as "name;name;".
  std::string ArchivesAsked() {
    const std::vector<std::string> requests = server_.Requests();
    std::string asked;
    const std::string prefix = std::string("GET ") + kArchiveFolder;
    for (size_t i = seen_; i < requests.size(); ++i) {
      // Only a match at position 0 counts. "GET /components/linux/aacenc4i.zip HTTP/1.1" adds
      // "aacenc4;", the name being cut at the "i.zip " that follows it.
      if (requests[i].rfind(prefix, 0) == 0) {
        const size_t start = prefix.size();
        asked += requests[i].substr(start, requests[i].find("i.zip ", start) - start) + ";";
      }
    }
    // Moves past all requests, including those that were not for archives, so the next call
    // reports only newer ones.
    seen_ = requests.size();
    return asked;
  }

  // Empties the components folder, so that the next check installs everything again.
  void ForgetInstalledComponents() {
    char folder[260];
    ASSERT_TRUE(GetComponentsFolder(folder));
    // The result of unlink is ignored, because most cases install only some of the components and
    // the first finds none.
    for (const char* name : kServedComponents)
      unlink((std::string(folder) + "/" + name).c_str());
  }

  LoopbackHttpServerForTesting server_;
  std::string host_, lockName_, programFolder_;
  MakerHosts hosts_{};
  const char* noFolders_[1] = {nullptr};
  const char* programFolders_[2] = {nullptr, nullptr};
  std::string archiveNames_[kServedCount];
  std::string archives_[kServedCount];
  char digests_[kServedCount][kSha256HexSize] = {};
  ComponentManifestEntry entries_[kServedCount] = {};
  // Declared after the buffers that the overrides point into, so that it would also be destroyed
  // before them.
  std::vector<ScopedRestore> restorers_;
  size_t seen_ = 0;
};

// Runs the check once per row from an empty components folder and compares the downloads. The rows
// cover both routes, general and AVI, with and without sound.
TEST_F(ExportComponentsTest, EnsuresWhatTheContainerAndCodecsNeed) {
  // `asked` follows the order in which the check ensures components. MP4 with H.264 and AAC gives
  // FFmpeg from the need flag, then x264 from the video codec, then the AAC encoder. The AMR row
  // leaves out the FFmpeg flag, so its list starts at x264.
  const struct {
    const char* name;
    ExportSettings settings;
    uint32_t needs;
    bool aacBesideTheProgram;
    const char* asked;
  } cases[] = {
      {"MP4 H.264 AAC", Codecs(kContainerMp4, kCodecH264, kCodecAac), kNeedVideoAndSound, false,
       "ffmpeg24bx64;x264enc5;aacenc4;"},
      {"MP4 H.264 AAC, AAC present", Codecs(kContainerMp4, kCodecH264, kCodecAac),
       kNeedVideoAndSound, true, "ffmpeg24bx64;x264enc5;"},
      {"MP4 H.264 video only", Codecs(kContainerMp4, kCodecH264, kCodecAac), kNeedVideoOnly, false,
       "x264enc5;"},
      {"MP4 H.264 AMR without FFmpeg", Codecs(kContainerMp4, kCodecH264, kCodecAmrNb),
       kNeedVideo | kNeedSound, false, "x264enc5;amrenc3x64;"},
      {"MOV MPEG-4 MP3 (FFmpeg encodes MP3)", Codecs(kContainerMov, kCodecMpeg4, kCodecMp3),
       kNeedVideoAndSound, false, "ffmpeg24bx64;"},
      {"Matroska H.264 AC-3 (FFmpeg encodes AC-3)",
       Codecs(kContainerMatroska, kCodecH264, kCodecAc3), kNeedVideoAndSound, false,
       "ffmpeg24bx64;x264enc5;"},
      {"AVI H.264 with sound", AviChoice(kAviVideoH264), kNeedVideoAndSound, false,
       "x264enc5;re3vo5x64;"},
      {"AVI H.264 video only", AviChoice(kAviVideoH264), kNeedVideoOnly, false, "x264enc5;"},
      {"AVI MPEG-4 with sound (FFmpeg encodes MP3)", AviChoice(kAviVideoMpeg4), kNeedVideoAndSound,
       false, "ffmpeg24bx64;"},
      {"AVI MPEG-4 video only", AviChoice(kAviVideoMpeg4), kNeedVideoOnly, false, ""},
      {"AVI through the user's compressor", AviChoice(kAviVideoH264, 1), kNeedVideoAndSound, false,
       ""},
      {"no container", Codecs(UINT32_MAX, kCodecH264, kCodecAac), kNeedVideoAndSound, false, ""},
  };
  // Lies in the only program folder that is searched, so a file here makes the AAC lookup succeed
  // without a download.
  const std::string besideTheProgram = programFolder_ + "/" + kAacComponentName;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both places are cleared for every row: a component left by an earlier row would be found and
    // its download would be missing from the list.
    ForgetInstalledComponents();
    unlink(besideTheProgram.c_str());
    if (c.aacBesideTheProgram) {
      WriteFileText(besideTheProgram, "#!/bin/sh\n");
      chmod(besideTheProgram.c_str(), 0755);
    }
    RecordingWaitForTesting wait;
    EXPECT_EQ(CheckExportComponents(&wait, c.settings, c.needs), kResultDone);
    // Comparing the whole string checks the order as well, and fails on a download too many just
    // as on one too few.
    EXPECT_EQ(ArchivesAsked(), c.asked);
  }
}

// Covers the two early ends of the check: a cancel before anything is asked for, and a download
// that fails part of the way through.
TEST_F(ExportComponentsTest, ACancelOrAComponentTheHostLacksEndsTheCheck) {
  const ExportSettings mp4 = Codecs(kContainerMp4, kCodecH264, kCodecAac);
  RecordingWaitForTesting cancelling;
  cancelling.cancelled = true;
  EXPECT_EQ(CheckExportComponents(&cancelling, mp4, kNeedVideoAndSound), kResultCancelled);
  EXPECT_EQ(ArchivesAsked(), "");

  // Nothing may follow the missing component. Without x264 the list is FFmpeg once and x264 twice,
  // and the AAC encoder is not asked for, since the check returns at the first failure.
  const struct {
    const char* name;
    ExportSettings settings;
    const char* missing;
    const char* asked;
  } cases[] = {
      {"MP4 without FFmpeg", mp4, kFfmpegComponentName, "ffmpeg24bx64;ffmpeg24bx64;"},
      {"MP4 without x264", mp4, kX264ComponentName, "ffmpeg24bx64;x264enc5;x264enc5;"},
      {"MP4 without AAC", mp4, kAacComponentName, "ffmpeg24bx64;x264enc5;aacenc4;aacenc4;"},
      {"AVI without LAME", AviChoice(kAviVideoH264), kMp3ComponentName,
       "x264enc5;re3vo5x64;re3vo5x64;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row before may have installed components, such as FFmpeg in the x264 row, that this row
    // expects to see downloaded again.
    ForgetInstalledComponents();
    // Both maker hosts are the loopback server: a component it lacks is asked for twice.
    server_.Serve(std::string(kArchiveFolder) + c.missing + "i.zip", {404, "", "", -1});
    RecordingWaitForTesting wait;
    EXPECT_EQ(CheckExportComponents(&wait, c.settings, kNeedVideoAndSound), kResultFailed);
    EXPECT_EQ(ArchivesAsked(), c.asked);
    // Without this the 404 would stay for the next row: the x264 row would already stop at FFmpeg.
    ServeEveryArchive();
  }
}

}  // namespace
