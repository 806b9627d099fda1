#pragma once

#include <string>

#include "gui/window/window.h"

namespace appkit {
class View;
}

// The program's About dialog and the process-wide list of component notices (the licence
// notices of the outside libraries the program loads) that its "License Terms" page shows. Main
// thread; the notices are registered before main runs.

inline constexpr int kAboutIconId = 101;
inline constexpr int kAboutNameId = 102;
inline constexpr int kAboutVersionId = 103;
inline constexpr int kAboutDistributorId = 104;
inline constexpr int kAboutLinkId = 107;
inline constexpr int kAboutTabsId = 108;
inline constexpr int kAboutTextId = 110;
inline constexpr int kAboutExtraLineId = 112;
// The separator put in front of each joined notice after the first.
inline constexpr char kNoticeSeparator[] = "\r\n\r\n===================\r\n\r\n";

// Pushes a notice at the head of the list, so the list runs from the newest to the first.
void RegisterComponentNotice(const char* first, const char* second);
// Appends the notices' first texts to `first` and their second texts to `second`, newest first;
// empty texts are skipped, and the separator goes in front of a text when the output already
// holds something.
void JoinComponentNotices(std::string& first, std::string& second);
// Empties the list until the returned restorer puts the old one back (tests).
class ScopedRestore;
ScopedRestore SetComponentNoticesForTesting();
// Gives the box the licence agreement `text` until the returned restorer puts the program's back
// (tests).
ScopedRestore SetLicenseAgreementForTesting(const char* text);

// The distributor's link: its URL with "http://" in front when the URL names no scheme.
std::string DistributorLink(const char* url);

// "About Tarvel": the product's name, version, distributor and web page on its first tab, the
// licence terms with the component notices and the credits on further tabs (a tab without text
// is removed; with a single tab left the tab view shows none).
class LAboutBox : public LWindow {
 public:
  // Runs the box modally over the window of `owner` (null: none).
  void DoModal(appkit::View* owner);
  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Fills the text view for the selected tab and sizes the box for it.
  void SetText();
  void ShowPageControls(bool show);
  // The labels of the tabs the box shows.
  int TabCount();

  std::string licenseText;
  std::string creditsText;
  bool aboutPageShown = false;
};

// The box currently shown by ShowAboutBox, or null.
LAboutBox* ShownAboutBox();
// Builds, runs and destroys the box over `owner`.
void ShowAboutBox(appkit::View* owner);
