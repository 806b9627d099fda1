// Decoder plug-ins: the argument vectors of the plug-in rows, Debian's decoders behind them, and
// the messages when a plug-in is missing.

#include "audio/open/open_sound_file_plugins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "audio/formats/wav_reader.h"
#include "audio/open/open_sound_file_components.h"
#include "audio/open/open_sound_file_errors.h"
#include "audio/open/open_sound_file_fakes_for_testing.h"
#include "core/process/command_args.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/temp_home.h"

namespace tarvel::test {
namespace {

// Copies the arguments into a vector, so that a whole command is compared at once and printed in
// full on a mismatch.
std::vector<std::string> ArgsOf(const LCommandArgs& args) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < args.Count(); ++i)
    out.push_back(args[i]);
  return out;
}

// Writes an executable shell script into the test's home.
TEST(DecoderPlugins, ArgumentVectorsFollowTheRows) {
  // Nothing is installed at the start, so each plug-in below has to come through the on-demand
  // install.
  FakeComponents components;
  for (const char* name :
       {"oggdec3x64", "aacdec2", "speexdec", "sd2decx64", "wmadec2x64", "mpcdec3x64"})
    components.installable[name] = std::string("/c/") + name;
  // Quotes, blanks, "$(...)" and backquotes in the paths stay inside their arguments.
  const std::string in = "/in dir/a \"b\" $(rm -rf x) `y`";
  const std::string out = "/out dir/Temp1.wav";
  struct Case {
    const char* extension;
    std::vector<std::string> argv;  // "IN" and "OUT" stand for the paths
  };
  // The upper-case .MP4 checks that the row and the name are found without regard to case.
  const Case cases[] = {
      {".oga", {"/c/oggdec3x64", "-o", "OUT", "IN"}},
      {".ogg", {"/c/oggdec3x64", "-o", "OUT", "IN"}},
      {".aac", {"/c/aacdec2", "-d", "-o", "OUT", "IN"}},
      {".m4a", {"/c/aacdec2", "-d", "-o", "OUT", "IN"}},
      {".m4r", {"/c/aacdec2", "-d", "-o", "OUT", "IN"}},
      {".MP4", {"/c/aacdec2", "-d", "-o", "OUT", "IN"}},
      {".sd2", {"/c/sd2decx64", "IN", "OUT"}},
      {".spx", {"/c/speexdec", "IN", "OUT"}},
      {".wma", {"/c/wmadec2x64", "-i", "IN", "-vn", "-f", "wav", "OUT"}},
      {".wmv", {"/c/wmadec2x64", "-i", "IN", "-vn", "-f", "wav", "OUT"}},
      {".mpc", {"/c/mpcdec3x64", "IN", "OUT"}},
  };
  for (const Case& c : cases) {
    std::string input = in + c.extension;
    std::vector<std::string> expected = c.argv;
    // Replaces only arguments that are exactly "IN" or "OUT", so the expected vector holds each
    // path as one unsplit argument.
    for (std::string& arg : expected)
      arg = arg == "IN" ? input : arg == "OUT" ? out : arg;
    LCommandArgs args;
    char name[kPathSize];
    ASSERT_TRUE(BuildPluginCommand(components, nullptr, args, input.c_str(), out.c_str(), name))
        << c.extension;
    EXPECT_EQ(ArgsOf(args), expected) << c.extension;
    // The fake's paths are "/c/" plus the component name, which ties the reported name to the tool
    // at the front of the command.
    EXPECT_EQ(std::string("/c/") + name, expected[0]);
  }

  // Rows without a plug-in name, a name without a row, no row at all, a missing component.
  for (const char* extension : {".flac", ".caf", ".opus", ".m4b", ".xyz", ".amr"}) {
    LCommandArgs args;
    char name[kPathSize];
    std::string input = std::string("/in/a") + extension;
    EXPECT_FALSE(BuildPluginCommand(components, nullptr, args, input.c_str(), "/o.wav", name))
        << extension;
    // A refused command leaves the caller's arguments as they were, here empty.
    EXPECT_EQ(args.Count(), 0u);
  }
  // Removed from both maps, so the component can neither be found nor installed, whatever the loop
  // above left behind.
  components.installable.erase("mpcdec3x64");
  components.installed.erase("mpcdec3x64");
  LCommandArgs args;
  char name[kPathSize];
  EXPECT_FALSE(BuildPluginCommand(components, nullptr, args, "/in/a.mpc", "/o.wav", name));
  // The name is still reported, which is how DecodeWithPlugin picks the text for a plug-in that
  // exists but is missing.
  EXPECT_STREQ(name, "mpcdec3x64");
}

TEST(DecoderPlugins, NamesAndFfmpegOnlyExtensions) {
  EXPECT_STREQ(GetPluginName(".OGG"), "oggdec3x64");
  EXPECT_STREQ(GetPluginName(".m4b"), "aacdec2");
  EXPECT_STREQ(GetPluginName(".Mov"), "ffmpeg");
  EXPECT_STREQ(GetPluginName(".wav"), "");
  EXPECT_TRUE(IsFfmpegOnlyExtension(".3GPP"));
  // .mpc counts as FFmpeg-only although it also has a plug-in name and a row, while .mov below
  // does not although its plug-in is FFmpeg.
  EXPECT_TRUE(IsFfmpegOnlyExtension(".mpc"));
  EXPECT_FALSE(IsFfmpegOnlyExtension(".mov"));

  FakeComponents components;
  // The component's own name, not "ffmpeg", is the key: .mkv is found only if HasDecoderComponent
  // translates the plug-in name.
  components.installed["ffmpeg24bx64"] = "/c/libavcodec.so.59";
  components.installable["amrdec3x64"] = "/c/amrdec3x64";
  LWindow* window = reinterpret_cast<LWindow*>(&components);  // only passed along
  EXPECT_TRUE(HasDecoderComponent(components, ".mkv", false, nullptr));
  EXPECT_FALSE(HasDecoderComponent(components, ".amr", false, window));  // looked up only
  EXPECT_FALSE(HasDecoderComponent(components, ".amr", true, nullptr));  // no window, no install
  EXPECT_TRUE(HasDecoderComponent(components, ".amr", true, window));
  EXPECT_FALSE(HasDecoderComponent(components, ".xyz", true, window));
  // Four entries for five calls: .mkv and the first two .amr queries are plain lookups, the third
  // .amr query goes through the window, and .xyz stops at its empty name before reaching the
  // components.
  EXPECT_EQ(components.Calls(),
            "find:ffmpeg24bx64;find:amrdec3x64;find:amrdec3x64;window:amrdec3x64;");
}

TEST(DecoderPlugins, SystemComponentsFindDebianStandIns) {
  // Debian's decoders stand in for their plug-ins; the FFmpeg component is Debian's libraries.
  EXPECT_TRUE(HasDecoderComponent(".ogg", false, nullptr));
  EXPECT_TRUE(HasDecoderComponent(".M4A", false, nullptr));
  EXPECT_TRUE(HasDecoderComponent(".mkv", false, nullptr));
  EXPECT_FALSE(HasDecoderComponent(".sd2", false, nullptr));
  EXPECT_FALSE(HasDecoderComponent(".wav", false, nullptr));
  char path[kPathSize];
  ASSERT_TRUE(FindPluginStandIn("wmadec2x64", path));
  EXPECT_STREQ(path, "/usr/bin/ffmpeg");
  // A failed search also clears the path left by the successful one before it.
  EXPECT_FALSE(FindPluginStandIn("sd2decx64", path));
  EXPECT_STREQ(path, "");
}

// Files made by the encoders decode to WAV through Debian's decoders standing in for the plug-ins.
TEST(DecoderPlugins, DebianDecodersWriteTheWav) {
  // 0.2 s at 44100 Hz gives 8820 samples, the length that the decoded files are measured against.
  std::string wav = TempPath("tone.wav");
  ASSERT_TRUE(
      RunSox({"-r", "44100", "-n", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine", "440"}));
  struct Case {
    const char* file;
    std::vector<std::string> encode;  // "IN" and "OUT" stand for the paths
  };
  const Case cases[] = {
      {"t.ogg", {"oggenc", "-Q", "-o", "OUT", "IN"}},
      {"t.spx", {"speexenc", "--quiet", "IN", "OUT"}},
      {"t.mpc", {"mpcenc", "--silent", "IN", "OUT"}},
      {"t.m4a", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "aac", "OUT"}},
      {"t.aac", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "aac", "OUT"}},
      {"t.wma", {"ffmpeg", "-loglevel", "error", "-i", "IN", "-c:a", "wmav2", "OUT"}},
  };
  DecoderComponents& components = SystemDecoderComponents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string input = TempPath(c.file);
    std::vector<std::string> encode = c.encode;
    // For encoding, "IN" is the generated tone and "OUT" the compressed file, which then becomes
    // the decoder's input.
    for (std::string& arg : encode)
      arg = arg == "IN" ? wav : arg == "OUT" ? input : arg;
    ASSERT_EQ(RunTool(encode), 0);
    std::string out = TempPath(std::string(c.file) + ".out.wav");
    RecordingWaitForTesting wait;
    PluginDecodeRequest request;
    // The request holds bare pointers, so both strings have to outlive the DecodeWithPlugin call.
    request.input = input.c_str();
    request.outputWav = out.c_str();
    ASSERT_EQ(DecodeWithPlugin(components, &wait, request), 0) << wait.log;
    // rfind with position 0 matches only at the start, so the caption must be the first thing
    // logged. For t.ogg it is "status0:Decoding .ogg file;".
    EXPECT_EQ(wait.log.rfind(
                  std::string("status0:Decoding .") + (strrchr(c.file, '.') + 1) + " file;", 0),
              0u);
    // Shows that the run got as far as RunDecoderCommand, which begins the indeterminate progress.
    EXPECT_NE(wait.log.find("begin;"), std::string::npos);
    LSoundSource decoded = OpenWavFile(out.c_str());
    ASSERT_EQ(decoded.GetStatus(), kSourceUsable);
    EXPECT_EQ(decoded.GetRate(), 44100);
    // 0.2 s of sound, give or take the codecs' priming and padding.
    EXPECT_GT(decoded->GetLength(), 8000);
    // The upper bound is 12916, so up to 4095 extra samples of codec padding are accepted.
    EXPECT_LT(decoded->GetLength(), 8820 + 4096);
  }
}

TEST(DecoderPlugins, MissingPluginsAreReportedUnlessQuiet) {
  FakeComponents components;
  std::string out = TempPath("Temp1.wav");
  struct Case {
    const char* input;
    std::string message;
  };
  // .sd2 has a row and a name but the fake cannot supply its component; .REC has neither, and its
  // message shows the extension in lower case.
  const Case cases[] = {
      {"/d/a.sd2",
       "Tarvel Transcription could not locate a plugin for the file with extension \".sd2\".\r\n"
       "\r\nPlease download"},
      {"/d/a.REC",
       "Tarvel Transcription could not locate a plugin for the file with extension \".rec\". No "
       "plugin appears to be available, therefore this format may be unsupported. The plugins"},
  };
  for (const Case& c : cases) {
    // Quiet changes only the message: the result is 2 both times.
    for (bool quiet : {false, true}) {
      RecordingWaitForTesting wait;
      PluginDecodeRequest request;
      request.input = c.input;
      request.outputWav = out.c_str();
      request.quiet = quiet;
      EXPECT_EQ(DecodeWithPlugin(components, &wait, request), 2);
      size_t at = wait.log.find("message:");
      if (quiet) {
        EXPECT_EQ(at, std::string::npos) << wait.log;
      } else {
        ASSERT_NE(at, std::string::npos);
        // The 8 skips the length of "message:", so the comparison starts at the text itself.
        EXPECT_EQ(wait.log.compare(at + 8, c.message.size(), c.message), 0) << wait.log;
        // Everything logged after the marker has to fit the message buffer with room for its
        // terminator.
        EXPECT_LT(wait.log.size() - at - 8, kPluginMessageSize);
      }
    }
  }
  // Cancelled before anything ran.
  RecordingWaitForTesting wait;
  // Set before the call, so DecodeWithPlugin returns at its first check.
  wait.cancelled = true;
  PluginDecodeRequest request;
  request.input = "/d/a.ogg";
  request.outputWav = out.c_str();
  EXPECT_EQ(DecodeWithPlugin(components, &wait, request), 1);
  // The two entries are the loud and the quiet .sd2 runs. The .REC runs have no plug-in name to
  // install, and the cancelled .ogg run never asks for its component.
  EXPECT_EQ(components.Calls(), "ensure:sd2decx64;ensure:sd2decx64;");
}

TEST(DecoderPlugins, LongAacPathsAreDecodedFromAShortCopy) {
  std::string record = TempPath("argv.txt");
  FakeComponents components;
  // The fake decoder records its arguments one per line and writes a byte to "$3", which is the
  // output path after "-d" and "-o".
  components.installed["aacdec2"] = WriteTempScript(
      "aacdec2", "printf '%s\\n' \"$@\" > '" + record + "'\nprintf 'x' > \"$3\"\nexit 0");
  // 180 characters plus the 9 of "/long.m4a" already make 189, over the limit of 185 wherever the
  // test's home lies.
  std::string folder = TempPath(std::string(180, 'f'));
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string input = folder + "/long.m4a";
  ASSERT_GE(input.size(), kLongAacPathBytes);
  // The bytes need not be real audio, since the script never reads its input.
  ASSERT_TRUE(WriteFileBytes(input, {1, 2, 3}));
  std::string outFolder = TempPath("private");
  ASSERT_EQ(mkdir(outFolder.c_str(), 0700), 0);
  std::string out = outFolder + "/Temp1.wav";
  PluginDecodeRequest request;
  request.input = input.c_str();
  request.outputWav = out.c_str();
  // Also covers decoding without a wait object, where progress and cancellation checks are
  // skipped.
  ASSERT_EQ(DecodeWithPlugin(components, nullptr, request), 0);
  std::vector<uint8_t> argv = ReadFileBytes(record);
  std::string text(argv.begin(), argv.end());
  // -d -o OUT COPY, the copy beside the output with the input's extension; gone afterwards.
  std::string prefix = "-d\n-o\n" + out + "\n" + outFolder + "/0";
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  // Steps back over the folder, the slash and the "0" that end the prefix, so the substring starts
  // at the copy's full path.
  std::string copy = text.substr(prefix.size() - outFolder.size() - 2);
  // Drops the newline that printf put after the last argument.
  copy = copy.substr(0, copy.size() - 1);
  EXPECT_EQ(copy.substr(copy.size() - 4), ".m4a");
  struct stat info;
  // stat has to fail for the copy and succeed for the output, so the cleanup removed the copy and
  // left the WAV beside it.
  EXPECT_NE(stat(copy.c_str(), &info), 0) << copy;
  EXPECT_EQ(stat(out.c_str(), &info), 0);
}

}  // namespace
}  // namespace tarvel::test
