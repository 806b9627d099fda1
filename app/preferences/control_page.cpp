/*
 * Lays out the foot-pedal and tap-lock controls and hands the page's events to an
 * LControllerOptions object that the page owns. Opening, closing, applying, refreshing and
 * commands are all passed on with the page itself as argument. Without that object the page still
 * works as a plain preferences page.
 */
#include "app/preferences/control_page.h"

#include "gui/byid/control_creation.h"

ControlPage::ControlPage(std::unique_ptr<LControllerOptions> options)
    : PreferencesPage("options-controller"), options_(std::move(options)) {}

ControlPage::~ControlPage() = default;

// Several texts and both links are created empty, and nothing in this class fills them in.
void ControlPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateStaticText(window, 7600, "", LStaticTextFormat{}, 18, 14, 648, 42);
  AddPageCheckBox(window, 7603, "Enable foot pedal controller", 18, 64, 400);
  CreatePushButton(window, 7605, "Controller setup wizard...", 18, 94, 240, 21);
  CreateGroupBox(window, 7607, "Active controller", 0, 18, 128, 648, 135);
  AddPageLabel(window, 7609, "Controller:", 30, 154, 150);
  AddPageLabel(window, 7610, "", 190, 154, 460);
  AddPageLabel(window, 7612, "Status:", 30, 184, 150);
  // Three lines: a status that finds no pedal says why.
  CreateStaticText(window, 7613, "", LStaticTextFormat{}, 190, 187, 460, 45);
  CreatePushButton(window, 7616, "Properties...", 30, 236, 200, 21);
  CreatePushButton(window, 7617, "Command map / test...", 240, 236, 220, 21);
  CreateGroupBox(window, 7618, "Tap lock", 0, 18, 268, 648, 91);
  AddPageCheckBox(window, 7619,
                  "Enable tap lock (i.e. commands can continue after button / pedal release)", 30,
                  294, 624);
  AddPageCheckBox(window, 7621,
                  "Enable unlock time-out (i.e. tap lock setting is ignored for long presses)", 30,
                  324, 624);
  CreateHyperlink(window, 7622, "", nullptr, 0, 18, 380, 648, 21);
  CreateHyperlink(window, 7623, "", nullptr, 0, 18, 410, 648, 21);
}

void ControlPage::OnInit() {
  if (options_)
    options_->Open(*this);
}

// Close runs before the base class tears down its part of the page.
void ControlPage::OnDestroy() {
  if (options_)
    options_->Close(*this);
  PreferencesPage::OnDestroy();
}

// Without options there is nothing to refuse, so the page does not hold up OK.
bool ControlPage::CanOK() {
  return !options_ || options_->Apply(*this);
}

void ControlPage::UpdateUI() {
  if (options_)
    options_->UpdateUI(*this);
}

void ControlPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  // The options see a command first; one they report as handled does not reach the base page.
  if (options_ && options_->OnCommand(*this, command))
    return;
  PreferencesPage::OnCommand(command, extraDetail);
}
