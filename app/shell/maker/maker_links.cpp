/*
 * Turns page names, menu commands and help topics into URLs on the maker's hosts and opens some of
 * them. Plain pages use a fixed buffer and carry no query; the help and newsletter URLs are put
 * together in a QueryBuffer, which is ended with Terminate after the last append. The functions
 * that open a page ignore whether it worked.
 */
#include "app/shell/maker/maker_links.h"

#include <cstdio>

#include "app/shell/maker/query_buffer.h"
#include "app/shell/program_arguments.h"
#include "core/components/maker_hosts.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/system/system_info.h"
#include "core/text/long_string.h"
#include "core/text/url_escape.h"
#include "gui/help/help_topics.h"
#include "platform/system/system_release.h"

void MakeMakerPageUrl(char (&out)[kMakerPageUrlSize], const char* page) {
  const MakerHosts hosts = GetMakerHosts();
  // A leading '+' picks the second host and is not part of the path: "+news" gives "/news.html"
  // there.
  const bool second = page[0] == '+';
  char path[kMakerPageUrlSize];
  std::snprintf(path, sizeof path, "/%s.html", second ? page + 1 : page);
  MakerUrl(out, sizeof out, second ? hosts.secondWeb : hosts.web, path);
}

void OpenMakerPage(const char* page) {
  char url[kMakerPageUrlSize];
  MakeMakerPageUrl(url, page);
  (void)OpenUrlOrPath(url);  // a page that cannot be opened is not reported
}

bool MakerHelpLinks::HandleCommand(uint32_t command) {
  return RunLinkMenuCommand(*this, command);
}

bool RunLinkMenuCommand(const MakerHelpLinks& links, uint32_t command) {
  // Commands outside the table are left to others: with a count of 3, only the first link command
  // and the two after it are taken.
  if (!links.entries || links.count <= 0 || command < kFirstHelpLinkCommand ||
      command - kFirstHelpLinkCommand >= uint32_t(links.count))
    return false;
  OpenMakerPage(links.entries[command - kFirstHelpLinkCommand].page);
  return true;
}

void BuildOnlineHelpUrl(char* url, const char* topic, bool beta) {
  // url carries no size, so the caller must supply a buffer of kQueryBufferBytes, as
  // OpenNewsletterPage does for its own URL.
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().help, "/help/en/");
  query.AppendFormat("%s%s/linux%s/%s.html", start, "tarvel", beta ? "/beta" : "", topic);
  // The beta address carries no query at all.
  if (!beta) {
    query.AppendStandardQuery();
    query.AppendUsageParams();
    int days = 0;
    (void)GetDaysSinceInstall(days);
    query.AppendFormat("&days=%d&runs=%d", days,
                       SettingsRegistry::GetUserInt("Settings", "Runs", 0) + 1);
  }
  query.Terminate();
}

void InstallOnlineHelpUrlBuilder() {
  SetOnlineHelpUrlBuilder(
      [](char* url, const char* topic) { BuildOnlineHelpUrl(url, topic, false); });
}

void BuildNewsletterPageUrl(char* url) {
  char smtpHost[SettingsRegistry::kValueSize] = {}, account[SettingsRegistry::kValueSize] = {};
  // Clearing the account after a failed lookup keeps the email parameter out of the URL.
  if (!GetSystemMailSettings(smtpHost, account))
    account[0] = '\0';
  LLongString appName;
  AppendFormEncoded(&appName, kProductName);
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().secondWeb, "/software/newsletter.html");
  query.AppendFormat("%s?software=Tarvel&appname=%s&version=%s%s", start, appName.c_str(),
                     ProgramVersion(), sys::kSystemVersionTag);
  if (account[0])
    query.AppendFormat("&email=%s", account);
  query.AppendRefData();
  query.Terminate();
}

void OpenNewsletterPage() {
  char url[kQueryBufferBytes];
  BuildNewsletterPageUrl(url);
  (void)OpenUrlOrPath(url);
}
