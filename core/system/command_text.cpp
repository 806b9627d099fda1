/*
 * Cuts the first argument off a command line, turns a tool name into a path by running "which",
 * and formats status text for a wait display. The three functions share no state and do not call
 * one another. The first two clear their output before looking at the input, so a false result
 * leaves an empty string behind.
 */
#include "core/system/command_text.h"

#include <cstdarg>
#include <cstring>

#include "core/files/path.h"
#include "core/process/command_args.h"
#include "core/process/run_command_capture.h"
#include "core/text/bounded_text.h"
#include "core/text/format.h"
#include "core/text/short_string.h"

namespace {

bool IsBlank(char c) {
  // The lower bound keeps out NUL and, where char is signed, the negative bytes of UTF-8 text.
  return c >= 1 && c <= ' ';
}

}  // namespace

bool SplitQuotedArgument(char* first, LLongString* rest, const char* commandLine) {
  first[0] = 0;
  if (rest)
    rest->Empty();
  if (!commandLine || !commandLine[0])
    return false;
  const char* start = commandLine;
  const char* end;
  if (*start == '"') {
    ++start;
    end = strchr(start, '"');
    if (!end)
      end = start + strlen(start);
  } else {
    end = start;
    while (*end && !IsBlank(*end))
      ++end;
  }
  size_t length = size_t(end - start);
  if (length > kPathMaxChars)
    length = kPathMaxChars;
  memcpy(first, start, length);
  first[length] = 0;
  // end still marks the real end of the argument even when the copy was cut to 259 characters.
  // *end is tested first because end[1] would lie past the terminator.
  if (rest && *end && end[1])
    rest->AssignCString(end + 1);
  return true;
}

bool ResolveToolPath(char* out, const char* tool) {
  out[0] = 0;
  if (!tool || !tool[0])
    return false;
  if (tool[0] == '/') {
    CopyBounded(out, tool, kPathSize);
    return true;
  }
  LCommandArgs which;
  which.Add("which");
  which.Add(tool);
  LLongString output;
  if (!RunCommandCapture(output, which))
    return false;
  const char* text = output.c_str();
  size_t length = strcspn(text, "\r\n");
  if (length > kPathMaxChars)
    length = kPathMaxChars;
  memcpy(out, text, length);
  out[length] = 0;
  return out[0] != 0;
}

void WaitInterface::SetStatusFormat(LWaitInterface* wait, int line, const char* format, ...) {
  if (!wait)
    return;
  char text[kStatusSize];
  // The limit is one below the buffer size, which leaves room for the NUL stored at
  // text[target.length].
  BoundedText target{text, 0, kStatusSize - 1};
  va_list args;
  va_start(args, format);
  FormatQueryV(&target, format, args);
  va_end(args);
  text[target.length] = 0;
  wait->SetStatusText(text, line);
}
