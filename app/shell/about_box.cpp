/*
 * Shows the modal About dialog and keeps the process-wide list of component notices that its
 * licence page prints. The notices are pushed onto a linked list during static initialisation,
 * before a box exists. OnInit creates the controls, joins the agreement and the notices into the
 * page texts, removes tabs without text and lets SetText choose the page. After that a tab change
 * arrives as a command, and OnCommand calls SetText again, which swaps the controls, the text and
 * the window's size. ShowAboutBox keeps the box on its stack and publishes it through g_shown for
 * the length of the modal run.
 */
#include "app/shell/about_box.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/shell/program_arguments.h"
#include "core/settings/shared_settings.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/fonts/gui_font.h"
#include "gui/layout/text_measure.h"
#include "platform/appkit/window_constants.h"
#include "platform/graphics/font.h"
#include "platform/testing/scoped_restore.h"

namespace {

// A node of the singly linked list. Each node owns the one behind it, so moving the head moves the
// whole list.
struct Notice {
  std::unique_ptr<Notice> next;
  std::string first;
  std::string second;
};

// The local static is made at first use, so a registration that runs during static initialisation
// finds a valid head whichever source file is initialised first.
std::unique_ptr<Notice>& NoticeHead() {
  static std::unique_ptr<Notice>* head = new std::unique_ptr<Notice>;  // lives until exit
  return *head;
}

// The notices of the outside libraries the program loads, registered before main.
const bool g_noticesRegistered = [] {
  RegisterComponentNotice(
      "FFmpeg\r\nThis program loads the FFmpeg libraries (libavformat, libavcodec, libavutil, "
      "libswscale, libswresample) at run time. FFmpeg is licensed under the GNU Lesser General "
      "Public License version 2.1 or later; see https://ffmpeg.org/legal.html.",
      "");
  RegisterComponentNotice(
      "LAME\r\nMP3 encoding uses the LAME library, licensed under the GNU Lesser General Public "
      "License version 2 or later.",
      "");
  RegisterComponentNotice(
      "Opus\r\nCopyright 2001-2011 Xiph.Org, Skype Limited, Octasic, Jean-Marc Valin, Timothy B. "
      "Terriberry, CSIRO, Gregory Maxwell, Mark Borgerding, Erik de Castro Lopo. Redistribution "
      "and use in source and binary forms, with or without modification, are permitted under the "
      "terms of the three-clause BSD licence.",
      "");
  RegisterComponentNotice(
      "Ogg\r\nCopyright (c) 2002, Xiph.org Foundation. Redistribution and use in source and binary "
      "forms, with or without modification, are permitted under the terms of the three-clause BSD "
      "licence.",
      "");
  RegisterComponentNotice(
      "PocketSphinx\r\nCopyright (c) 1999-2016 Carnegie Mellon University. All rights reserved. "
      "Redistribution and use in source and binary forms, with or without modification, are "
      "permitted under the terms of the two-clause BSD licence.",
      "");
  RegisterComponentNotice(
      "OpenSSL\r\nThis product includes software developed by the OpenSSL Project for use in the "
      "OpenSSL Toolkit (https://www.openssl.org/), licensed under the Apache License 2.0.",
      "");
  return true;
}();

constexpr char kLicenseAgreement[] =
    "Tarvel Transcription licence agreement\r\n\r\nThis software is provided by Orvanto as is, "
    "without warranty of any kind. You may install and use it on your own computers; you may not "
    "sell, rent or redistribute it without the written permission of Orvanto.";
constexpr char kDefaultDistributorUrl[] = "www.orvanto.com/tarvel/index.html";
// The sizes of the two kinds of page are counted in characters and turned into pixels with
// charWidthPixels and charHeightPixels, so the box follows those measures.
constexpr double kAboutWidth = 42.5, kAboutHeight = 15;
constexpr double kTextWidth = 62.5, kTextHeight = 35.3;
constexpr double kAboutIconPoints = 64;
constexpr int kTabChangedCommand = 5012;
// The controls that belong to the About page alone. A control added to that page must be listed
// here too, or it stays visible over the text pages.
constexpr int kPageControls[] = {kAboutIconId,        kAboutNameId, kAboutVersionId,
                                 kAboutDistributorId, kAboutLinkId, kAboutExtraLineId};

// The values are the tabs' positions as OnInit inserts them. Once a tab has been removed a
// position may no longer match, so SetText goes by the label instead.
enum TabKind { kAboutTab, kLicenseTab, kCreditsTab };

LAboutBox* g_shown = nullptr;
const char* g_licenseAgreement = kLicenseAgreement;

// Rounds to the nearest integer, halves away from zero: 42.5 characters of 7 pixels are 297.5 and
// give 298.
int RoundAbout(double value) {
  return static_cast<int>(std::lround(value));
}

void AppendNotice(std::string& out, const std::string& text) {
  if (text.empty())
    return;
  if (!out.empty())
    out += kNoticeSeparator;
  out += text;
}

}  // namespace

void RegisterComponentNotice(const char* first, const char* second) {
  auto notice = std::make_unique<Notice>();
  notice->first = first ? first : "";
  notice->second = second ? second : "";
  // The old list must move behind the new node before the node becomes the head; assigning the
  // head first would destroy the old list.
  notice->next = std::move(NoticeHead());
  NoticeHead() = std::move(notice);
}

void JoinComponentNotices(std::string& first, std::string& second) {
  for (const Notice* notice = NoticeHead().get(); notice; notice = notice->next.get()) {
    AppendNotice(first, notice->first);
    AppendNotice(second, notice->second);
  }
}

ScopedRestore SetComponentNoticesForTesting() {
  // The list can't be copied, so a shared_ptr holds it and the lambda stays copyable. Notices
  // registered before the restorer runs are dropped when the old list comes back.
  auto saved = std::make_shared<std::unique_ptr<Notice>>(std::move(NoticeHead()));
  return ScopedRestore([saved] { NoticeHead() = std::move(*saved); });
}

// Only the pointer is kept, so the text must stay alive until the restorer has run. It must not be
// null, because OnInit assigns it to a std::string.
ScopedRestore SetLicenseAgreementForTesting(const char* text) {
  const char* saved = std::exchange(g_licenseAgreement, text);
  return ScopedRestore([saved] { g_licenseAgreement = saved; });
}

std::string DistributorLink(const char* url) {
  // An address with any scheme is kept; only one without gets "http://".
  if (strstr(url, "://"))
    return url;
  return std::string("http://") + url;
}

void LAboutBox::DoModal(appkit::View* owner) {
  CreateNativeWindow(RoundAbout(kAboutWidth * charWidthPixels),
                     RoundAbout(kAboutHeight * charHeightPixels),
                     appkit::kWindowStyleTitled | appkit::kWindowStyleClosable, false, owner);
  (void)LWindow::DoModal(static_cast<LWindow*>(WindowOfView(owner)), 2);
}

void LAboutBox::OnInit() {
  (void)g_noticesRegistered;
  const double scale = BackingScale();
  const int width = RoundAbout(kAboutWidth * charWidthPixels);
  const int margin = RoundAbout(1.25 * charWidthPixels);
  const int lineGap = RoundAbout(0.59 * charHeightPixels);

  CreateTabView(this, kAboutTabsId, 0, 0, width, RoundAbout(2 * charHeightPixels));
  const char* const labels[] = {"About", "License Terms", "Credits", nullptr};
  TabInsertTabs(this, kAboutTabsId, labels);
  TabSetSelectedCommand(this, kAboutTabsId, kTabChangedCommand);

  // From here y runs down the page. With characters 16 pixels high and a scale of 1, the icon
  // starts at 35, the name at 108, the version at 134, the distributor at 159, the extra line at
  // 175 and the link at 191, which ends at 207 in a page 240 high.
  int y = RoundAbout(2.2 * charHeightPixels);
  // The program's icon, drawn by the picture source at its 64-pixel size.
  const int icon = RoundAbout(kAboutIconPoints * scale);
  CreateImageControl(this, kAboutIconId, (width - icon) / 2, y, icon, icon);
  SetImageResource(this, kAboutIconId, kAboutIconId);
  y += icon + lineGap;
  LStaticTextFormat centred;
  centred.alignment = 1;
  CreateStaticText(this, kAboutNameId, "Tarvel", centred, margin, y, width - 2 * margin,
                   RoundAbout(1.6 * charHeightPixels));
  LGuiFont nameFont;
  nameFont.font = gfx::Font::BoldSystemFont(gfx::kSystemFontSize * 1.25 * scale);
  SetControlFont(GetControlView(kAboutNameId), nameFont);
  y += RoundAbout(1.6 * charHeightPixels);
  const std::string version = std::string("Version ") + ProgramVersion();
  CreateStaticText(this, kAboutVersionId, version.c_str(), centred, margin, y, width - 2 * margin,
                   charHeightPixels);
  LGuiFont smallFont;
  smallFont.font = gfx::Font::SystemFont(gfx::kSystemFontSize * 0.8 * scale);
  SetControlFont(GetControlView(kAboutVersionId), smallFont);
  y += RoundAbout(charHeightPixels) + lineGap;
  char name[260], url[260];
  SharedSettings::GetValue("Distributor", "Name", "Orvanto", name);
  SharedSettings::GetValue("Distributor", "URL", kDefaultDistributorUrl, url);
  const std::string distributor = std::string("Distributed by ") + name;
  CreateStaticText(this, kAboutDistributorId, distributor.c_str(), centred, margin, y,
                   width - 2 * margin, charHeightPixels);
  y += RoundAbout(charHeightPixels);
  // Created empty, it still takes up a line between the distributor and the link, and it is shown
  // and hidden with the rest of the page.
  CreateStaticText(this, kAboutExtraLineId, "", centred, margin, y, width - 2 * margin,
                   charHeightPixels);
  y += RoundAbout(charHeightPixels);
  CreateHyperlink(this, kAboutLinkId, "Tarvel Web Page", DistributorLink(url).c_str(), 1, margin, y,
                  width - 2 * margin, charHeightPixels);

  LEditFlags flags;
  flags.readOnly = true;
  flags.vertScroll = true;
  // The position and the 10 by 10 size are placeholders: SetText places the view when a text page
  // is chosen, and it stays hidden until then.
  CreateEditView(this, kAboutTextId, flags, margin, 0, 10, 10);
  ShowControl(this, kAboutTextId, false);

  licenseText = g_licenseAgreement;
  // The agreement is already in licenseText, so the first notice gets a separator too. The notices
  // registered above have an empty second text, so by themselves they leave creditsText empty and
  // the Credits tab goes.
  JoinComponentNotices(licenseText, creditsText);
  // The texts without content lose their tabs; a lone tab goes too.
  if (creditsText.empty())
    TabRemove(this, kAboutTabsId, kCreditsTab);
  // Credits, the higher position, has to be dealt with first. Removing position 1 before it would
  // move Credits from 2 to 1, and kCreditsTab would miss it.
  if (licenseText.empty())
    TabRemove(this, kAboutTabsId, kLicenseTab);
  // The leading :: picks the free function; inside the class the plain name finds the member
  // without parameters.
  if (::TabCount(this, kAboutTabsId) == 1)
    TabRemove(this, kAboutTabsId, 0);
  SetTitle("About Tarvel");
  // Comes last because it reads the label of a tab that is left and shows, hides or moves controls
  // that must exist by now.
  SetText();
}

// After OnInit the count is 3, 2 or 0, since a lone tab is removed as well.
int LAboutBox::TabCount() {
  return ::TabCount(this, kAboutTabsId);
}

void LAboutBox::ShowPageControls(bool show) {
  for (int id : kPageControls)
    ShowControl(this, id, show);
}

// The page is found by its label because positions shift: without the licence tab, Credits stands
// at 1, the value of kLicenseTab. The labels compared here must therefore match those inserted in
// OnInit; a label that matches neither gives the About page.
void LAboutBox::SetText() {
  int tab = TabGetCurrent(this, kAboutTabsId);
  char label[260];
  GetTabLabel(this, kAboutTabsId, tab < 0 ? 0 : tab, label);
  const TabKind kind = strcmp(label, "License Terms") == 0 ? kLicenseTab
                       : strcmp(label, "Credits") == 0     ? kCreditsTab
                                                           : kAboutTab;
  if (kind == kAboutTab) {
    aboutPageShown = true;
    ShowControl(this, kAboutTextId, false);
    ShowPageControls(true);
    SetFrameFullScreenAware(this, RoundAbout(kAboutWidth * charWidthPixels),
                            RoundAbout(kAboutHeight * charHeightPixels), false);
    return;
  }
  SetInputText(this, kAboutTextId, kind == kLicenseTab ? licenseText.c_str() : creditsText.c_str());
  ShowPageControls(false);
  const int width = RoundAbout(kTextWidth * charWidthPixels);
  const int height = RoundAbout(kTextHeight * charHeightPixels);
  // With characters of 8 by 16 pixels the window is 500 by 565, the margins are 10 and 9 and the
  // tab strip is 32 high. The text view then starts at 10, 41 and measures 480 by 515.
  const int mx = RoundAbout(1.25 * charWidthPixels), my = RoundAbout(0.59 * charHeightPixels);
  const int top = RoundAbout(2 * charHeightPixels);
  SetFrameFullScreenAware(this, width, height, false);
  MoveControl(this, kAboutTabsId, 0, 0, width, top);
  MoveControl(this, kAboutTextId, mx, top + my, width - 2 * mx, height - top - 2 * my);
  ShowControl(this, kAboutTextId, true);
}

// The tab view sends kTabChangedCommand because OnInit registered it there. It ends here; other
// commands go on to the base class.
void LAboutBox::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kTabChangedCommand) {
    SetText();
    return;
  }
  LWindow::OnCommand(command, extraDetail);
}

LAboutBox* ShownAboutBox() {
  return g_shown;
}

// The earlier pointer is put back rather than null, so a box opened while another is shown gives
// the outer one back when it closes. The pointer is valid only while DoModal runs, as the box
// lives on this stack frame.
void ShowAboutBox(appkit::View* owner) {
  LAboutBox box;
  LAboutBox* previous = std::exchange(g_shown, &box);
  box.DoModal(owner);
  g_shown = previous;
}
