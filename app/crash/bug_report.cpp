/*
 * Builds the bug page's address and query and, after a crash, sends the report file along.
 * SendBugReport looks for a report, takes the upload name from its path and passes that one name
 * both to BuildBugPageUrl and to CrashUploadTask, so the page and the upload agree. An empty or
 * null name means no report all the way through.
 */
#include "app/crash/bug_report.h"

#include <cstdio>
#include <cstring>

#include "app/crash/crash_reports.h"
#include "app/crash/crash_upload.h"
#include "app/crash/system_details.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/install_id.h"
#include "core/components/maker_hosts.h"
#include "core/files/path.h"
#include "core/log/diagnostic_record.h"
#include "core/memory/memory.h"
#include "core/text/text_routines.h"
#include "core/text/url_escape.h"
#include "core/threads/progress_task.h"
#include "gui/modal/progress_task_host.h"
#include "platform/system/system_release.h"
#include "platform/system/workspace.h"

namespace {

constexpr char kUploadTitle[] = "Uploading Crash Dump File";
constexpr char kUploadText[] = "Uploading crash dump file";

// The escaped data value, without or with an upload name.
std::string EscapedBugReportData(const char* uploadName) {
  LLongString data;
  // A shift by 20 turns bytes into whole megabytes: 734003200 >> 20 is 700.
  BuildBugReportExtras(&data, uploadName, GetAvailableMemory() >> 20,
                       GetFreePhysicalMemory() >> 20);
  LLongString escaped;
  // Escaping can turn one character into three ("=" becomes "%3D"), so text within the raw limit
  // still needs this second limit of 8192.
  AppendUrlEncodedUpTo(&escaped, data.c_str(), kBugPageUrlSize - 1);
  return escaped.c_str();
}

std::string InstallIdText() {
  char id[SettingsRegistry::kValueSize];
  (void)GetInstallId(id);
  return id;
}

// The crash report's upload under a progress window; the report is deleted afterwards.
class CrashUploadTask : public LProgressTask {
 public:
  CrashUploadTask(const char* path, const char* uploadName)
      : LProgressTask(kUploadTitle), path_(path), uploadName_(uploadName) {}
  int Operation() override {
    SetStatusText(kUploadText, 0);
    int status = 0;
    // A failed upload is not reported to the user.
    (void)UploadAndDeleteCrashReport(this, path_, uploadName_, &status);
    return 0;
  }

 private:
  // Both pointers are kept without copying the texts, so the caller's buffers must outlive the
  // task's run.
  const char* path_;
  const char* uploadName_;
};

}  // namespace

void BuildBugReportExtras(LLongString* text,
                          const char* uploadName,
                          int64_t availableMb,
                          int64_t freeMb) {
  if (uploadName && *uploadName)
    text->AppendFormat("dump=%s&", uploadName);
  text->AppendFormat("memfrhp=%lld&memfrlg=%lld", static_cast<long long>(availableMb),
                     static_cast<long long>(freeMb));
  // The details begin with their own "&", so none is added here.
  BuildSystemDetails(text);
  if (text->Length() > kBugReportDataLimit) {
    // Setting the length moves no terminator; Terminate below writes it at the new end.
    text->length = kBugReportDataLimit;
  }
  text->Terminate();
}

std::string CrashUploadName(const char* reportPath) {
  const char* slash = strrchr(reportPath, '/');
  return slash ? slash + 1 : reportPath;
}

std::string BuildBugPageUrl(const char* uploadName) {
  unsigned major = 0, minor = 0;
  sys::GetKernelVersion(&major, &minor, nullptr);
  char rdf[kDiagnosticQuerySize];
  BuildDiagnosticRecordQuery(rdf);
  char page[1024];
  MakerUrl(page, sizeof page, GetMakerHosts().web, kBugPagePath);
  char system[16];
  // The minor number takes two digits, so 6.1 gives "601" and 5.15 gives "515"; the remainders
  // keep the number within five digits, which fits the buffer.
  snprintf(system, sizeof system, "%s%u%02u", sys::kSystemName, major % 1000, minor % 100);
  std::string url = std::string(page) + "?software=" + kCrashReportProduct +
                    "&version=" + ProgramVersion() + "&xi=AbTermOrHang-" + system +
                    "&iid=" + InstallIdText() + "&data=" + EscapedBugReportData(uploadName) +
                    "&rdf=" + rdf;
  // The data alone may fill 8192 characters, so the whole can be longer; the cut falls at the end,
  // where the diagnostic record stands.
  if (url.size() >= kBugPageUrlSize)
    url.resize(kBugPageUrlSize - 1);
  return url;
}

std::string BugReportQueryText() {
  char rdf[kDiagnosticQuerySize];
  BuildDiagnosticRecordQuery(rdf);
  return "?iid=" + InstallIdText() + "&data=" + EscapedBugReportData(nullptr) + "&rdf=" + rdf;
}

void SendBugReport(bool lookForReport, LWindow* owner) {
  char report[kPathSize] = {};
  std::string uploadName;
  if (lookForReport && FindNewestCrashReport(report))
    uploadName = CrashUploadName(report);
  (void)sys::OpenUrl(BuildBugPageUrl(uploadName.c_str()).c_str());
  if (uploadName.empty())
    return;
  InstallProgressTaskHost();
  CrashUploadTask task(report, uploadName.c_str());
  (void)task.RunModal(owner);
}
