// OpenSoundFile on the Creative Voice, message-on-hold, editor project, Dart and DS2 files: each
// reaches its reader or converter, and what those leave in the private folder goes with the source.

#include "audio/open/open_sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "audio/cache/sound_cache_fixture_for_testing.h"
#include "audio/formats/ds2/ds2_builder_for_testing.h"
#include "audio/formats/ext_audio_file_reader.h"
#include "audio/open/describe_sound_file.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "core/text/long_string.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dss_file_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator serves every allocation of the process, FFmpeg's included, and tells
// each to the hooks installed here.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define TARVEL_ALLOCATION_HOOKS 1
#endif

namespace tarvel::test {
namespace {

using Services = FakeServices;

// A file with the FLAC marker that the built-in reader refuses is damaged: no later route (which
// would pad it to its declared length) is tried. A file without the marker goes on to them.
TEST(OpenSoundFormats, ADamagedFlacFileIsNotHandedToAnotherDecoder) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    bool ffmpegTried;
  };
  const Case cases[] = {
      {"damaged.flac", std::string("fLaC\x80\0\0\x22", 8) + std::string(34, '\x10'), 2, false},
      {"misnamed.flac", "media 1000 8000 1", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Services services;
    const std::string path = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
    LSoundSource source;
    EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, path.c_str(), nullptr, true, ""),
              c.result);
    EXPECT_EQ(!services.ffmpeg.LastOpenedPath().empty(), c.ffmpegTried);
  }
}

// DSS recordings go to the FFmpeg route; an encrypted one never does (FFmpeg would take it for a
// plain one by its name and decode noise) and is told as encrypted.
TEST(OpenSoundFormats, EncryptedDssRecordingsStopBeforeTheFfmpegRoute) {
  struct Case {
    const char* name;
    const char* marker;
    bool ffmpegTried;
  };
  for (const Case& c : {Case{"plain.dss", "dss", true}, Case{"locked.DSS", "enc", false}}) {
    SCOPED_TRACE(c.name);
    Services services;
    DssFileSpec spec;
    spec.marker = c.marker;
    const std::string path = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(path, BuildDssFile(spec)));
    RecordingWaitForTesting wait;
    LSoundSource source;
    EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, path.c_str(), &wait, false, ""), 2);
    EXPECT_EQ(!services.ffmpeg.LastOpenedPath().empty(), c.ffmpegTried);
    LLongString encrypted;
    encrypted.Format(kEncryptedDssText, path.c_str());
    EXPECT_EQ(wait.log.find(std::string("message:") + encrypted.c_str() + ";") != std::string::npos,
              !c.ffmpegTried)
        << wait.log;
    EXPECT_NE(wait.log.find("message:Unable to open file of type '.dss'.;"), std::string::npos)
        << wait.log;
  }
}

TEST(OpenSoundFormats, CreativeVoiceAndItsComponentFallback) {
  Services services;
  std::string voc = TempPath("talk.VOC");
  ASSERT_TRUE(RunSox({"-r", "8000", "-n", "-c", "1", "-b", "8", "-e", "unsigned-integer", voc,
                      "synth", "800s", "sine", "300"}));
  LSoundSource source;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, voc.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source->GetLength(), 800);

  // A file of the other family goes to "devoc", whose WAV in the private folder is opened.
  std::string fixture = TempPath("fixture.wav");
  ASSERT_TRUE(
      RunSox({"-r", "8000", "-n", "-c", "1", "-b", "16", fixture, "synth", "240s", "sine", "300"}));
  std::string devoc = TempPath("devoc");
  std::string script = "#!/bin/sh\ncp '" + fixture + "' \"${2%.voc}.wav\"\n";
  ASSERT_TRUE(WriteFileBytes(devoc, std::vector<uint8_t>(script.begin(), script.end())));
  chmod(devoc.c_str(), 0700);
  services.components.installed["devoc"] = devoc;
  std::vector<uint8_t> other(64, 0);
  memcpy(other.data() + 6, "_VOC_File", 9);
  std::string rca = TempPath("rca.voc");
  ASSERT_TRUE(WriteFileBytes(rca, other));
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, rca.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source->GetLength(), 240);
  EXPECT_EQ(FolderEntries(CachesFolderPath()).size(), 1u);
  source.Reset();
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());

  // Without the component the open fails on through the other routes.
  services.components.installed.clear();
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, rca.c_str(), nullptr, true, ""), 2);
  EXPECT_NE(services.components.Calls().find("ensure:devoc;"), std::string::npos);
}

TEST(OpenSoundFormats, MessageOnHold) {
  // One segment of 16 samples in groups of width 0 (one byte of two width fields), then its check
  // byte: 125 plus nothing.
  ByteWriter moh;
  moh.Text("MOH1").LE32(0);
  for (int i = 0; i < 14; ++i)
    moh.U8(0);
  moh.LE32(0).LE32(16).LE32(0).U8(0).U8(125);
  std::string path = TempPath("hold.moh");
  ASSERT_TRUE(WriteFileBytes(path, moh.Get()));
  Services services;
  LSoundSource source;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, path.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source.GetRate(), 11025);
  EXPECT_EQ(source->GetLength(), 16);
  EXPECT_EQ(ReadFrames(source, 16), std::vector<float>(16, 0.0f));
  EXPECT_EQ(services.ffmpeg.componentCalls, 0);
  source.Reset();
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());
}

class OpenSoundProjectTest : public SoundCacheTest {};

TEST_F(OpenSoundProjectTest, EditorProjectsOpenThroughTheImport) {
  std::string data = TempPath("talk_data");
  ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/e00").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((data + "/e00/d00").c_str(), 0700), 0);
  ASSERT_TRUE(RunSox({"-r", "22050", "-n", "-c", "1", "-b", "16", data + "/e00/d00/e0000001.au",
                      "synth", "300s", "sine", "300"}));
  std::string text =
      "<project projname=\"talk_data\"><wavetrack rate=\"22050\"><waveclip><sequence>"
      "<waveblock start=\"0\"><simpleblockfile filename=\"e0000001.au\"/></waveblock>"
      "</sequence></waveclip></wavetrack></project>";
  std::string project = TempPath("talk.AUP");
  ASSERT_TRUE(WriteFileBytes(project, std::vector<uint8_t>(text.begin(), text.end())));
  Services services;
  LSoundSource source;
  RecordingWaitForTesting wait;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, project.c_str(), &wait, true, ""), 0);
  EXPECT_EQ(source.GetRate(), 22050);
  EXPECT_EQ(source->GetLength(), 300);
  EXPECT_NE(wait.log.find("status0:Creating Clip;"), std::string::npos);

  // A cancel during the import cancels the open.
  RecordingWaitForTesting cancel;
  cancel.cancelled = true;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, project.c_str(), &cancel, false, ""), 1);
  EXPECT_EQ(cancel.log.find("message:"), std::string::npos);
}

TEST(OpenSoundFormats, DartGoesThroughTheLoaderToTheFfmpegRoute) {
  std::vector<uint8_t> bytes(1024 + 32 * 20);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = uint8_t(i * 13);
  std::string dart = TempPath("memo.dart");
  ASSERT_TRUE(WriteFileBytes(dart, bytes));
  Services services;
  LSoundSource source;
  RecordingWaitForTesting wait;
  // No built-in reader decodes TrueSpeech: the FFmpeg route gets the loader's WAV (here the fake
  // cannot read it, so the open fails).
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, dart.c_str(), &wait, true, ""), 2);
  EXPECT_NE(wait.log.find("status0:Loading Dart File;"), std::string::npos) << wait.log;
  std::string handed = services.ffmpeg.LastOpenedPath();
  EXPECT_EQ(handed.rfind(CachesFolderPath() + "/TarvelOpen-", 0), 0u) << handed;
  EXPECT_EQ(handed.substr(handed.size() - 10), "/Temp1.wav") << handed;
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());

  // A cancel in the loader is returned as it stands, without a message.
  RecordingWaitForTesting cancel;
  cancel.cancelled = true;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, dart.c_str(), &cancel, false, ""), 1);
  EXPECT_EQ(cancel.log.find("message:"), std::string::npos) << cancel.log;
  // A missing file: the loader's failure ends the open without a message.
  RecordingWaitForTesting missing;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, TempPath("none.dart").c_str(), &missing,
                              false, ""),
            2);
  EXPECT_EQ(missing.log.find("message:"), std::string::npos) << missing.log;
}

TEST(OpenSoundFormats, Ds2DecodesThroughTheDefaultServices) {
  std::mt19937 random(11);
  Ds2BlockForTesting block;
  block.frameCount = 9;
  const Ds2Mode& mode = *FindDs2Mode(6);
  for (int f = 0; f < 9; ++f) {
    std::vector<uint8_t> frame = PackDs2Frame(mode, RandomDs2Parameters(mode, random));
    block.payload.insert(block.payload.end(), frame.begin(), frame.end());
  }
  std::string path = TempPath("note.ds2");
  ASSERT_TRUE(WriteFileBytes(path, BuildDs2File(1, {block, block})));
  LSoundSource source;
  RecordingWaitForTesting wait;
  ASSERT_EQ(OpenSoundFile(&source, path.c_str(), &wait, true, ""), 0);
  EXPECT_EQ(source.GetRate(), 16000);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source->GetLength(), 18 * 256);
  EXPECT_NE(wait.log.find("status0:Decoding DSS File;status1:note.ds2;"), std::string::npos);
  // The raw samples live in the private folder, alone: the input's copy is gone.
  std::vector<std::string> folders = FolderEntries(CachesFolderPath());
  ASSERT_EQ(folders.size(), 1u);
  std::vector<std::string> files = FolderEntries(CachesFolderPath() + "/" + folders[0]);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".raw");
  source.Reset();
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());
}

// The chunks that writers and recorders leave and every player reads: a streaming recorder's
// "data" length of 0, an ID3v1 tag appended after the RIFF form, a list after odd samples without
// their pad byte, padding cut short at the end, a list claiming 2 GB after the samples. Each loads
// with the plain file's frames (a last block cut short by a byte with what ffmpeg decodes of it):
// Microsoft ADPCM, Yamaha ADPCM, G.726 and G.722 through FFmpeg, PCM through our own reader.
TEST(OpenSoundFormats, RecordersWaveVariantsLoadWithThePlainFilesFrames) {
  const std::vector<uint8_t> id3v1 = [] {
    std::vector<uint8_t> tag = {'T', 'A', 'G'};
    tag.resize(128, 'a');
    return tag;
  }();
  const std::vector<uint8_t> info = {'L', 'I', 'S', 'T', 16, 0, 0, 0, 'I', 'N', 'F', 'O',
                                     'I', 'N', 'A', 'M', 4,  0, 0, 0, 'D', 'i', 'c', 't'};
  const std::vector<uint8_t> junkCut = {'J', 'U', 'N', 'K', 0xa0, 0x0f, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> hugeInfo = {
      'L', 'I', 'S', 'T', 0x1a, 0,    0,    0x7d, 'I', 'N', 'F', 'O',  // claims 2 GB
      'I', 'C', 'M', 'T', 0,    0x6c, 0x6d, 0x76, 'a', 'b', 'c'};      // claims 1.9 GB
  enum class Change { kStreamed, kAppended, kOddWithoutPad };
  struct Variant {
    const char* name;
    Change change;
    const std::vector<uint8_t>* tail;
  };
  const Variant variants[] = {
      {"streamed", Change::kStreamed, nullptr},           {"id3v1", Change::kAppended, &id3v1},
      {"odd_without_pad", Change::kOddWithoutPad, &info}, {"junk_cut", Change::kAppended, &junkCut},
      {"huge_info_after", Change::kAppended, &hugeInfo},
  };
  // Our reader reads what follows the samples as FFmpeg does: of PCM only the streaming recorder's
  // length needs reading (odd PCM samples hold a frame less). The codecs without blocks lose
  // samples with a byte, so they take the variants that keep every byte of the samples.
  enum class Variants { kAll, kStreamedOnly, kWholeSamples };
  struct Encoding {
    const char* name;
    std::vector<std::string> ffmpeg;
    Variants variants;
  };
  const Encoding encodings[] = {
      {"adpcm", {"-ar", "8000", "-c:a", "adpcm_ms"}, Variants::kAll},
      {"pcm", {"-ar", "8000", "-c:a", "pcm_s16le"}, Variants::kStreamedOnly},
      {"yamaha", {"-ar", "8000", "-c:a", "adpcm_yamaha"}, Variants::kWholeSamples},
      {"g726", {"-ar", "8000", "-c:a", "g726", "-b:a", "32k"}, Variants::kWholeSamples},
      {"g722", {"-ar", "16000", "-c:a", "g722"}, Variants::kWholeSamples},
  };
  for (const Encoding& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    const std::string plain = TempPath(std::string(encoding.name) + ".wav");
    std::vector<std::string> args = {"-f",  "lavfi", "-i", "sine=frequency=300:duration=0.5",
                                     "-ac", "1"};
    args.insert(args.end(), encoding.ffmpeg.begin(), encoding.ffmpeg.end());
    args.push_back(plain);
    ASSERT_TRUE(RunFfmpeg(args));
    LSoundSource source;
    ASSERT_EQ(OpenSoundFile(&source, plain.c_str(), nullptr, true, ""), 0);
    const int64_t plainFrames = source->GetLength();
    ASSERT_GT(plainFrames, 3000);
    const std::vector<uint8_t> bytes = ReadFileBytes(plain);
    const uint8_t kData[] = {'d', 'a', 't', 'a'};
    const size_t data =
        size_t(std::search(bytes.begin(), bytes.end(), kData, kData + 4) - bytes.begin());
    ASSERT_LT(data + 8, bytes.size());
    for (const Variant& v : variants) {
      if ((encoding.variants == Variants::kStreamedOnly && v.change != Change::kStreamed) ||
          (encoding.variants == Variants::kWholeSamples && v.change == Change::kOddWithoutPad))
        continue;
      SCOPED_TRACE(v.name);
      std::vector<uint8_t> changed = bytes;
      if (v.change == Change::kStreamed) {
        std::fill(changed.begin() + long(data) + 4, changed.begin() + long(data) + 8, 0);
      } else if (v.change == Change::kOddWithoutPad) {
        // One byte of the last block less: the block gives the samples that ffmpeg decodes of
        // it, and the fact chunk's length is not made up with silence.
        changed.pop_back();
        const uint32_t length = uint32_t(changed[data + 4]) | uint32_t(changed[data + 5]) << 8 |
                                uint32_t(changed[data + 6]) << 16 |
                                uint32_t(changed[data + 7]) << 24;
        for (int i = 0; i < 4; ++i)
          changed[data + 4 + size_t(i)] = uint8_t((length - 1) >> (8 * i));
      }
      if (v.tail)
        changed.insert(changed.end(), v.tail->begin(), v.tail->end());
      const std::string path = TempPath(std::string(encoding.name) + "_" + v.name + ".wav");
      ASSERT_TRUE(WriteFileBytes(path, changed));
      const int opened = OpenSoundFile(&source, path.c_str(), nullptr, true, "");
      EXPECT_EQ(opened, 0);
      if (opened == 0) {
        EXPECT_EQ(source->GetLength(), v.change == Change::kOddWithoutPad
                                           ? int64_t(FfmpegFloatSamples(path).size())
                                           : plainFrames);
      }
    }
  }
}

#ifdef TARVEL_ALLOCATION_HOOKS
std::atomic<size_t> largestAllocation{0};

void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
}

void NoteFree(const volatile void*) {}
#endif

// A WAVE file of 59 bytes whose INFO list claims 2 GB and whose one entry claims 1.9 GB: the shape
// of a damaged 222-byte file found by fuzzing, for which FFmpeg's WAVE reader allocated and cleared
// the entry's claimed size (1.9 GB, seconds) before it found no samples; and the same list in an
// AVI file of 35 bytes, which FFmpeg's AVI reader reads the same way. The same list after the
// samples (FFmpeg reads on past them in a file it can seek): a WAVE file of 16 KB, whose samples
// our own reader plays and FFmpeg reads through a view that ends with them, and an AVI file after
// its "movi" list and index. An AIFF file whose name claims 2 GB, which FFmpeg's AIFF reader
// allocates. Whatever their names, opening them through FFmpeg and describing them refuse the
// damaged ones, without a large allocation anywhere in the process.
TEST(OpenSoundFormats, FilesWhoseChunksClaimGigabytesAreRefusedCheaply) {
#ifndef TARVEL_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched in the sanitizer builds";
#else
  ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree), 0);
  const std::vector<uint8_t> hugeInfo = {
      'L', 'I', 'S', 'T', 0x1a, 0,    0,    0x7d, 'I', 'N', 'F', 'O',  // claims 2 GB
      'I', 'C', 'M', 'T', 0,    0x6c, 0x6d, 0x76, 'a', 'b', 'c'};      // claims 1.9 GB
  const std::vector<uint8_t> pcmFormat = {
      'f', 'm', 't', ' ', 16,  0,  0, 0, 1, 0, 1,  0,   // PCM, mono,
      64,  31,  0,   0,   128, 62, 0, 0, 2, 0, 16, 0};  // 8 kHz, 16 bits
  std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 51, 0, 0, 0, 'W', 'A', 'V', 'E'};  // 51 follow
  wave.insert(wave.end(), pcmFormat.begin(), pcmFormat.end());
  wave.insert(wave.end(), hugeInfo.begin(), hugeInfo.end());
  std::vector<uint8_t> avi = {'R', 'I', 'F', 'F', 27, 0, 0, 0, 'A', 'V', 'I', ' '};
  avi.insert(avi.end(), hugeInfo.begin(), hugeInfo.end());
  ASSERT_EQ(wave.size(), 59u);
  ASSERT_EQ(avi.size(), 35u);
  // Half a second of a tone, then the list.
  std::vector<uint8_t> infoAfterSamples = {'R', 'I', 'F', 'F', 0xbc, 0x3e,
                                           0,   0,   'W', 'A', 'V',  'E'};
  infoAfterSamples.insert(infoAfterSamples.end(), pcmFormat.begin(), pcmFormat.end());
  infoAfterSamples.insert(infoAfterSamples.end(), {'d', 'a', 't', 'a', 0x80, 0x3e, 0, 0});
  for (int i = 0; i < 8000; ++i)
    infoAfterSamples.insert(infoAfterSamples.end(), {uint8_t(i % 20 < 10 ? 0 : 0xff), 0x10});
  infoAfterSamples.insert(infoAfterSamples.end(), hugeInfo.begin(), hugeInfo.end());
  const std::string clip = TempPath("clip.avi");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-frames:v", "3",
                         "-c:v", "mpeg4", clip}));
  std::vector<uint8_t> aviInfoAfterSamples = ReadFileBytes(clip);
  aviInfoAfterSamples.insert(aviInfoAfterSamples.end(), hugeInfo.begin(), hugeInfo.end());
  const std::vector<uint8_t> aiff = {'F',  'O',  'R',  'M', 0,    0,    0,    72, 'A', 'I',
                                     'F',  'F',  // 72 bytes follow
                                     'C',  'O',  'M',  'M', 0,    0,    0,    18, 0,   1,
                                     0,    0,    0,    4,   0,    16,  // mono, 16 bits,
                                     0x40, 0x0b, 0xfa, 0,   0,    0,    0,    0,  0,   0,  // 8 kHz
                                     'N',  'A',  'M',  'E', 0x7f, 0xff, 0xff, 0,  'a', 'b',
                                     'c',  'd',  // claims 2 GB
                                     'S',  'S',  'N',  'D', 0,    0,    0,    16, 0,   0,
                                     0,    0,    0,    0,   0,    0,    0,    1,  0,   1,
                                     0,    1,    0,    1};
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    bool ours;  // the samples load and are described
  };
  const Case cases[] = {{"damaged.wav", wave, false},
                        {"damaged.m4a", wave, false},
                        {"damaged.ogg", wave, false},
                        {"damaged.xyz", wave, false},
                        {"damaged", wave, false},
                        {"damaged.avi", avi, false},
                        {"avi.wma", avi, false},
                        {"info_after_samples.wav", infoAfterSamples, true},
                        {"info_after_samples.m4a", infoAfterSamples, true},
                        {"info_after_movi.avi", aviInfoAfterSamples, false},
                        {"long_name.aiff", aiff, false}};
  constexpr size_t kFewMegabytes = 16u << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    largestAllocation = 0;
    LSoundSource source;
    EXPECT_EQ(OpenSoundFile(&source, path.c_str(), nullptr, true, ""), c.ours ? 0 : 2);
    if (strcmp(c.name, "damaged.wav") == 0) {
      EXPECT_EQ(source.GetStatus(), kSourceBadFormat);
    }
    EXPECT_EQ(OpenExtAudioFile(path.c_str()).GetStatus() == kSourceUsable, c.ours);
    audiofile::FileDescription description;
    EXPECT_EQ(DescribeSoundFile(path.c_str(), &description), c.ours);
    EXPECT_LT(largestAllocation.load(), kFewMegabytes);
  }
#endif
}

}  // namespace
}  // namespace tarvel::test
