#pragma once

#include <cstdint>
#include <memory>

namespace appkit {
class FieldEditor;
class View;
}  // namespace appkit
class LMacWindow;

// Services that window objects call but later parts of the toolkit provide: each is an
// interface that its provider installs at start-up. Until one is installed the calls do nothing.
// Main thread.

// The help layer: opens a help topic for a view.
class LWindowHelpService {
 public:
  virtual void OpenHelpTopic(const char* topic, appkit::View* view) = 0;
  static void Install(LWindowHelpService* service);
  static LWindowHelpService* Installed();

 protected:
  ~LWindowHelpService() = default;
};

// Window placement: writing the placement keys and the windows' unique identifiers.
class LWindowPlacementStore {
 public:
  virtual void SavePlacement(LMacWindow& window, const char* section) = 0;
  virtual void MakeUniqueId(LMacWindow& window, const char* name) = 0;
  static void Install(LWindowPlacementStore* store);
  static LWindowPlacementStore* Installed();

 protected:
  ~LWindowPlacementStore() = default;
};

// Paint controls: commands posted to a paint-control view, and detaching a window's paint
// controls when it is destroyed.
class LPaintControlCommands {
 public:
  // Delivers the command to the paint control behind the view; false when there is none.
  virtual bool DeliverCommand(appkit::View* view, uint32_t command, uint32_t extraDetail) = 0;
  virtual void DetachPaintControls(appkit::View* view) = 0;
  static void Install(LPaintControlCommands* commands);
  static LPaintControlCommands* Installed();

 protected:
  ~LPaintControlCommands() = default;
};

// Bubble tips (the tips layer): hiding the one a window shows, when its window stops being key
// or is miniaturised.
class LBubbleTips {
 public:
  virtual void HideBubbleTip(LMacWindow& window) = 0;
  static void Install(LBubbleTips* tips);
  static LBubbleTips* Installed();

 protected:
  ~LBubbleTips() = default;
};

// The text inputs' field editor of the control library, made for a client view and the window
// object that gets its commands. With `readFromPasteboardDisabled` its paste sends the client's
// paste command (kPasteCommandKey) to that window instead of pasting. Until a maker is
// installed, text inputs get a plain appkit::FieldEditor.
class LFieldEditorMaker {
 public:
  virtual std::shared_ptr<appkit::FieldEditor> MakeFieldEditor(appkit::View& client,
                                                               LMacWindow* window,
                                                               bool readFromPasteboardDisabled) = 0;
  static void Install(LFieldEditorMaker* maker);
  static LFieldEditorMaker* Installed();

 protected:
  ~LFieldEditorMaker() = default;
};
