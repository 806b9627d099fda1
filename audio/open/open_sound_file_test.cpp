// OpenSoundFile: which reader takes which extension, the fall-through to the FFmpeg route, the
// messages of a failed open and the options of headerless files.

#include "audio/open/open_sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audio/formats/wave_format_names.h"
#include "audio/open/open_sound_file_context.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "audio/open/open_sound_file_readers.h"
#include "core/settings/settings_registry.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/reader_test_support.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// OpenServices with doubles only: no component is installed, the FFmpeg route is the fake.
struct OpenServices {
  FakeComponents components;
  FakeFfmpeg ffmpeg;
  FakeOptionsEditor editor;
  // The record points into this object, which must therefore outlive every open that uses it.
  // decodeDs2 and decodeSpeex stay null, so neither of those converters takes part.
  OpenSoundServices Get(bool withEditor = false) {
    OpenSoundServices services;
    services.components = &components;
    services.ffmpeg = &ffmpeg;
    services.optionsEditor = withEditor ? &editor : nullptr;
    return services;
  }
};

// A WAV file with `formatTag`, mono 8000 Hz, and 100 bytes of data.
std::string WriteWavWithTag(const std::string& name, uint16_t formatTag) {
  ByteWriter fmt;
  // After the tag come one channel, 8000 Hz, 8000 bytes a second, 1 byte a frame and 8 bits a
  // sample. These agree with each other, so only the tag can be unusual.
  fmt.LE16(formatTag).LE16(1).LE32(8000).LE32(8000).LE16(1).LE16(8);
  ByteWriter body;
  body.Text("WAVE").Chunk("fmt ", fmt.Get()).Chunk("data", std::vector<uint8_t>(100, 0x55));
  ByteWriter file;
  // The RIFF size counts from "WAVE" on: 4 bytes, 8 + 16 for "fmt " and 8 + 100 for "data" make
  // 136.
  file.Text("RIFF").LE32(uint32_t(body.Size())).Bytes(body.Get());
  std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, file.Get()));
  return path;
}

std::string WriteText(const std::string& name, const std::string& text) {
  std::string path = TempPath(name);
  EXPECT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end())));
  return path;
}

// Every "message:" entry of a recording wait's log, in order.
std::vector<std::string> Messages(const std::string& log) {
  std::vector<std::string> messages;
  // An entry's text starts 8 characters on, past "message:", and ends at the next ';', so a text
  // that holds a ';' is cut there. If none follows, npos - at is larger than what is left and
  // substr takes the rest.
  for (size_t at = log.find("message:"); at != std::string::npos; at = log.find("message:", at)) {
    at += 8;
    messages.push_back(log.substr(at, log.find(';', at) - at));
  }
  return messages;
}

// Takes the extension from a context built on the path, so the case table below covers the
// lower-casing as well as the lookup. The row is found but not run, so the paths need not exist.
// The answer points into the constant table or a literal and outlives the context.
const char* ReaderOf(const char* path) {
  OpenSoundServices none;
  LSoundSource out;
  OpenSoundContext context(none, &out, path, nullptr, true, "");
  const SoundReaderRow* row = FindSoundReaderRow(context.extension);
  return row ? row->name : "none";
}

TEST(OpenSoundFile, PicksTheReaderByTheLowerCasedExtension) {
  struct Case {
    const char* path;
    const char* reader;
  };
  // ".aiffx" must not match ".aiff", nor ".aup" match ".au", since the whole extension is
  // compared; the dot in "/d/a.b/noext" belongs to a folder and gives no extension.
  const Case cases[] = {
      {"/d/TALK.WAV", "WAV"},
      {"/d/a.Aiff", "AIFF"},
      {"/d/a.aifc", "AIFF"},
      {"/d/a.aiffx", "none"},
      {"/d/a.au", "Sun audio"},
      {"/d/a.aup", "audio editor project"},
      {"/d/a.MP3", "MP3"},
      {"/d/a.flac", "FLAC"},
      {"/d/a.gsm", "GSM"},
      {"/d/a.Vox", "VOX"},
      {"/d/a.snd", "raw"},
      {"/d/a.aud", "sound cache"},
      {"/d/a.VOC", "Creative Voice"},
      {"/d/a.moh", "message on hold"},
      {"/d/a.dart", "none"},
      {"/d/a.b/noext", "none"},
      {"/d/a.xyz", "none"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ReaderOf(c.path), c.reader) << c.path;

  // Real files open through their readers whatever the case of the extension.
  std::string wav = TempPath("TALK.WAV");
  // The s suffix makes SoX count samples instead of seconds, so 800s gives exactly 800 frames at
  // whatever rate.
  ASSERT_TRUE(RunSox({"-r", "8000", "-n", "-c", "1", "-b", "16", "-t", "wav", wav, "synth", "800s",
                      "sine", "300"}));
  std::string aiff = TempPath("talk.Aiff");
  ASSERT_TRUE(
      RunSox({"-r", "11025", "-n", "-c", "2", "-t", "aiff", aiff, "synth", "500s", "sine", "300"}));
  std::string au = TempPath("talk.au");
  ASSERT_TRUE(RunSox({"-r", "22050", "-n", "-c", "1", au, "synth", "300s", "sine", "300"}));
  struct Opened {
    std::string path;
    int rateHz;
    int channels;
    int64_t frames;
  };
  // Shared by the three opens, so the component count checked after the loop covers all of them.
  OpenServices services;
  for (const Opened& o :
       {Opened{wav, 8000, 1, 800}, Opened{aiff, 11025, 2, 500}, Opened{au, 22050, 1, 300}}) {
    LSoundSource source;
    ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, o.path.c_str(), nullptr, true, ""), 0)
        << o.path;
    EXPECT_EQ(source.GetRate(), o.rateHz);
    EXPECT_EQ(source.GetChannels(), o.channels);
    EXPECT_EQ(source->GetLength(), o.frames);
  }
  // None of them needed a converter.
  EXPECT_EQ(services.ffmpeg.componentCalls, 0);
}

TEST(OpenSoundFile, FfmpegRouteDecodesWhatNothingElseOpens) {
  OpenServices services;
  RecordingWaitForTesting wait;
  // The fake takes its sound from this text: 3000 frames at 16000 Hz in 2 channels, as the checks
  // below expect.
  std::string media = WriteText("clip.xyz", "media 3000 16000 2");
  SettingsRegistry::SetUserString("FFMPEGAUDIO", "SoundStreamIndex", "1");
  LSoundSource source;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), &wait, false, ""), 0);
  EXPECT_EQ(source.GetRate(), 16000);
  EXPECT_EQ(source.GetChannels(), 2);
  EXPECT_EQ(source->GetLength(), 3000);
  EXPECT_EQ(services.ffmpeg.lastStream, 1);
  EXPECT_EQ(services.ffmpeg.released, 1);  // the media file was released
  // The 16-bit temporary WAV carries the decoded samples.
  std::vector<float> got = ReadFrames(source, 3000);
  // Samples are interleaved, so index 2 * 2999 + 1 = 5999 is the second channel of the last frame.
  // The tolerance is one step of a 16-bit sample.
  EXPECT_NEAR(got[2 * 2999 + 1], FakeSource::Value(2999, 1), 1.0 / 32768);
  // One search for the joined entries proves their order and that nothing was logged between them.
  EXPECT_NE(wait.log.find("status0:Process Audio;status0:clip;status1:Please wait...;begin;"
                          "status0:Read 0:00:00 of clip;"),
            std::string::npos)
      << wait.log;
  EXPECT_TRUE(Messages(wait.log).empty());

  // ".mpdp" never reaches the route; an unknown extension does.
  std::string mpdp = WriteText("clip.mpdp", "media 3000 16000 2");
  // Restarted so that the first open does not enter the counts below.
  services.ffmpeg.componentCalls = 0;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, mpdp.c_str(), nullptr, true, ""), 2);
  EXPECT_EQ(services.ffmpeg.componentCalls, 0);

  // Without the FFmpeg component the route ends quietly and the open fails.
  services.ffmpeg.available = false;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), nullptr, true, ""), 2);
  // One call: the route asks for the component even when it is not available, and the ".mpdp" open
  // before added none.
  EXPECT_EQ(services.ffmpeg.componentCalls, 1);
}

TEST(OpenSoundFile, FfmpegRouteInstallsTheCodecComponentItAsksFor) {
  OpenServices services;
  services.ffmpeg.codecComponent = "amrdec2";
  std::string media = WriteText("clip.3gp", "media 100 8000 1");
  LSoundSource source;
  // The component is not installable yet, so the open fails, but the attempt to install it must
  // still show in the calls.
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), nullptr, true, ""), 2);
  EXPECT_NE(services.components.Calls().find("ensure:amrdec2;"), std::string::npos);
  services.components.installable["amrdec2"] = "/x/amrdec2";
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source->GetLength(), 100);
}

TEST(OpenSoundFile, FailureMessagesFollowTheLastAttempt) {
  OpenServices services;
  // A WAV whose codec nobody decodes: the reader's status 5 names the format.
  std::string wav = WriteWavWithTag("odd.wav", 0x7A7A);
  LSoundSource source;
  RecordingWaitForTesting wait;
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, wav.c_str(), &wait, false, ""), 2);
  EXPECT_EQ(source.GetStatus(), kSourceUnknownCodec);
  std::vector<std::string> messages = Messages(wait.log);
  ASSERT_EQ(messages.size(), 2u) << wait.log;
  // rfind with position 0 can match only at the start, so this is a "begins with" test; whatever
  // follows the quoted part is left open.
  EXPECT_EQ(
      messages[0].rfind("Cannot open the file \"" + wav + "\" because the required codec (\"" +
                            kUnknownWaveFormatName + "\") is not installed.",
                        0),
      0u)
      << messages[0];
  EXPECT_EQ(messages[1], "Unable to open file of type '.wav'.");

  // Quiet: nothing shown, 2 returned.
  RecordingWaitForTesting quietWait;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, wav.c_str(), &quietWait, true, ""), 2);
  EXPECT_TRUE(Messages(quietWait.log).empty()) << quietWait.log;

  // A missing file: the reader's "cannot open".
  std::string missing = TempPath("MISSING.WAV");
  RecordingWaitForTesting missingWait;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, missing.c_str(), &missingWait, false, ""),
            2);
  messages = Messages(missingWait.log);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            "Cannot open the file \"" + missing + "\". Check it exists and you have read access.");
  // The type is given in lower case although the file is MISSING.WAV; the first message keeps the
  // path as it was passed.
  EXPECT_EQ(messages[1], "Unable to open file of type '.wav'.");

  // The FFmpeg route's failed decoder is the last attempt: its status decides.
  std::string media = WriteText("clip.Xyz", "media 100 8000 1");
  services.ffmpeg.decoderStatus = kSourceBadFormat;
  RecordingWaitForTesting corruptWait;
  EXPECT_EQ(OpenSoundFileWith(services.Get(), &source, media.c_str(), &corruptWait, false, ""), 2);
  messages = Messages(corruptWait.log);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Cannot open the file \"" + media + "\" because it is corrupt.");
  EXPECT_EQ(messages[1], "Unable to open file of type '.xyz'.");
}

TEST(OpenSoundFile, ReportOpenErrorTexts) {
  // Tag 2 has a name in the format table and 0x7A7A has none, which gives the two wordings of
  // status 5.
  std::string named = WriteWavWithTag("adpcm.wav", 2);
  std::string unknown = WriteWavWithTag("unknown.wav", 0x7A7A);
  std::string folder = TempHome();
  // The file is never made; its folder exists, which keeps the decoder text away in the rows that
  // use it.
  std::string tempWav = folder + "/Temp1.wav";
  std::string codecName = WaveFormatTagName(2);
  struct Case {
    int32_t status;
    std::string path;
    std::string tempWav;
    std::string begins;
  };
  // The extension can change the text for one status: 3 means corrupt for ".xyz" but "possibly
  // either corrupt" for ".mp3", and 1 means corrupt for ".m4a". In the ".ogg" row the codec name
  // comes from the WAV given as tempWav, since that is the file that carries tag 2.
  const Case cases[] = {
      {4, "/d/a.xyz", "", "Cannot open the file \"/d/a.xyz\". Check it exists"},
      {3, "/d/a.xyz", "", "Cannot open the file \"/d/a.xyz\" because it is corrupt."},
      {18, "/d/a.xyz", "", "Error: 18. Cannot open the file \"/d/a.xyz\". It is possible"},
      {5, named, "",
       "Cannot open the file \"" + named + "\" because the required codec (\"" + codecName +
           "\") is not installed. You can"},
      {5, unknown, "",
       "Cannot open the file \"" + unknown + "\" because the required codec (\"" +
           kUnknownWaveFormatName + "\") is not installed. The file does not tell"},
      {3, "/d/x.WAV", "", "Cannot open the file \"/d/x.WAV\" because it is corrupt."},
      {3, "/d/a.mp3", "", "Cannot open the file \"/d/a.mp3\". It is possibly either corrupt"},
      {7, "/d/t.cda", "", "Error: 7. Cannot open the file \"/d/t.cda\". Please check your CD"},
      {3, "/d/a.MIDI", "", "MIDI decoding is not supported."},
      {5, "/d/a.ogg", named,
       "Cannot open the file \"/d/a.ogg\" because the required codec (\"" + codecName + "\")"},
      // The decoder text only when the converter's folder cannot be written.
      {2, "/d/a.mpc", "/no/such/folder/Temp1.wav",
       "The decoder process failed when decompressing the file \"/d/a.mpc\" to wave format. It "
       "is possible your logon account does not have write access to the folder "
       "\"/no/such/folder\""},
      {3, "/d/a.flac", tempWav, "Cannot open the file \"/d/a.flac\" because it is corrupt."},
      {2, "/d/a.mpc", tempWav, "Error: 2. Cannot open the file \"/d/a.mpc\". It is possible"},
      {1, "/d/a.m4a", "", "Cannot open the file \"/d/a.m4a\" because it is corrupt."},
      {4, "/d/a.m4a", "", "Cannot open the file \"/d/a.m4a\". Check it exists"},
      {1, "/d/a.dss", "",
       "Cannot open the file \"/d/a.dss\". It is possibly either corrupt or not a DSS "
       "recording."},
      {2, "/d/a.MSV", "",
       "Cannot open the file \"/d/a.MSV\" because this format is not supported on Linux."},
      {2, "/d/a.dvf", "",
       "Cannot open the file \"/d/a.dvf\" because this format is not supported on Linux."},
  };
  for (const Case& c : cases) {
    LLongString text;
    ComposeOpenErrorText(text, c.status, c.path.c_str(), c.tempWav.c_str());
    EXPECT_EQ(std::string(text.c_str()).rfind(c.begins, 0), 0u) << text.c_str();
  }
  // No source at all reads as status 1; the text goes out through ReportMessage.
  RecordingWaitForTesting wait;
  EXPECT_EQ(ReportOpenError(&wait, nullptr, "/d/a.xyz", ""), 0);
  EXPECT_EQ(wait.log.rfind("message:Error: 1. Cannot open the file \"/d/a.xyz\".", 0), 0u);
}

// Each failure names the step that really failed: real files through the real services.
TEST(OpenSoundFile, MessagesOfDamagedFilesFoldersAndNamesWithoutExtension) {
  const std::string tone = TempPath("tone.wav");
  ASSERT_TRUE(
      RunSox({"-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "300"}));
  std::vector<uint8_t> wav = ReadFileBytes(tone);
  const std::string flac = TempPath("bad.flac");
  // The block header after the marker announces 34 bytes, but only three follow.
  ASSERT_TRUE(WriteFileBytes(flac, {'f', 'L', 'a', 'C', 5, 0, 0, 34, 'x', 'y', 'z'}));
  // Files that carry their type's marker and still cannot be read are damaged, not unsupported.
  std::vector<uint8_t> oggBytes = {'O', 'g', 'g', 'S'};
  // Adds 296 bytes of 0x5A behind the 4 of the marker, so no valid page header follows it. Opus
  // sound also lives in Ogg pages, so the same bytes serve both names.
  oggBytes.resize(300, 0x5A);
  const std::string ogg = TempPath("bad.ogg");
  ASSERT_TRUE(WriteFileBytes(ogg, oggBytes));
  const std::string opus = TempPath("bad.opus");
  ASSERT_TRUE(WriteFileBytes(opus, oggBytes));
  const std::string mp4 = TempPath("tone.m4a");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac", mp4}));
  std::vector<uint8_t> m4a = ReadFileBytes(mp4);
  // Keeps the first 3000 bytes. FFmpeg writes the index behind the samples unless told otherwise,
  // so a cut at the end takes the part needed to find them.
  m4a.resize(3000);
  const std::string cutM4a = TempPath("cut.m4a");
  ASSERT_TRUE(WriteFileBytes(cutM4a, m4a));
  // Offset 20 is the low byte of the format tag, after 12 bytes of RIFF header and 8 of "fmt "
  // chunk header. The high byte is 0 for PCM, so the tag becomes 3.
  wav[20] = 3;  // a float tag over 16-bit samples
  const std::string badFloat = TempPath("float16.wav");
  ASSERT_TRUE(WriteFileBytes(badFloat, wav));
  // Little-endian, the two bytes read 0xFFFE. The chunk keeps its plain 16-byte size, which leaves
  // no room for the extension that this tag calls for.
  wav[20] = 0xFE, wav[21] = 0xFF;  // extensible without its extension
  const std::string badExtensible = TempPath("short_extensible.wav");
  ASSERT_TRUE(WriteFileBytes(badExtensible, wav));
  // A Sun audio header whose data would begin past the end of its 28 bytes.
  const std::string au = TempPath("offset.au");
  // The fields are big-endian: after ".snd" come the data offset 0x1000 = 4096, a size of 4,
  // encoding 3, a rate of 0x1F40 = 8000 and one channel, then 4 bytes of sound.
  ASSERT_TRUE(WriteFileBytes(au, {'.', 's', 'n', 'd', 0,    0,    0x10, 0, 0, 0, 0, 4, 0, 0,
                                  0,   3,   0,   0,   0x1F, 0x40, 0,    0, 0, 1, 1, 2, 3, 4}));
  // The name ends in .wav, yet the folder must be reported as one instead of as a damaged WAVE
  // file.
  const std::string folder = TempPath("folder.wav");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string text = TempPath("notes");
  ASSERT_TRUE(WriteFileBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'}));
  const std::string missing = TempPath("missing");

  const std::string corrupt = "\" because it is corrupt.";
  struct Case {
    std::string path;
    std::vector<std::string> messages;
  };
  // A file with an extension gets a second message that names its type. The folders and the files
  // without an extension get one message only.
  const Case cases[] = {
      {flac, {"Cannot open the file \"" + flac + corrupt, "Unable to open file of type '.flac'."}},
      {ogg, {"Cannot open the file \"" + ogg + corrupt, "Unable to open file of type '.ogg'."}},
      {opus, {"Cannot open the file \"" + opus + corrupt, "Unable to open file of type '.opus'."}},
      {cutM4a,
       {"Cannot open the file \"" + cutM4a + corrupt, "Unable to open file of type '.m4a'."}},
      {badFloat,
       {"Cannot open the file \"" + badFloat + corrupt, "Unable to open file of type '.wav'."}},
      {badExtensible,
       {"Cannot open the file \"" + badExtensible + corrupt,
        "Unable to open file of type '.wav'."}},
      {au, {"Cannot open the file \"" + au + corrupt, "Unable to open file of type '.au'."}},
      {folder, {"Cannot open \"" + folder + "\" because it is a folder, not a sound file."}},
      {TempHome(),
       {"Cannot open \"" + TempHome() + "\" because it is a folder, not a sound file."}},
      {missing,
       {"Cannot open the file \"" + missing + "\". Check it exists and you have read access."}},
      {text,
       {"Error: 1. Cannot open the file \"" + text +
        "\". It is possible the file format is not supported by Tarvel. The formats that can be "
        "opened are listed at " +
        std::string(kSupportedFormatsPage) + "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LSoundSource source;
    RecordingWaitForTesting wait;
    EXPECT_EQ(OpenSoundFile(&source, c.path.c_str(), &wait, false, ""), 2);
    // The whole lists are compared, so a missing, extra or reordered message fails as well.
    EXPECT_EQ(Messages(wait.log), c.messages);
  }
}

TEST(OpenSoundFile, HeaderlessFilesUseTheirSettingsAndTheOptionsDialog) {
  std::string raw = TempPath("speech.RAW");
  ASSERT_TRUE(WriteFileBytes(raw, std::vector<uint8_t>(4000, 0)));
  std::string vox = TempPath("speech.vox");
  ASSERT_TRUE(WriteFileBytes(vox, std::vector<uint8_t>(1000, 0x11)));
  OpenServices services;
  LSoundSource source;

  // Defaults: 44100 Hz mono 16-bit for raw, 8000 Hz VOX.
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, raw.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source.GetRate(), 44100);
  // 4000 bytes at 2 bytes a mono sample make 2000 frames.
  EXPECT_EQ(source->GetLength(), 2000);
  ASSERT_EQ(OpenSoundFileWith(services.Get(), &source, vox.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(source.GetRate(), 8000);
  // VOX packs two 4-bit samples into a byte, so 1000 bytes make 2000 frames.
  EXPECT_EQ(source->GetLength(), 2000);

  // The user's settings; a channel count with zero low bits counts as one channel.
  SettingsRegistry::SetUserString("RawAudio", "SampleRate", "22050");
  SettingsRegistry::SetUserString("RawAudio", "Channels", "2");
  SettingsRegistry::SetUserString("RawAudio", "Codec", "4");  // unsigned 8-bit
  SettingsRegistry::SetUserString("RawAudio", "MatchSourceSampleRate", "yes");
  // The low 8 bits of 256 are zero, so the record gets 1 channel; the VOX open further down checks
  // it.
  SettingsRegistry::SetUserString("VoxAudio", "Channels", "256");
  ASSERT_EQ(OpenSoundFileWith(services.Get(true), &source, raw.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(services.editor.log, "raw:RawAudio;");
  EXPECT_EQ(services.editor.seen.sampleRate, 22050);
  EXPECT_EQ(services.editor.seen.channels, 2);
  EXPECT_EQ(services.editor.seen.matchSourceSampleRate, 1);
  // No text is stored for this key, so the flag reads as clear; "yes" sets the other one because
  // it does not begin with '0'.
  EXPECT_EQ(services.editor.seen.matchSourceChannels, 0);
  EXPECT_EQ(source.GetRate(), 22050);
  EXPECT_EQ(source.GetChannels(), 2);
  // Still 2000, now from 4000 bytes at one byte a sample in 2 channels; rate and channels show
  // that the settings were used.
  EXPECT_EQ(source->GetLength(), 2000);

  // The dialog edits the record before the file is opened; cancelling it cancels the open.
  services.editor.log.clear();
  services.editor.rateHz = 6000;
  ASSERT_EQ(OpenSoundFileWith(services.Get(true), &source, vox.c_str(), nullptr, true, ""), 0);
  EXPECT_EQ(services.editor.log, "vox:VoxAudio;");
  EXPECT_EQ(services.editor.seen.channels, 1);
  EXPECT_EQ(source.GetRate(), 6000);
  services.editor.accept = false;
  RecordingWaitForTesting wait;
  // Not quiet, so the empty log below shows that a cancel has no message of its own. The result 1
  // also ends the open before the FFmpeg route, as the zero count confirms.
  EXPECT_EQ(OpenSoundFileWith(services.Get(true), &source, raw.c_str(), &wait, false, ""), 1);
  EXPECT_TRUE(Messages(wait.log).empty());
  EXPECT_EQ(services.ffmpeg.componentCalls, 0);
}

}  // namespace
}  // namespace tarvel::test
