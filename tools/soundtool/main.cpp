// soundtool: puts the audio engine on the command line.
//
//   soundtool info FILE
//   soundtool decode IN OUT [--rate R] [--channels C] [--speed PCT]
//                   [--format pcm8|pcm16|pcm24|pcm32|float|alaw|ulaw|aac|m4a|mp3|amr|aacenc]
//                   [--force]
//   soundtool play FILE
//   soundtool --help
//
// Options (--name=value or --name value, or --name alone for a switch) may stand anywhere among the
// arguments.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/soundtool/commands.h"
#include "video/media/ffmpeg_video_decoder.h"

namespace {

struct Command {
  const char* name;
  int argumentCount;
  int (*run)(const char* const* args, const ToolOptions& options);
};

constexpr Command kCommands[] = {
    {"info", 1, RunInfo},
    {"decode", 2, RunDecode},
    {"play", 1, RunPlay},
};

// One option: its name without the dashes and how its value is stored. The table ends with a row
// whose name is null.
struct Option {
  const char* name;
  bool (*apply)(ToolOptions* options, const char* value);  // value null for a switch
  const char* allowed;  // the values the option takes, for the message of a refused one; null for
                        // a switch, which takes none
};

// Reads a whole decimal number in [1, limit].
bool ParseCount(const char* text, long limit, long* out) {
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text || *end != 0 || value < 1 || value > limit)
    return false;
  *out = value;
  return true;
}

const Option kOptions[] = {
    {"rate",
     [](ToolOptions* o, const char* v) {
       long n;
       return ParseCount(v, 768000, &n) && (o->rateHz = int32_t(n), true);
     },
     "a whole number of hertz from 1 to 768000"},
    {"channels",
     [](ToolOptions* o, const char* v) {
       long n;
       return ParseCount(v, 32, &n) && (o->channels = int32_t(n), true);
     },
     "a whole number from 1 to 32"},
    {"speed",
     [](ToolOptions* o, const char* v) {
       char* end = nullptr;
       double pct = strtod(v, &end);
       if (end == v || *end != 0 || !(pct > 0) || pct > 100000)
         return false;
       o->speedPercent = pct;
       return true;
     },
     "a percentage above 0 and up to 100000 (100 is normal speed)"},
    {"format",
     [](ToolOptions* o, const char* v) {
       if (!IsOutputFormat(v))
         return false;
       o->format = v;
       return true;
     },
     OutputFormatNames()},
    {"force", [](ToolOptions* o, const char*) { return o->force = true; }, nullptr},
    {nullptr, nullptr, nullptr},
};

constexpr int kMaxArguments = 16;

constexpr char kUsage[] =
    "usage: soundtool info FILE\n"
    "       soundtool decode IN OUT [--rate R] [--channels C] [--speed PCT] [--format F] "
    "[--force]\n"
    "       soundtool play FILE\n"
    "       soundtool --help\n"
    "--format F: one of %s (default float)\n"
    "--force: replace OUT even when it is read-only\n";

int Usage() {
  fprintf(stderr, kUsage, OutputFormatNames());
  return kExitFailure;
}

// Applies "--name=value" or "--name value" (taking the next argument); false, after saying why,
// for an unknown option, a missing value or one the option refuses.
bool ApplyOption(const char* arg, const char* next, bool* usedNext, ToolOptions* options) {
  const char* name = arg + 2;
  const char* equals = strchr(name, '=');
  size_t nameLength = equals ? size_t(equals - name) : strlen(name);
  for (const Option* option = kOptions; option->name; ++option) {
    if (strlen(option->name) != nameLength || strncmp(option->name, name, nameLength) != 0)
      continue;
    if (!option->allowed) {
      *usedNext = false;
      if (equals) {
        Fail("option --%s takes no value", option->name);
        return false;
      }
      return option->apply(options, nullptr);
    }
    const char* value = equals ? equals + 1 : next;
    *usedNext = !equals;
    if (!value) {
      Fail("option --%s needs a value: %s", option->name, option->allowed);
      return false;
    }
    if (!option->apply(options, value)) {
      Fail("bad value \"%s\" for option --%s: it takes %s", value, option->name, option->allowed);
      return false;
    }
    return true;
  }
  Fail("unknown option \"%.*s\" (soundtool --help lists the options)", int(nameLength + 2), arg);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);  // past a file-size limit writes fail with EFBIG, reported as such
  // Files that only FFmpeg reads are decoded through the video subsystem's media files.
  RegisterFfmpegVideoDecoder();
  ToolOptions options;
  const char* positional[kMaxArguments];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      printf(kUsage, OutputFormatNames());
      return kExitOk;
    }
    if (strncmp(argv[i], "--", 2) == 0 && argv[i][2] != 0) {
      bool usedNext = false;
      if (!ApplyOption(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, &usedNext, &options))
        return kExitFailure;
      if (usedNext)
        ++i;
      continue;
    }
    if (count == kMaxArguments)
      return Usage();
    positional[count++] = argv[i];
  }
  if (count == 0)
    return Usage();
  for (const Command& command : kCommands) {
    if (strcmp(positional[0], command.name) != 0)
      continue;
    if (count - 1 != command.argumentCount) {
      Fail("%s takes %d file name%s", command.name, command.argumentCount,
           command.argumentCount == 1 ? "" : "s");
      return Usage();
    }
    return command.run(positional + 1, options);
  }
  Fail("unknown command \"%s\"", positional[0]);
  return Usage();
}
