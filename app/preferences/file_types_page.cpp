/*
 * Builds two push buttons in a group box and routes their commands to the codec settings dialog,
 * with the raw or the VOX section as the argument. The ids tie the two halves together.
 */
#include "app/preferences/file_types_page.h"

#include "app/preferences/codec_settings_dialog.h"
#include "audio/open/open_sound_file_raw_options.h"
#include "gui/byid/control_creation.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr int kDefaultRawSettingsId = 19601;
constexpr int kDefaultVoxSettingsId = 19602;

}  // namespace

void FileTypesPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 19600, "Codec settings", 0, 18, 14, 648, 150);
  CreatePushButton(window, kDefaultRawSettingsId, "Set default RAW settings...", 30, 48, 300, 21);
  CreatePushButton(window, kDefaultVoxSettingsId, "Set default VOX settings...", 30, 88, 300, 21);
}

void FileTypesPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kDefaultRawSettingsId) {
    (void)RunDefaultCodecSettingsDialog(this, kRawAudioSection);
    return;
  }
  if (command == kDefaultVoxSettingsId) {
    (void)RunDefaultCodecSettingsDialog(this, kVoxAudioSection);
    return;
  }
  // Commands other than the two buttons' must go on to the base class, or its own handling would
  // be lost for this page.
  PreferencesPage::OnCommand(command, extraDetail);
}
