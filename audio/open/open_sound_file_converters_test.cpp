// OpenSoundFile's converters: the AMR and DS2 roads (which read the user's raw settings but never
// write them), the Speex component, the QCP and VOC components, and the private temporary folder
// under concurrent opens; the real Speex, Opus and QCP decoders against their reference tools.

#include "audio/open/open_sound_file_converters.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audio/open/open_sound_file.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_context.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "audio/open/speex_decoder.h"
#include "core/settings/settings_registry.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/folder_entries.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// A file of `frames` 16-bit samples after an 8-byte tag that no audio format starts with.
std::string WriteTaggedPcm(const std::string& name, int frames) {
  ByteWriter bytes;
  bytes.Text("TVLRAW1\n");
  for (int i = 0; i < frames; ++i)
    bytes.LE16(uint32_t(i * 37) & 0x0FFF);
  std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, bytes.Get()));
  return path;
}

using Services = FakeServices;

// The DS2 double: strips the tag like the AMR tool and reports 16000 Hz.
int FakeDs2(LWaitInterface*, const char* input, const char* rawOutput, int32_t* rateHz) {
  std::vector<uint8_t> bytes = ReadFileBytes(input);
  if (bytes.size() < 8)
    return 2;
  *rateHz = 16000;
  return WriteFileBytes(rawOutput, std::vector<uint8_t>(bytes.begin() + 8, bytes.end())) ? 0 : 2;
}

TEST(OpenSoundConverters, AmrAndDs2ReadButNeverWriteTheRawSettings) {
  Services services;
  services.components.installed["amrdec3x64"] =
      WriteTempScript("amrdec3x64", "tail -c +9 \"$1\" > \"$2\"");
  OpenSoundServices withDs2 = services.Get();
  withDs2.decodeDs2 = FakeDs2;
  std::string amr = WriteTaggedPcm("note.amr", 800);
  std::string ds2 = WriteTaggedPcm("note.DS2", 1600);

  // No "RawAudio" settings at all: none appear.
  LSoundSource source;
  RecordingWaitForTesting wait;
  ASSERT_EQ(OpenSoundFileWith(withDs2, &source, amr.c_str(), &wait, false, ""), 0) << wait.log;
  EXPECT_EQ(source.GetRate(), 8000);
  EXPECT_EQ(source.GetChannels(), 1);
  EXPECT_EQ(source->GetLength(), 800);
  EXPECT_NE(wait.log.find("status0:Decoding AMR file;status1:note.amr;"), std::string::npos);
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "RawAudio"));
  ASSERT_EQ(OpenSoundFileWith(withDs2, &source, ds2.c_str(), nullptr, false, ""), 0);
  EXPECT_EQ(source.GetRate(), 16000);
  EXPECT_EQ(source->GetLength(), 1600);
  EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "RawAudio"));

  // The user's own values stay as they were, match flags in their own spelling included.
  const char* keys[][2] = {{"SampleRate", "22050"},
                           {"Channels", "0"},
                           {"Codec", "7"},
                           {"MatchSourceChannels", "yes"},
                           {"MatchSourceSampleRate", ""}};
  for (auto& key : keys)
    SettingsRegistry::SetUserString("RawAudio", key[0], key[1]);
  for (const std::string& path : {amr, ds2}) {
    ASSERT_EQ(OpenSoundFileWith(withDs2, &source, path.c_str(), nullptr, false, ""), 0) << path;
    EXPECT_EQ(source.GetChannels(), 1);
    for (auto& key : keys) {
      char value[SettingsRegistry::kValueSize];
      EXPECT_TRUE(SettingsRegistry::GetUserString("RawAudio", key[0], "missing", value));
      EXPECT_STREQ(value, key[1]) << key[0];
    }
  }

  // A cancelled DS2 decode cancels the open; a failed AMR tool leaves the open to fail.
  withDs2.decodeDs2 = [](LWaitInterface*, const char*, const char*, int32_t*) { return 1; };
  EXPECT_EQ(OpenSoundFileWith(withDs2, &source, ds2.c_str(), nullptr, false, ""), 1);
  services.components.installed["amrdec3x64"] = WriteTempScript("amrfail", "exit 3");
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, amr.c_str(), nullptr, true, ""), 2);
}

TEST(OpenSoundConverters, SpeexComponentThenThePlugIn) {
  static std::string lastLibrary;
  auto decodeFails = [](const char* library, const char*, const char*) {
    lastLibrary = library;
    return 1;
  };
  std::string spx = WriteTaggedPcm("memo.spx", 100);

  // Missing and not installable: 2 without a message, nothing else tried.
  Services services;
  OpenSoundServices withSpeex = services.Get();
  withSpeex.decodeSpeex = decodeFails;
  LSoundSource source;
  RecordingWaitForTesting wait;
  EXPECT_EQ(OpenSoundFileWith(withSpeex, &source, spx.c_str(), &wait, false, ""), 2);
  EXPECT_EQ(wait.log.find("message:"), std::string::npos) << wait.log;
  EXPECT_EQ(services.ffmpeg.componentCalls, 0);

  // Present before, but its decode fails: the plug-in (here a script that writes a WAV) takes
  // over.
  std::string fixture = TempPath("fixture.wav");
  ASSERT_TRUE(
      RunSox({"-r", "8000", "-n", "-c", "1", "-b", "16", fixture, "synth", "400s", "sine", "300"}));
  services.components.installed["speexdec3x64"] = "/lib/speexdec3x64.so";
  services.components.installed["speexdec"] =
      WriteTempScript("speexdec", "cp '" + fixture + "' \"$2\"");
  ASSERT_EQ(OpenSoundFileWith(withSpeex, &source, spx.c_str(), nullptr, false, ""), 0);
  EXPECT_EQ(lastLibrary, "/lib/speexdec3x64.so");
  EXPECT_EQ(source->GetLength(), 400);

  // Installed in this call: its WAV is opened whatever the decode said (here: none, so it fails
  // on to the FFmpeg route).
  Services fresh;
  fresh.components.installable["speexdec3x64"] = "/lib/new.so";
  fresh.components.installed["speexdec"] = services.components.installed["speexdec"];
  OpenSoundServices installing = fresh.Get();
  installing.decodeSpeex = decodeFails;
  EXPECT_EQ(OpenSoundFileWith(installing, &source, spx.c_str(), nullptr, true, ""), 2);
  EXPECT_EQ(fresh.components.Calls(), "find:speexdec3x64;ensure:speexdec3x64;");
  EXPECT_EQ(fresh.ffmpeg.componentCalls, 1);
}

TEST(OpenSoundConverters, SpeexLibraryWithoutItsEntryPointIsNotUsed) {
  std::string out = TempPath("Temp1.wav");
  EXPECT_EQ(RunSpeexComponent(TempPath("none.so").c_str(), "/in.spx", out.c_str()), -1);
  // A library that loads but does not export the entry point.
  EXPECT_EQ(RunSpeexComponent("/lib/x86_64-linux-gnu/libz.so.1", "/in.spx", out.c_str()), -1);
}

TEST(OpenSoundConverters, QcpAndVocComponentsDecodeACopy) {
  std::string fixture = TempPath("fixture.wav");
  ASSERT_TRUE(
      RunSox({"-r", "8000", "-n", "-c", "1", "-b", "16", fixture, "synth", "240s", "sine", "300"}));
  std::string record = TempPath("argv.txt");
  FakeComponents components;
  // qcpdec COPY writes COPY.wav; devoc -w COPY.voc writes COPY.wav.
  components.installed["qcpdec"] =
      WriteTempScript("qcpdec", "echo \"$@\" > '" + record + "'\ncp '" + fixture + "' \"$1.wav\"");
  components.installed["devoc"] = WriteTempScript(
      "devoc", "echo \"$@\" > '" + record + "'\ncp '" + fixture + "' \"${2%.voc}.wav\"");
  std::string folder = TempPath("private");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string input = WriteTaggedPcm("call.qcp", 10);

  CopyDecodeRequest qcp;
  qcp.input = input.c_str();
  qcp.folder = folder.c_str();
  RecordingWaitForTesting wait;
  ASSERT_EQ(DecodeQcpFile(components, &wait, qcp), 0);
  EXPECT_EQ(wait.log.rfind("status0:Decoding QCP File;status1:call.qcp;", 0), 0u) << wait.log;
  std::vector<uint8_t> argv = ReadFileBytes(record);
  std::string copy(argv.begin(), argv.end() - 1);
  EXPECT_EQ(std::string(qcp.outputWav), copy + ".wav");
  EXPECT_EQ(FolderEntries(folder),
            std::vector<std::string>{copy.substr(folder.size() + 1) + ".wav"});

  CopyDecodeRequest voc;
  voc.input = input.c_str();
  voc.folder = folder.c_str();
  ASSERT_EQ(DecodeVocWithComponent(components, nullptr, voc), 0);
  argv = ReadFileBytes(record);
  std::string args(argv.begin(), argv.end() - 1);
  ASSERT_EQ(args.rfind("-w " + folder + "/0", 0), 0u) << args;
  EXPECT_EQ(args.substr(args.size() - 4), ".voc");
  EXPECT_EQ(std::string(voc.outputWav), args.substr(3, args.size() - 7) + ".wav");
  EXPECT_EQ(FolderEntries(folder).size(), 2u);  // the two WAVs; both copies are gone

  // Through OpenSoundFile the QCP WAV is the returned source's, in the private folder.
  Services services;
  services.components.installed["qcpdec"] = components.installed["qcpdec"];
  LSoundSource source;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, input.c_str(), nullptr, false, ""), 0);
  EXPECT_EQ(source->GetLength(), 240);
  EXPECT_EQ(FolderEntries(CachesFolderPath()).size(), 1u);
  source.Reset();
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());

  // A missing component fails at once; a file that the platform reader then opens keeps no
  // temporary folder alive.
  FakeComponents none;
  EXPECT_EQ(DecodeQcpFile(none, nullptr, qcp), 2);
  std::string wavInside = TempPath("really-wav.qcp");
  ASSERT_TRUE(WriteFileBytes(wavInside, ReadFileBytes(fixture)));
  Services without;
  ASSERT_EQ(OpenSoundFileWith(without.Get(), &source, wavInside.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source->GetLength(), 240);
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());
}

TEST(OpenSoundConverters, TemporaryFilesLiveInAPrivateFolderWithTheSource) {
  Services services;
  std::string work = TempPath("work");
  ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
  std::string media = TempPath("clip.xyz");
  ASSERT_TRUE(WriteFileBytes(
      media, {'m', 'e', 'd', 'i', 'a', ' ', '9', ' ', '8', '0', '0', '0', ' ', '1'}));
  LSoundSource source;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), nullptr, true,
                              (work + "/job.dat").c_str()),
            0);
  std::vector<std::string> made = FolderEntries(work);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].rfind("TarvelOpen-", 0), 0u);
  struct stat info;
  ASSERT_EQ(stat((work + "/" + made[0]).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(FolderEntries(work + "/" + made[0]), std::vector<std::string>{"Temp1.wav"});
  source.Reset();
  EXPECT_TRUE(FolderEntries(work).empty());

  // A work path whose folder does not exist falls back to the caches folder; a failed open
  // leaves nothing behind.
  services.ffmpeg.hasDecoder = false;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), nullptr, true,
                              (work + "/gone/job.dat").c_str()),
            2);
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());
}

TEST(OpenSoundConverters, ConcurrentOpensKeepTheirFilesApart) {
  Services services;
  constexpr int kPerThread = 50;
  std::vector<std::string> paths;
  for (int i = 0; i < 2 * kPerThread; ++i) {
    std::string text = "media " + std::to_string(100 + i) + " 8000 1";
    std::string path = TempPath("clip" + std::to_string(i) + ".xyz");
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
    paths.push_back(path);
  }
  OpenSoundServices shared = services.Get();
  std::vector<LSoundSource> sources(paths.size());
  std::vector<int> results(paths.size(), -1);
  auto run = [&](int first) {
    for (int i = first; i < first + kPerThread; ++i)
      results[i] = OpenSoundFileWith(shared, &sources[i], paths[i].c_str(), nullptr, true, "");
  };
  std::thread a(run, 0);
  std::thread b(run, kPerThread);
  a.join();
  b.join();
  for (size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(results[i], 0) << i;
    // Each source reads its own file's audio, to the last frame.
    ASSERT_EQ(sources[i]->GetLength(), int64_t(100 + i)) << i;
    std::vector<float> all = ReadFrames(sources[i], int64_t(100 + i));
    EXPECT_NEAR(all.back(), FakeSource::Value(int64_t(99 + i), 0), 1.0 / 32768) << i;
  }
  EXPECT_EQ(FolderEntries(CachesFolderPath()).size(), paths.size());
  sources.clear();
  EXPECT_TRUE(FolderEntries(CachesFolderPath()).empty());
}

// Runs the converter row of `extension` on `path` with this system's services and reads what it
// opened (empty when it opened nothing); the row's result goes to `result`.
std::vector<float> ConvertThroughRow(const char* extension,
                                     const std::string& path,
                                     int* result,
                                     int* rateHz = nullptr) {
  OpenSoundServices services = DefaultOpenSoundServices();
  LSoundSource out;
  OpenSoundContext context(services, &out, path.c_str(), nullptr, true, "");
  EXPECT_TRUE(context.PrepareTempWav());
  const SoundConverterRow* row = FindSoundConverterRow(extension);
  EXPECT_NE(row, nullptr) << extension;
  *result = row ? row->convert(context) : -1;
  if (*result != kConverterOpened)
    return {};
  if (rateHz)
    *rateHz = out.GetRate();
  return ReadFrames(out, out->GetLength());
}

std::vector<int32_t> ToInt16Values(const std::vector<float>& samples) {
  std::vector<int32_t> values;
  for (float x : samples)
    values.push_back(int32_t(std::lround(x * 32768.0)));
  return values;
}

// The ".spx" and ".opus" rows open files made by speexenc and opusenc through our Speex decoder
// library and Debian's Opus libraries (the platform reader takes Ogg files first, so the rows are
// called directly).
TEST(OpenSoundConverters, SpeexAndOpusRowsDecodeThroughTheirComponents) {
  std::string wav = TempPath("speech.wav"), spx = TempPath("speech.spx");
  std::string reference = TempPath("speexdec.wav"), opus = TempPath("speech.opus");
  ASSERT_TRUE(RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "1.5", "sine",
                      "300-2000", "vol", "0.4"}));
  ASSERT_EQ(RunTool({"speexenc", "--quiet", "-w", wav, spx}), 0);
  std::string log;
  ASSERT_EQ(RunTool({"speexdec", "--quiet", spx, reference}, nullptr, &log), 0);
  int result = -1, rateHz = 0;
  std::vector<float> speex = ConvertThroughRow(".spx", spx, &result, &rateHz);
  ASSERT_EQ(result, kConverterOpened);
  EXPECT_EQ(rateHz, 16000);
  EXPECT_EQ(ToInt16Values(speex), SoxSignedSamples(reference, 16));

  ASSERT_EQ(RunTool({"opusenc", "--quiet", wav, opus}), 0);
  std::vector<float> decoded = ConvertThroughRow(".opus", opus, &result, &rateHz);
  ASSERT_EQ(result, kConverterOpened);
  EXPECT_EQ(rateHz, 48000);
  EXPECT_GE(decoded.size(), 3u * 24000);  // 1.5 s at 48 kHz
  EXPECT_LT(decoded.size(), 3u * 24000 + 960);

  // Not an Opus file: on to the FFmpeg route.
  std::string fake = TempPath("fake.opus");
  ASSERT_TRUE(WriteFileBytes(fake, ReadFileBytes(wav)));
  EXPECT_TRUE(ConvertThroughRow(".opus", fake, &result).empty());
  EXPECT_EQ(result, kConverterNextRoute);
}

// A QCP file (QLCM header, fixed-rate 13k frames of random bits) decodes through our qcpdec tool
// as ffmpeg decodes it.
TEST(OpenSoundConverters, QcpToolDecodesAsFfmpegDoes) {
  constexpr int kFrames = 50;
  constexpr int kPacketBytes = 35;  // rate byte + 34 bytes of a full-rate frame
  ByteWriter fmt;
  fmt.U8(1).U8(0);
  for (uint8_t b : {0x41, 0x6D, 0x7F, 0x5E, 0x15, 0xB1, 0xD0, 0x11, 0xBA, 0x91, 0x00, 0x80, 0x5F,
                    0xB4, 0xB9, 0x7E})
    fmt.U8(b);
  fmt.LE16(1);
  for (int i = 0; i < 80; ++i)
    fmt.U8(0);
  fmt.LE16(14000).LE16(kPacketBytes).LE16(160).LE16(8000).LE16(16).LE32(0);
  for (int i = 0; i < 16 + 20; ++i)
    fmt.U8(0);
  ByteWriter data;
  uint32_t seed = 12345;
  for (int f = 0; f < kFrames; ++f) {
    data.U8(4);
    for (int i = 1; i < kPacketBytes; ++i) {
      seed = seed * 1103515245 + 12345;
      data.U8(seed >> 16);
    }
  }
  ByteWriter file;
  file.Text("RIFF").LE32(uint32_t(4 + 8 + fmt.Get().size() + 8 + data.Get().size()));
  file.Text("QLCMfmt ").LE32(uint32_t(fmt.Get().size())).Bytes(fmt.Get());
  file.Text("data").LE32(uint32_t(data.Get().size())).Bytes(data.Get());
  std::string qcpPath = TempPath("random.qcp"), reference = TempPath("random.raw");
  ASSERT_TRUE(WriteFileBytes(qcpPath, file.Get()));
  ASSERT_TRUE(RunFfmpeg({"-i", qcpPath, "-f", "s16le", "-ac", "1", reference}));
  std::vector<uint8_t> expected = ReadFileBytes(reference);
  ASSERT_EQ(expected.size(), size_t(kFrames) * 160 * 2);

  std::string folder = TempPath("qcp-private");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  CopyDecodeRequest request;
  request.input = qcpPath.c_str();
  request.folder = folder.c_str();
  ASSERT_EQ(DecodeQcpFile(SystemDecoderComponents(), nullptr, request), 0);
  std::vector<int32_t> ours = SoxSignedSamples(request.outputWav, 16);
  ASSERT_EQ(ours.size() * 2, expected.size());
  int32_t peak = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i], int16_t(expected[2 * i] | expected[2 * i + 1] << 8)) << i;
    peak = std::max(peak, std::abs(ours[i]));
  }
  EXPECT_GT(peak, 1000);  // the random frames decode to sound, not to erasures
}

TEST(SpeexDecoder, LoadsTheComponentAndCallsItLikeAProgram) {
  // The component is our library beside the test binaries.
  char path[kPathSize];
  ASSERT_TRUE(SpeexDecoder::GetComponentPath(path));
  SpeexDecoder decoder;
  ASSERT_TRUE(decoder.Load());
  char program[] = "speexdec";
  char missing[] = "/nonexistent.spx";
  std::string out = TempPath("never.wav");
  char* argv[] = {program, missing, out.data(), nullptr};
  EXPECT_FALSE(decoder.Decode(3, argv));
  EXPECT_FALSE(decoder.Decode(2, argv));

  SpeexDecoder notLoaded;
  EXPECT_FALSE(notLoaded.Load(TempPath("none.so").c_str()));
  EXPECT_FALSE(notLoaded.Decode(3, argv));

  FakeComponents none;
  EXPECT_EQ(SpeexDecoder::EnsureInstalled(none, nullptr), 2);
  FakeComponents installable;
  installable.installable["speexdec3x64"] = path;
  EXPECT_EQ(SpeexDecoder::EnsureInstalled(installable, nullptr), 0);
}

}  // namespace
}  // namespace tarvel::test
