/*
 * Offers the installer in the system's own language and, when the user accepts, downloads and
 * starts it. The constructor fixes the language's row and texts, OnInit builds the controls from
 * them, and OnCommand runs the download as a modal task whose work is done by
 * DownloadLanguageInstaller. The archive is matched against the component manifest before it is
 * unpacked. The outcome is left in `downloadStarted`, which the set-up code reads after the wizard
 * closes to decide whether this process should quit.
 */
#include "app/shell/setup/language_selection_page.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/self_install.h"
#include "core/components/component_manifest.h"
#include "core/components/zip_extract.h"
#include "core/files/caches_folder.h"
#include "core/files/path.h"
#include "core/net/network_services.h"
#include "core/text/text_routines.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/message_box.h"
#include "gui/wizard/wizard.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"
#include "platform/result/operation_result.h"

namespace {

constexpr char kArchiveName[] = "Installer.zip";
// mkdtemp replaces the trailing X's with a unique suffix, so they have to stay at the end.
constexpr char kFolderTemplate[] = "0XXXXXX";
constexpr mode_t kArchiveMode = 0600;
constexpr char kContinueFormat[] = "Continue installing English (v %s)";
constexpr char kNotAvailableFormat[] = "Tarvel in %s is not available for download.";

// The order is code, English name, question, download button, progress title and progress text.
// The button text is used as a printf format with the version as its one argument, so each needs
// exactly one %s. Chinese and Japanese stand under "cn" and "jp", not under the locale codes "zh"
// and "ja".
constexpr LanguageTexts kTexts[] = {
    {"cn", "Chinese", "您想下载并安装中文版 Tarvel 吗？", "下载并安装中文版 (v %s)",
     "正在下载安装程序", "正在下载中文安装程序"},
    {"de", "German", "Möchten Sie die deutsche Version von Tarvel herunterladen und installieren?",
     "Auf Deutsch herunterladen und installieren (v %s)", "Installationsprogramm wird geladen",
     "Deutsches Installationsprogramm wird geladen"},
    {"en", "English", "Would you like to download and install the English version of Tarvel?",
     "Download and install in English (v %s)", "Downloading Installer",
     "Downloading English installer"},
    {"es", "Spanish", "¿Desea descargar e instalar la versión en español de Tarvel?",
     "Descargar e instalar en español (v %s)", "Descargando el instalador",
     "Descargando el instalador en español"},
    {"fr", "French", "Voulez-vous télécharger et installer la version française de Tarvel ?",
     "Télécharger et installer en français (v %s)", "Téléchargement du programme d'installation",
     "Téléchargement du programme d'installation en français"},
    {"it", "Italian", "Desidera scaricare e installare la versione italiana di Tarvel?",
     "Scarica e installa in italiano (v %s)", "Download del programma di installazione",
     "Download del programma di installazione in italiano"},
    {"jp", "Japanese", "日本語版の Tarvel をダウンロードしてインストールしますか？",
     "日本語版をダウンロードしてインストール (v %s)", "インストーラをダウンロード中",
     "日本語インストーラをダウンロード中"},
    {"ko", "Korean", "한국어판 Tarvel을 다운로드하여 설치하시겠습니까?",
     "한국어판 다운로드 및 설치 (v %s)", "설치 프로그램 다운로드 중",
     "한국어 설치 프로그램 다운로드 중"},
    {"nl", "Dutch", "Wilt u de Nederlandse versie van Tarvel downloaden en installeren?",
     "Downloaden en installeren in het Nederlands (v %s)", "Installatieprogramma downloaden",
     "Nederlands installatieprogramma downloaden"},
    {"ru", "Russian", "Хотите загрузить и установить русскую версию Tarvel?",
     "Загрузить и установить на русском (v %s)", "Загрузка программы установки",
     "Загрузка русской программы установки"},
};

// The file name of a location path ("/a/b.zip" gives "b.zip").
const char* LocationFileName(const char* location) {
  // The result points into `location`, and a location without a slash is returned whole. The
  // component manifest is looked up by this name.
  const char* slash = strrchr(location, '/');
  return slash ? slash + 1 : location;
}

// Fetches `path` from `host` into `archive`.
int Download(LWaitInterface* wait, const char* host, const char* path, const char* archive) {
  char url[kPathSize * 2];
  MakerUrl(url, sizeof url, host, path);
  return NetworkServices::Get().DownloadUrlToFile(wait, url, archive, 0);
}

// The download under its progress window.
class LanguageDownloadTask : public LProgressTask {
 public:
  LanguageDownloadTask(const LanguageTexts& texts, const LanguageInstallerRow& row)
      : LProgressTask(texts.progressTitle), texts_(texts), row_(row) {}
  int Operation() override {
    SetStatusText(texts_.progressText, 0);
    return DownloadLanguageInstaller(this, row_);
  }

 private:
  // References only: both objects must outlive the task. OnCommand passes entries of constant
  // tables.
  const LanguageTexts& texts_;
  const LanguageInstallerRow& row_;
};

}  // namespace

void GetSystemLanguageCode(char (&out)[8]) {
  // The answer whenever no variable gives a usable code.
  CopyBounded(out, "en", sizeof out);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    // An empty variable counts as unset and the next one is tried; the first that is not empty
    // decides, even when its value turns out to be unusable.
    if (!value || !value[0])
      continue;
    // Cuts off territory, encoding and modifier: "de_DE.UTF-8" gives length 2 and "de".
    const size_t length = strcspn(value, "_.@");
    // `out` holds 8 bytes, so a code of 8 or more characters would leave no room for the
    // terminator; "en" stays.
    if (length == 0 || length >= sizeof out)
      return;
    char code[sizeof out];
    memcpy(code, value, length);
    code[length] = 0;
    // "C" and "POSIX" name no language. "C.UTF-8" is cut to "C" above and so keeps "en" too.
    if (strcmp(code, "C") != 0 && strcmp(code, "POSIX") != 0)
      CopyBounded(out, code, sizeof out);
    return;
  }
}

const LanguageTexts* FindLanguageTexts(const char* code) {
  for (const LanguageTexts& texts : kTexts)
    if (strcasecmp(texts.code, code) == 0)
      return &texts;
  return nullptr;
}

const LanguageInstallerRow* FindLanguageRowToOffer(const char* languageCode) {
  // These codes are never offered an installer, whatever the tables hold; for them the page is not
  // added to the wizard.
  for (const char* none : {"en", "ru", "pt", "zh"})
    if (strcasecmp(languageCode, none) == 0)
      return nullptr;
  // The tables use "jp" where the locale says "ja"; other codes are looked up as they are.
  const char* code = strcasecmp(languageCode, "ja") == 0 ? "jp" : languageCode;
  // A row is given out only when its texts exist, because the page cannot ask its question without
  // them.
  if (!FindLanguageTexts(code))
    return nullptr;
  for (const LanguageInstallerRow& row : kLanguageInstallerRows)
    if (strcasecmp(row.code, code) == 0)
      return &row;
  return nullptr;
}

int DownloadLanguageInstaller(LProgressTask* task, const LanguageInstallerRow& row) {
  char caches[kPathSize];
  char folder[kPathSize];
  char archive[kPathSize];
  // The order matters: mkdtemp rewrites `folder` in place, so the archive's path can be joined
  // only afterwards. The new folder is unique and open to this user only.
  if (!GetCachesFolder(caches) || !PathJoin(folder, caches, kFolderTemplate, "") ||
      !mkdtemp(folder) || !PathJoin(archive, folder, kArchiveName, ""))
    return kResultFailed;
  const MakerHosts hosts = GetMakerHosts();
  int result = Download(task, hosts.download, row.location, archive);
  // The second host is tried only after a plain failure. A result that is neither done nor failed
  // passes through to the caller without a second attempt or an error message.
  if (result == kResultFailed)
    result = Download(task, hosts.web, row.fallback, archive);
  // Filled in by the last condition below. The manifest entry is chosen by the file name in
  // `row.location` even when the fallback delivered the file, so both sources have to serve the
  // same archive.
  char program[kPathSize];
  // Nothing of the archive is unpacked or run unless it is the one pinned for this installer.
  if (result == kResultDone &&
      (chmod(archive, kArchiveMode) != 0 ||
       !ComponentManifest::CheckArchiveFile(LocationFileName(row.location), archive) ||
       !ExtractZipToFolder(archive, folder) ||
       !PathJoin(program, folder, kLanguageProgramFolder, "")))
    result = kResultFailed;
  // Removed on every path: it is no longer needed once unpacked, and rmdir below works only on an
  // empty folder.
  unlink(archive);
  if (result == kResultDone)
    result = LaunchApplicationBundle(program);  // the folder stays while the installer runs
  else
    (void)rmdir(folder);
  // One message covers a failed download, digest check, unpacking and launch alike.
  if (result == kResultFailed)
    task->ErrorPrintf("%s", kInstallerNotDownloaded);
  return result;
}

LanguageSelectionPage::LanguageSelectionPage() {
  char code[8];
  GetSystemLanguageCode(code);
  row_ = FindLanguageRowToOffer(code);
  // `row_` and `texts_` are both set or both null, since a row is returned only for a code with
  // texts. The "ja" mapping has to match the one in FindLanguageRowToOffer, or a Japanese row
  // would come without its texts.
  texts_ = row_ ? FindLanguageTexts(strcasecmp(code, "ja") == 0 ? "jp" : code) : nullptr;
}

LanguageSelectionPage::LanguageSelectionPage(const char* languageCode) {
  row_ = FindLanguageRowToOffer(languageCode);
  // The row carries the table's own code, so "ja" needs no mapping here.
  texts_ = row_ ? FindLanguageTexts(row_->code) : nullptr;
}

void LanguageSelectionPage::OnInit() {
  if (!row_ || !texts_)
    return;
  char text[LMessageBox::kTextSize];
  if (IsDownloadAvailable()) {
    CreateStaticText(this, kLanguageQuestionId, texts_->question, LStaticTextFormat{}, 18, 14, 500,
                     40);
    snprintf(text, sizeof text, texts_->downloadButton, row_->version);
    CreatePushButton(this, kLanguageDownloadId, text, 18, 64, 500, 28);
  } else {
    // No installer of this language can pass the digest check: the page says so rather than
    // offering a download that could never be used.
    snprintf(text, sizeof text, kNotAvailableFormat, texts_->englishName);
    CreateStaticText(this, kLanguageNotAvailableId, text, LStaticTextFormat{}, 18, 14, 500, 40);
  }
  // Going on in English is possible in both cases, so this button is made whether or not a
  // download is offered.
  snprintf(text, sizeof text, kContinueFormat, ProgramVersion());
  CreatePushButton(this, kLanguageContinueId, text, 18, 104, 500, 28);
}

bool LanguageSelectionPage::IsDownloadAvailable() const {
  // The row test comes first because a page without a language has no location to look up.
  return row_ && ComponentManifest::IsArchivePinned(LocationFileName(row_->location));
}

void LanguageSelectionPage::EnableWizardExits(bool on) {
  // The page may be used without a wizard, or with one whose window is not live; then there is
  // nothing to switch.
  if (!wizard || !wizard->IsLive())
    return;
  EnableControl(wizard, static_cast<int>(kCommandCancel), on);
  EnableControl(wizard, static_cast<int>(kCommandOk), on);
  if (appkit::Window* native = wizard->window.get()) {
    const uint64_t mask = native->StyleMask();
    // Only the closable bit changes and the other style bits are kept. The title bar's close
    // button would otherwise remain a way out while Cancel is disabled.
    native->SetStyleMask(on ? mask | appkit::kWindowStyleClosable
                            : mask & ~appkit::kWindowStyleClosable);
  }
}

void LanguageSelectionPage::OnPageActivate() {
  // The page is left by one of its buttons while it offers a download; otherwise by Next.
  EnableWizardExits(!IsDownloadAvailable());
}

void LanguageSelectionPage::OnPageDeactivate() {
  // The lock belongs to this page alone; the page shown next must find the wizard's exits working.
  EnableWizardExits(true);
}

void LanguageSelectionPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  if (command == kLanguageContinueId && wizard) {
    EnableWizardExits(true);
    wizard->Next();
  } else if (command == kLanguageDownloadId && texts_ && IsDownloadAvailable()) {
    // The condition above makes both dereferences valid: it tests `texts_` itself, and
    // IsDownloadAvailable is false without a row.
    LanguageDownloadTask task(*texts_, *row_);
    // Only an installer that runs takes over: after a failure the page stays and the user may go
    // on in English.
    downloadStarted = task.RunModal(wizard) == kResultDone;
    // The wizard ends here without showing its remaining pages, because the installer just started
    // takes over. The exits are enabled again before Finish is called.
    if (downloadStarted && wizard) {
      EnableWizardExits(true);
      ShowFinishOnly();
      wizard->Finish();
    }
  } else {
    LWizardPage::OnCommand(command, extraDetail);
  }
}
