/*
 * Builds argument vectors from single strings, split command texts or templates. Splitting comes
 * before substitution, so a value stays inside the argument that holds its "%s".
 */
#include "core/process/command_args.h"

#include "core/text/command_line_splitter.h"
#include "core/text/long_string.h"

void LCommandArgs::Add(const char* argument) {
  args_.Add(argument ? argument : "");
}

void LCommandArgs::AddSplit(const char* commandText) {
  CommandLineSplitter splitter(commandText);
  while (splitter.NextArg())
    args_.Add(splitter.argument.c_str());
}

void LCommandArgs::AddTemplate(const char* commandTemplate, const char* const* values, int count) {
  CommandLineSplitter splitter(commandTemplate);
  int next = 0;
  LLongString argument;
  while (splitter.NextArg()) {
    argument.Empty();
    for (const char* c = splitter.argument.c_str(); *c; ++c) {
      if (c[0] == '%' && c[1] == 's') {
        const char* value = next < count && values ? values[next] : nullptr;
        // Counts up even when the value is missing or null, so later values keep their places.
        ++next;
        if (value)
          argument.Append(value);
        // Skips the "s"; the value itself is not scanned, so a "%s" inside it stays as text.
        ++c;
      } else if (c[0] == '%' && c[1] == '%') {
        argument.AppendChar('%');
        ++c;
      } else {
        // A lone "%" also lands here: "50%" stays "50%".
        argument.AppendChar(*c);
      }
    }
    args_.Add(argument.c_str());
  }
}

void LCommandArgs::CopyFrom(const LCommandArgs& other) {
  args_.Clear();
  for (uint64_t i = 0; i < other.args_.count; ++i)
    args_.Add(other.args_[i]);
}
