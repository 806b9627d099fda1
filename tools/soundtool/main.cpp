// soundtool: puts the audio engine on the command line.
//
//   soundtool info FILE
//   soundtool decode IN OUT [--rate R] [--channels C] [--speed PCT]
//                   [--format pcm8|pcm16|pcm24|pcm32|float|alaw|ulaw|aac|m4a]
//   soundtool play FILE
//
// Options (--name=value or --name value) may stand anywhere among the arguments.

#include <cstdlib>
#include <cstring>

#include "audio/cache/sound_cache.h"
#include "tools/soundtool/commands.h"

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
  bool (*apply)(ToolOptions* options, const char* value);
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

constexpr Option kOptions[] = {
    {"rate",
     [](ToolOptions* o, const char* v) {
       long n;
       return ParseCount(v, 768000, &n) && (o->rateHz = int32_t(n), true);
     }},
    {"channels",
     [](ToolOptions* o, const char* v) {
       long n;
       return ParseCount(v, 32, &n) && (o->channels = int32_t(n), true);
     }},
    {"speed",
     [](ToolOptions* o, const char* v) {
       char* end = nullptr;
       double pct = strtod(v, &end);
       if (end == v || *end != 0 || !(pct > 0) || pct > 100000)
         return false;
       o->speedPercent = pct;
       return true;
     }},
    {"format",
     [](ToolOptions* o, const char* v) {
       if (!IsOutputFormat(v))
         return false;
       o->format = v;
       return true;
     }},
    {nullptr, nullptr},
};

constexpr int kMaxArguments = 16;

int Usage() {
  return Fail(
      "usage: soundtool info FILE\n"
      "       soundtool decode IN OUT [--rate R] [--channels C] [--speed PCT]\n"
      "                [--format pcm8|pcm16|pcm24|pcm32|float|alaw|ulaw|aac|m4a]\n"
      "       soundtool play FILE");
}

// Applies "--name=value" or "--name value" (taking the next argument); false for an unknown
// option, a missing value or one the option refuses.
bool ApplyOption(const char* arg, const char* next, bool* usedNext, ToolOptions* options) {
  const char* name = arg + 2;
  const char* equals = strchr(name, '=');
  size_t nameLength = equals ? size_t(equals - name) : strlen(name);
  for (const Option* option = kOptions; option->name; ++option) {
    if (strlen(option->name) != nameLength || strncmp(option->name, name, nameLength) != 0)
      continue;
    const char* value = equals ? equals + 1 : next;
    *usedNext = !equals;
    return value && option->apply(options, value);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Editor projects are imported through the sound cache, as in the program.
  LSoundCache::Shared().InitFolder();
  ToolOptions options;
  const char* positional[kMaxArguments];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--", 2) == 0 && argv[i][2] != 0) {
      bool usedNext = false;
      if (!ApplyOption(argv[i], i + 1 < argc ? argv[i + 1] : nullptr, &usedNext, &options))
        return Fail("bad option \"%s\"", argv[i]);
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
    if (count - 1 != command.argumentCount)
      return Usage();
    return command.run(positional + 1, options);
  }
  return Usage();
}
