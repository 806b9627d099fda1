/*
 * Answers the command lines that need no start of the program, and warns about dash arguments that
 * name neither a request nor a file. RunStandardOptions returns true once it has printed the whole
 * answer, and false when the start should go on with the same arguments. The printed answers apply
 * only to an argument standing alone; beside others it falls through to the warning pass, which
 * changes nothing in the list.
 */
#include "app/shell/standard_options.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>

#include "app/mainwindow/dialog/command_line_requests.h"
#include "app/shell/program_arguments.h"
#include "app/shell/single_instance.h"
#include "core/process/local_socket.h"

namespace {

// The 50 seconds and the exit statuses are plain text here, so a change to the wait or the
// statuses must be repeated by hand.
constexpr char kUsage[] =
    "Usage: tarvel [FILE...]\n"
    "       tarvel REQUEST [ARGUMENT...]\n"
    "\n"
    "Starts Tarvel and loads each FILE (a sound, video or dictation file) as a dictation. When\n"
    "Tarvel already runs, the files and requests are handed to the running program, which acts\n"
    "on them; this start then ends and prints nothing: no answer comes back from the running\n"
    "program, but for the FILE requests below, whose answer this start waits for. While a dialog\n"
    "or message of the running program is open, the files and the requests that act on\n"
    "dictations wait until it closes. When it does not run, this start becomes the running\n"
    "program and acts on them.\n"
    "\n"
    "Exit status of a start that handed a FILE request on:\n"
    "  0  done\n"
    "  1  no dictation of its FILE is listed, or its action did not happen (a cancelled\n"
    "     dispatch): said on the error output\n"
    "  3  the running program has not answered within 50 seconds (a dialog of it is open): it\n"
    "     acts on the request when it can\n"
    "\n"
    "Requests (any other argument is taken as a FILE; names may be written in capitals, but for\n"
    "-apicommand):\n"
    "  -front         bring Tarvel to the front, as every request but -back does\n"
    "  -back          minimise the main window instead of bringing Tarvel to the front\n"
    "  -exit          quit Tarvel as File > Quit does (not while one of its dialogs is open)\n"
    "  -block         accepted and ignored: a start waits for the running program only with\n"
    "                 a FILE request\n"
    "  -apicommand    nothing but the running program's kept answer \"-apicommand called.\"\n"
    "                 (to check that requests arrive)\n"
    "  -done  -dispatch  -delete\n"
    "                 mark the selected dictations done, dispatch them, or delete them\n"
    "                 without asking\n"
    "  -selectfile FILE  -donefile FILE  -dispatchfile FILE  -deletefile FILE\n"
    "                 select the dictation loaded from FILE (that very file: its path, or a\n"
    "                 link to it; a name that differs only by case is another file); then mark\n"
    "                 it done, dispatch it or delete it without asking\n"
    "  -getduration  -getposition\n"
    "                 asked of the running program (the selected dictation's length, the\n"
    "                 playing position, in milliseconds), which keeps its answer: nothing is\n"
    "                 printed here\n"
    "  -version       asked of the running program, which keeps its answer; when Tarvel does\n"
    "                 not run, prints this program's version and ends\n"
    "\n"
    "Options:\n"
    "  --version    print this program's version and end\n"
    "  -h, --help   print this text and end\n";

constexpr char kProcessSerialPrefix[] = "-psn";

void PrintVersion(FILE* out) {
  fprintf(out, "tarvel %s\n", ProgramVersion());
}

// Whether a running program listens on the single-instance channel. The connection is closed
// at once; the running program drops a connection that brings no argument block.
bool ProgramRuns() {
  // Success is read from the descriptor, not from a return value, so it must start as -1.
  int fd = -1;
  LocalSocket::Connect(&fd, kInstanceChannelName);
  if (fd == -1)
    return false;
  close(fd);
  return true;
}

// Names each argument that looks like a request but is none (and is no file either) on the
// terminal: the program opens nothing for it and tells the user so in its window.
void NameUnknownRequests(int argc, const char* const* argv, FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Matches by prefix and in the first place only: "-psn_0_1" is skipped as argument 1 but gets
    // the ordinary checks as argument 2.
    if (i == 1 && strncmp(argument, kProcessSerialPrefix, strlen(kProcessSerialPrefix)) == 0)
      continue;  // dropped before the arguments are used
    if (IsCommandLineRequest(argument)) {
      // Steps over the request's value, so in "-selectfile -x.wav" the file name is not judged as
      // a request of its own. If the value is missing, the index passes argc and the loop ends.
      if (CommandLineRequestTakesValue(argument))
        ++i;
      continue;
    }
    // A file whose name begins with a dash is accepted if it exists, a relative name being looked
    // up in this process's working folder. Names without a dash are not reported here, even when
    // no such file exists.
    if (argument[0] == '-' && access(argument, F_OK) != 0) {
      fprintf(err,
              "tarvel: %s: no such request (tarvel --help lists them) and no such file; it is "
              "not opened\n",
              argument);
    }
  }
}

}  // namespace

// The double-dash options and "-h" must match exactly, while "-version" matches in any case. The
// channel is tried last in its condition, so a connection is made only when "-version" is the sole
// argument.
bool RunStandardOptions(int argc, const char* const* argv, FILE* out, FILE* err) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    PrintVersion(out);
    return true;
  }
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(kUsage, out);
    return true;
  }
  // "-version" asks the running program; without one, nothing would answer but a whole new start.
  if (argc == 2 && strcasecmp(argv[1], "-version") == 0 && !ProgramRuns()) {
    PrintVersion(out);
    return true;
  }
  // A lone "-version" also gets here when a program is running, and the false result lets the
  // start go on to hand it over.
  NameUnknownRequests(argc, argv, err);
  return false;
}
