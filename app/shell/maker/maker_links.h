#pragma once

#include <cstddef>
#include <cstdint>

#include "app/mainwindow/dialog/main_dialog_parts.h"

// Links to the maker's web pages: the page addresses, the links menu, the online help page with
// its query and the newsletter page. Main thread.

// Bytes of a maker page address.
inline constexpr size_t kMakerPageUrlSize = 260;
inline constexpr uint32_t kFirstHelpLinkCommand = 9021;

// "<web host>/<page>.html"; a page named "+<name>" is "<name>.html" on the second web host.
void MakeMakerPageUrl(char (&out)[kMakerPageUrlSize], const char* page);
// Opens the page of MakeMakerPageUrl in the user's browser.
void OpenMakerPage(const char* page);

// One entry of a links menu: its title and the maker page it opens.
struct LHelpLinksData {
  const char* title;
  const char* page;
};

// A window's links menu: command 9021 + i opens the page of entry i. Empty by default. Owned by the
// application shell for the main window's life.
class MakerHelpLinks : public LHelpLinks {
 public:
  MakerHelpLinks() = default;
  MakerHelpLinks(const LHelpLinksData* entries, int count) : entries(entries), count(count) {}
  bool HandleCommand(uint32_t command) override;

  const LHelpLinksData* entries = nullptr;
  int count = 0;
};

// Opens the page of the command's entry; false for a command outside the list (or an empty list).
bool RunLinkMenuCommand(const MakerHelpLinks& links, uint32_t command);

// "<help host>/help/en/tarvel/linux[/beta]/<topic>.html"; without `beta` followed by the standard
// query, the usage parameters and "&days=<days since install>&runs=<runs + 1>". `url` holds
// kQueryBufferBytes bytes.
void BuildOnlineHelpUrl(char* url, const char* topic, bool beta);
// Makes BuildOnlineHelpUrl the window toolkit's builder of online help pages. Once, at start-up.
void InstallOnlineHelpUrlBuilder();

// The newsletter sign-up page on the second web host with the program, the mail account (when the
// system has one) and the referral data; into `url` (kQueryBufferBytes bytes).
void BuildNewsletterPageUrl(char* url);
// Opens the newsletter sign-up page in the user's browser.
void OpenNewsletterPage();
