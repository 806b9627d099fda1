#pragma once

#include <memory>
#include <string>

#include "app/preferences/incoming_source.h"
#include "gui/scroll/scroll_window.h"

// One of the receive-method option pages: a scroll window inside the source dialog's page that
// works on the shared record (borrowed). Main thread only.
class ReceiveOptionsPage : public LScrollWindow {
 public:
  explicit ReceiveOptionsPage(IncomingSource* record) : record_(record) {}

  void OnInit() override {}
  // Builds the controls (points of this page).
  virtual void CreateControls() = 0;
  // Shows the record in the controls.
  virtual void LoadControls() = 0;
  // Checks the page when its method is the chosen one and takes its fields into the record;
  // false with the message shown at the offending control.
  virtual bool ValidatePage(bool chosen) = 0;

  // Builds the page in `parent` at the rectangle (the parent's points) and loads it.
  void Build(LWindow* parent, int x, int y, int width, int height);
  // Shows a message at one of the page's controls; false, for `return Refuse(...)`.
  bool Refuse(int id, const char* text);
  // The control's text without blanks at either end.
  std::string TrimmedText(int id);

 protected:
  IncomingSource* record_;
};

// The four pages of one source: the choice of method above, and the options of the chosen
// method below it (the other two hidden). Main thread only.
class ReceiveMethodPageSet : public ReceiveMethodPages {
 public:
  ReceiveMethodPageSet(LWindow* owner, IncomingSource* record);
  ~ReceiveMethodPageSet() override;

  void Create(LWindow* parent, int x, int y, int width, int height) override;
  bool Validate() override;
  void Destroy() override;

  // The page of a method (kReceiveFrom*), and the page of the choice.
  ReceiveOptionsPage* OptionsPage(uint32_t method) const;
  ReceiveOptionsPage* ChoicePage() const { return choice_.get(); }
  // Shows the options page of the method checked on the choice page.
  void ShowChosenOptions();

  // Control ids of the pages.
  static constexpr int kServerChoiceId = 101;
  static constexpr int kFtpChoiceId = 102;
  static constexpr int kFolderChoiceId = 103;
  static constexpr int kServerAddressId = 204;
  static constexpr int kServerPortId = 206;  // its field is 207
  static constexpr int kServerSecureId = 208;
  static constexpr int kServerEmailId = 211;
  static constexpr int kServerPasswordId = 213;
  static constexpr int kServerTestId = 214;
  static constexpr int kFtpAddressId = 303;
  static constexpr int kFtpSecureId = 304;
  static constexpr int kFtpTypeId = 307;
  static constexpr int kFtpUserId = 309;
  static constexpr int kFtpPasswordId = 311;
  static constexpr int kFtpFolderId = 313;
  static constexpr int kFtpBrowseId = 314;
  static constexpr int kFtpTestId = 315;
  static constexpr int kFolderPathId = 402;
  static constexpr int kFolderBrowseId = 403;

 private:
  IncomingSource* record_;
  std::unique_ptr<ReceiveOptionsPage> choice_;
  std::unique_ptr<ReceiveOptionsPage> server_;
  std::unique_ptr<ReceiveOptionsPage> ftp_;
  std::unique_ptr<ReceiveOptionsPage> folder_;
};

// Installs the receive-method pages and the dictation-server settings of the sources for the
// incoming preferences. Start-up, main thread.
void InstallReceiveMethodOptions();
