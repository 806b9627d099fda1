#include "app/shell/standard_options.h"

#include <cstring>

#include "app/shell/program_arguments.h"

namespace {

constexpr char kUsage[] =
    "Usage: tarvel [FILE...]\n"
    "       tarvel REQUEST [ARGUMENT...]\n"
    "\n"
    "Starts Tarvel and loads each FILE (a sound, video or dictation file) as a dictation. When\n"
    "Tarvel already runs, the files and requests are handed to the running program, which acts\n"
    "on them; this start then ends and prints nothing: no answer comes back from the running\n"
    "program.\n"
    "\n"
    "Requests:\n"
    "  -front  -back  -exit  -block  -apicommand\n"
    "  -done  -dispatch  -delete                 act on the selected dictation\n"
    "  -selectfile FILE  -donefile FILE  -dispatchfile FILE  -deletefile FILE\n"
    "                                            act on the dictation loaded from FILE\n"
    "  -getduration  -getposition  -version      asked of the running program, which keeps its\n"
    "                                            answer: nothing is printed here (use --version\n"
    "                                            for this program's version)\n"
    "\n"
    "Options:\n"
    "  --version    print this program's version and end\n"
    "  -h, --help   print this text and end\n";

}  // namespace

bool RunStandardOptions(int argc, const char* const* argv, FILE* out) {
  if (argc != 2)
    return false;
  if (strcmp(argv[1], "--version") == 0) {
    fprintf(out, "tarvel %s\n", ProgramVersion());
    return true;
  }
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    fputs(kUsage, out);
    return true;
  }
  return false;
}
