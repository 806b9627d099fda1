// The crash-report reader over arbitrary bytes: a report's labelled lines (long, cut or binary
// ones included) and a report name's time. A report that reads as this program's has a time that
// mktime accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/crash/crash_report_reader.h"
#include "tests/fuzz/sound_source_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvel::fuzz::MemoryFile file(data, size);
  const crash::ReportIdentity identity{"Tarvel", "/opt/tarvel/bin/tarvel", "com.example.tarvel",
                                       "3.1"};
  time_t when = 0;
  if (crash::ReadReportTime(file.Path(), "Tarvel_report.crash", "Tarvel", identity, &when) &&
      when == time_t(-1)) {
    abort();
  }
  const std::string name(reinterpret_cast<const char*>(data), size);
  (void)crash::ParseIpsNameTime(name.c_str(), "Tarvel", &when);
  return 0;
}
