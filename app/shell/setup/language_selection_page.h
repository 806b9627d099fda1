#pragma once

#include <cstdint>

#include "core/components/maker_hosts.h"
#include "core/threads/progress_task.h"
#include "gui/wizard/wizard_page.h"

// The set-up wizard's language page: when the system's language has an installer of its own, the
// user may download that installer and let it take over, or go on installing in English. The
// downloaded installer is checked against the digest pinned for it before anything of it is
// unpacked or run. Main thread.

inline constexpr int kLanguageQuestionId = 1001;
inline constexpr int kLanguageDownloadId = 1002;
inline constexpr int kLanguageContinueId = 1003;
// The text in place of the question and the download button while no installer can be used.
inline constexpr int kLanguageNotAvailableId = 1004;
inline constexpr char kLanguagePageTitle[] = "Language Selection";
inline constexpr int kLanguagePageWidthUnits = 325;
inline constexpr int kLanguagePageHeightUnits = 166;
inline constexpr char kInstallerNotDownloaded[] = "The installer could not be downloaded.";
// The program folder that a language installer's archive holds.
inline constexpr char kLanguageProgramFolder[] = "Tarvel";

// The texts of a language: its name in English, the question, the download button (a %s for the
// version), the progress window's title and its text.
struct LanguageTexts {
  const char* code;
  const char* englishName;
  const char* question;
  const char* downloadButton;
  const char* progressTitle;
  const char* progressText;
};

// The system's language code from the environment's locale (LC_ALL, LC_MESSAGES, LANG: the part
// before '_', '.' or '@'); "en" when none names one.
void GetSystemLanguageCode(char (&out)[8]);
// The installer row to offer for a language code, or null: none for "en", "ru", "pt" and "zh";
// "ja" is looked up as "jp"; a row is offered only when its language has texts.
const LanguageInstallerRow* FindLanguageRowToOffer(const char* languageCode);
const LanguageTexts* FindLanguageTexts(const char* code);

// Downloads the row's installer archive (its location on the download host, then its fallback on
// the web host) into a private folder under the caches folder, checks it against its pinned
// digest, unpacks it there and starts the program folder it holds. 0 started, 1 cancelled, 2
// failed (reported as "The installer could not be downloaded.").
[[nodiscard]] int DownloadLanguageInstaller(LProgressTask* task, const LanguageInstallerRow& row);

class LanguageSelectionPage : public LWizardPage {
 public:
  // Takes the system's language.
  LanguageSelectionPage();
  // For a given language code.
  explicit LanguageSelectionPage(const char* languageCode);

  // Whether the page has a language to offer.
  bool HasLanguage() const { return row_ != nullptr; }
  // Whether the language's installer can be downloaded and used here: a digest is pinned for it.
  // Otherwise the page says that the language is not available for download.
  bool IsDownloadAvailable() const;
  // Whether the other language's installer was downloaded and started (control 1002).
  bool downloadStarted = false;

  void OnInit() override;
  void OnPageActivate() override;
  void OnPageDeactivate() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;

 private:
  void EnableWizardExits(bool on);
  const LanguageInstallerRow* row_ = nullptr;
  const LanguageTexts* texts_ = nullptr;
};
