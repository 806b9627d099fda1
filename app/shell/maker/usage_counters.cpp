/*
 * Keeps the program's use counters in the user settings and, when the main window closes, decides
 * from them which page, prompt or offer to show. OnClose drives the sequence, and its order
 * matters: the long-term page reports the run count before CountRun has raised it. Counters are
 * stored before the page or dialog they lead to, so a page that fails to open is not offered again
 * for the same count. The page builders share one pattern: a QueryBuffer over the caller's array,
 * the start address from MakerUrl, the parameters, then Terminate before the text is used.
 */
#include "app/shell/maker/usage_counters.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/shell/maker/like_survey.h"
#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/maker_links.h"
#include "app/shell/maker/query_buffer.h"
#include "app/shell/program_arguments.h"
#include "app/shell/setup/install_id.h"
#include "app/shell/setup/related_programs.h"
#include "app/shell/setup/related_programs_page.h"
#include "core/components/maker_hosts.h"
#include "core/net/network_services.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "core/system/open_url.h"
#include "core/system/system_info.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/text/url_escape.h"
#include "core/threads/default_wait.h"
#include "core/time/date_text.h"
#include "gui/messages/choice_dialog.h"
#include "platform/system/system_release.h"
#include "transfer/net/http_client.h"

namespace {

constexpr char kCountersSection[] = "Settings";
constexpr char kSoftwareSection[] = "Software";
constexpr int kRatingRunCount = 9;
constexpr int kLongTermFirstDays = 180;
constexpr int kLongTermSecondDays = 365;
// Compared with the count read before it is raised, so 3 means that this is the fourth run
// counted.
constexpr int kRelatedRunsOffered = 3;
constexpr int kRelatedRunsLast = 4;
constexpr char kReportPath[] = "/cgi-bin/report.exe";

// The ids must stay consecutive and match kRateLoveItId to kRateHateItId, because the rating sent
// is worked out by subtraction. The row with null texts ends the table.
const LChoiceRecord kRatingChoices[] = {
    {5000, "I Love It", "This is a really good program"},
    {5001, "It's OK", "This is an acceptable program"},
    {5002, "It Needs Work", "It is usable but could be improved"},
    {5003, "I Hate It", "If you don't like Tarvel"},
    {0, nullptr, nullptr},
};

// Leaves `account` empty when the lookup fails, even if it had already written something there.
// The SMTP host is fetched because the call demands it and is then dropped.
void MailAccount(char (&account)[SettingsRegistry::kValueSize]) {
  char smtpHost[SettingsRegistry::kValueSize] = {};
  account[0] = '\0';
  if (!GetSystemMailSettings(smtpHost, account))
    account[0] = '\0';
}

// `format` must hold exactly one %s. An unset or empty value adds nothing, so the parameter name
// is left out as well.
void AppendIfSet(QueryBuffer& query, const char* format, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kSoftwareSection, name, "", value);
  if (value[0])
    query.AppendFormat(format, value);
}

// Looks at the first character alone: "" and "0" are off, "1" is on, and "01" counts as off.
bool IsSetFlag(const char* value) {
  return value[0] != '\0' && value[0] != '0';
}

// A host entry without its scheme: the part the report is sent to over plain HTTP.
const char* HostWithoutScheme(const char* host) {
  const char* scheme = strstr(host, "://");
  return scheme ? scheme + 3 : host;
}

}  // namespace

// Compares the two dates as formatted text, so two times on one local date are equal however many
// hours lie between them. With nothing stored the last time is 0, whose date differs from today's,
// and the first day is counted. A clock set back to another date counts as a new day too.
void UpdateDaysUsed() {
  const time_t now = MakerNow();
  const time_t last =
      time_t(SettingsRegistry::GetUserInt64(kCountersSection, "DayFirstRunDate", 0));
  LShortString lastDay, today;
  FormatDate(last, lastDay);
  FormatDate(now, today);
  if (strcmp(lastDay.c_str(), today.c_str()) == 0)
    return;
  SettingsRegistry::SetUserInt(
      kCountersSection, "DaysUsedProgram",
      SettingsRegistry::GetUserInt(kCountersSection, "DaysUsedProgram", 0) + 1);
  // Written as decimal text because the time is 64 bits wide and is read back with GetUserInt64;
  // 32 bytes hold the longest such number.
  char value[32];
  std::snprintf(value, sizeof value, "%lld", static_cast<long long>(now));
  SettingsRegistry::SetUserString(kCountersSection, "DayFirstRunDate", value);
}

bool ShowLongTermThanksPage() {
  const int shown = SettingsRegistry::GetUserInt(kCountersSection, "LongTermDays", 0);
  int days = 0;
  // `shown` is the installation age at which the page last opened, not a fixed mark. With none
  // stored, day 200 opens it and stores 200; day 300 is then refused by the last test, and day 365
  // opens it again. If the first opening comes at day 400, 400 is stored and the first test ends
  // it there.
  if (shown >= kLongTermSecondDays || !GetDaysSinceInstall(days) || days < kLongTermFirstDays ||
      (shown >= kLongTermFirstDays && days < kLongTermSecondDays))
    return false;
  char url[kQueryBufferBytes];
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().web, "/software/thanksforusing.html");
  query.AppendFormat("%s", start);
  query.AppendStandardQuery();
  query.AppendUsageParams();
  // One is added because OnClose calls this before CountRun: with 41 runs stored, the run now
  // closing is the 42nd.
  query.AppendFormat("&days=%d&runs=%d", days,
                     SettingsRegistry::GetUserInt(kCountersSection, "Runs", 0) + 1);
  query.AppendRefData();
  query.Terminate();
  SettingsRegistry::SetUserInt(kCountersSection, "LongTermDays", days);
  (void)OpenUrlOrPath(url);
  return true;
}

void CountRun(LWindow* parent) {
  const int runs = SettingsRegistry::GetUserInt(kCountersSection, "Runs", 0) + 1;
  SettingsRegistry::SetUserInt(kCountersSection, "Runs", runs);
  SettingsRegistry::SetUserInt(
      kCountersSection, "RunsSinceLastInstall",
      SettingsRegistry::GetUserInt(kCountersSection, "RunsSinceLastInstall", 0) + 1);
  // Tests for equality, so later runs do not prompt again. "Runs" is already stored here, and a
  // program ended while the dialog is open does not repeat the prompt.
  if (runs == kRatingRunCount)
    ShowRatingPrompt(parent);
}

bool ShouldOfferRelatedPrograms(int relatedRunsRead) {
  // The cheap comparison comes first; the related programs are looked up and the split test is
  // asked only when the count read is 3.
  return relatedRunsRead == kRelatedRunsOffered && CountRelatedProgramsNotInstalled() > 0 &&
         SplitTest::IsOn(kRelatedOfferSplitTest);
}

void OfferRelatedPrograms() {
  // The decision uses the value from before the increment. A stored 3 becomes 4 and the offer may
  // show; from then on 4 is read, which neither counts nor offers, so the offer gets a single
  // chance.
  const int read = GetRelatedRuns();
  if (read < kRelatedRunsLast)
    SetRelatedRuns(read + 1);
  if (ShouldOfferRelatedPrograms(read)) {
    OptionalExtrasDialog dialog;
    dialog.Run(nullptr);
  }
}

void ShowRatingPrompt(LWindow* parent) {
  LChoiceDialog dialog(parent, "Rate Tarvel", "Enjoying Tarvel?", "", kRatingChoices, 0, true);
  OpenRatingPage(dialog.Run());
}

void OpenRatingPage(int choice) {
  // Turns away results that are not one of the four ids, such as -1, so no page opens without a
  // rating.
  if (choice < kRateLoveItId || choice > kRateHateItId)
    return;
  char url[kQueryBufferBytes];
  // Subtracting 4999 maps 5000 to 1 and 5003 to 4.
  BuildRatingPageUrl(url, choice - (kRateLoveItId - 1));
  (void)OpenUrlOrPath(url);
}

void BuildRatingPageUrl(char* url, int rating) {
  LLongString appName;
  AppendFormEncoded(&appName, kProductName);
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().web, "/software/rateit.html");
  query.AppendFormat(
      "%s?software=Tarvel&appname=%s&version=%s&rating=%d&os=%s&lang=en&appbits=64&base=tarvel"
      "&domain=orvanto",
      start, appName.c_str(), ProgramVersion(), rating, sys::kSystemName);
  AppendIfSet(query, "&ref=%s", "Ref");
  char account[SettingsRegistry::kValueSize];
  MailAccount(account);
  // The address is added only when one was found; the like-it page differs and sends "&email="
  // even when it is empty.
  if (account[0])
    query.AppendFormat("&email=%s", account);
  char installedBy[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kSoftwareSection, "InstalledBy", "dl", installedBy);
  // Starts empty, so "iid" has no value if GetInstallId writes nothing.
  char id[SettingsRegistry::kValueSize] = {};
  (void)GetInstallId(id);
  query.AppendFormat("&instby=%s&iid=%s", installedBy, id);
  AppendIfSet(query, "&svar=%s", "SVar");
  query.AppendRefData();
  query.AppendUsageParams();
  query.Terminate();
}

void BuildLikeItPageUrl(char* url) {
  LLongString appName;
  AppendFormEncoded(&appName, kProductName);
  char account[SettingsRegistry::kValueSize];
  MailAccount(account);
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().web, "/software/likeit.html");
  query.AppendFormat(
      "%s?software=Tarvel&version=%s%s&appname=%s&domain=orvanto&base=tarvel&email=%s", start,
      ProgramVersion(), sys::kSystemVersionTag, appName.c_str(), account);
  AppendIfSet(query, "&ref=%s", "Ref");
  AppendIfSet(query, "&svar=%s", "SVar");
  query.AppendUsageParams();
  query.Terminate();
}

void OpenLikeItPage() {
  char url[kQueryBufferBytes];
  BuildLikeItPageUrl(url);
  (void)OpenUrlOrPath(url);
}

void BuildCommentReportBody(char* body, const char* comment) {
  LLongString escaped;
  // Each character is escaped on its own, so an '&' in the comment becomes %26 and cannot start a
  // new form field. The string must be terminated before c_str() is read below.
  for (const char* c = comment; *c; ++c)
    AppendUrlEncodedChar(&escaped, *c);
  escaped.Terminate();
  // Built in a buffer of its own because it is pasted in as text at the end of the form, straight
  // after the platform name. No '&' is put between them, so the usage text has to bring its own.
  char usage[kQueryBufferBytes];
  QueryBuffer usageQuery(usage, kQueryBufferCapacity);
  usageQuery.AppendUsageParams();
  usageQuery.Terminate();
  // The writer is given all kQueryBufferBytes, which is why the caller's array is one byte longer.
  QueryBuffer form(body, kQueryBufferBytes);
  form.AppendFormat(
      "software=Tarvel&version=%s&report=COMMENT&text=COMMENT-%s&language=en&platform=%s%s",
      ProgramVersion(), escaped.c_str(), sys::kSystemName, usage);
  form.Terminate();
}

void SendCommentReport(const char* comment) {
  char body[kQueryBufferBytes + 1];
  BuildCommentReportBody(body, comment);
  char url[kMakerPageUrlSize];
  MakerUrl(url, sizeof url, HostWithoutScheme(GetMakerHosts().report), kReportPath);
  LDefaultWait wait;
  int fd = -1;
  (void)HttpPostFormToUrl(&wait, &fd, url, body, kCommentReportTimeoutMs);  // not reported
}

void RefDataValue(const char* data, const char* key, char (&out)[260]) {
  out[0] = '\0';
  const size_t keyLength = strlen(key);
  const char* value = nullptr;
  // Demanding '=' right after the key keeps "ref" from matching "refdate=". The character after
  // the key may be read because strncmp has just matched every character before it.
  if (strncmp(data, key, keyLength) == 0 && data[keyLength] == '=') {
    value = data + keyLength + 1;
  } else {
    for (const char* at = strchr(data, '&'); at; at = strchr(at + 1, '&')) {
      if (strncmp(at + 1, key, keyLength) == 0 && at[1 + keyLength] == '=') {
        // Skips the '&', the key and the '=': in "&ref=a" the value starts 5 characters after the
        // '&'.
        value = at + 2 + keyLength;
        break;
      }
    }
  }
  if (!value)
    return;
  size_t length = 0;
  // Stops at 259 characters, which leaves the last byte of `out` for the terminator; a longer
  // value is cut, not refused.
  while (value[length] && value[length] != '&' && length < sizeof out - 1)
    ++length;
  memcpy(out, value, length);
  out[length] = '\0';
}

const char* SelectMakerHostByRefData() {
  LLongString data;
  (void)SettingsRegistry::GetStringLong(kSettingsCurrentUser, kSoftwareSection, "RefData", "",
                                        data);
  char ref[260], refDate[260];
  RefDataValue(data.c_str(), "ref", ref);
  RefDataValue(data.c_str(), "refdate", refDate);
  const MakerHosts hosts = GetMakerHosts();
  return ref[0] && refDate[0] ? hosts.secureWeb : hosts.web;
}

void UsageCounters::OnClose(LWindow* parent) {
  UpdateDaysUsed();
  (void)ShowLongTermThanksPage();
  ShowFirstRunThanksPage();
  ShowThanksForTheWeekPage();
  char request[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kSoftwareSection, "ShowSurvey", "", request);
  if (IsSetFlag(request)) {
    // The request is removed before the survey runs, so it is taken up once even if the survey
    // does not finish. "ShowSurveyNow" is stored ahead of the call so that it is in place when the
    // survey starts.
    SettingsRegistry::DeleteUserValueAndSecure(kSoftwareSection, "ShowSurvey");
    SettingsRegistry::SetUserString(kSoftwareSection, "ShowSurveyNow", "1");
    (void)RunLikeSurvey();
  } else {
    // A close that takes up a survey leaves "Runs" alone, which puts the rating prompt off to a
    // later close instead of skipping it.
    CountRun(parent);
  }
  OfferRelatedPrograms();
}
