#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window_delegate.h"

namespace appkit {

class FilePanelView;
class View;

// The panel that asks where to save a file: title, message, prompt, start folder, proposed name,
// allowed file types, an optional accessory view (added to the panel's content) and a validator
// that may refuse a chosen path. RunModal runs the panel modally; a queued answer of
// ScriptedAnswers answers it (a refused path takes the next answer, as a user would choose
// again); without one, on a window system the user chooses in the panel's own content
// (FilePanelView), headless it is cancelled. The panel is its own window delegate: the window
// manager's close and "Close Window" (Ctrl+W) cancel it as its Cancel button does. Every run is
// recorded with the scripted answers. Main thread.
class SavePanel : public Panel, private WindowDelegate {
 public:
  SavePanel();
  ~SavePanel() override;
  const char* ClassName() const override { return "SavePanel"; }

  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const std::string& Prompt() const { return prompt_; }
  void SetPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  // The folder the panel starts in.
  const std::string& Directory() const { return directory_; }
  void SetDirectory(std::string path) { directory_ = std::move(path); }
  const std::string& NameFieldStringValue() const { return nameField_; }
  void SetNameFieldStringValue(std::string name) { nameField_ = std::move(name); }
  // File name extensions without dots; empty allows every type.
  const std::vector<std::string>& AllowedFileTypes() const { return allowedTypes_; }
  // Lists the shown folder again when a user is choosing.
  void SetAllowedFileTypes(std::vector<std::string> types);
  bool AllowsOtherFileTypes() const { return allowsOtherTypes_; }
  void SetAllowsOtherFileTypes(bool allows) { allowsOtherTypes_ = allows; }
  bool IsExtensionHidden() const { return extensionHidden_; }
  void SetExtensionHidden(bool hidden) { extensionHidden_ = hidden; }
  bool CanCreateDirectories() const { return canCreateDirectories_; }
  void SetCanCreateDirectories(bool can) { canCreateDirectories_ = can; }
  View* AccessoryView() const { return accessory_.get(); }
  void SetAccessoryView(std::shared_ptr<View> view);
  // Asked for each chosen path; false keeps the panel open.
  void SetValidator(std::function<bool(const std::string& path)> validator) {
    validator_ = std::move(validator);
  }

  // kModalResponseOK when a path was chosen, else kModalResponseCancel.
  int RunModal();
  // The chosen path (the first one for an open panel).
  std::string Path() const { return paths_.empty() ? std::string() : paths_.front(); }
  // The content a user answers, while the panel runs without a scripted answer on a window
  // system; null otherwise.
  FilePanelView* ContentForUser() const { return userContent_.get(); }

 protected:
  virtual bool IsOpenPanel() const { return false; }
  virtual void FillRecord(FilePanelRecord& record) const;
  // The chosen paths as this kind of panel keeps them.
  virtual std::vector<std::string> AcceptPaths(const std::vector<std::string>& chosen) const;

  std::vector<std::string> paths_;

 private:
  void Cancel(Window&) override;

  std::string message_;
  std::string prompt_;
  std::string directory_;
  std::string nameField_;
  std::vector<std::string> allowedTypes_;
  bool allowsOtherTypes_ = false;
  bool extensionHidden_ = false;
  bool canCreateDirectories_ = true;
  std::shared_ptr<View> accessory_;
  std::function<bool(const std::string&)> validator_;
  std::shared_ptr<FilePanelView> userContent_;
};

}  // namespace appkit
