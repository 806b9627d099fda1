#pragma once

#include <cstdint>

namespace appkit {
class View;
}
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
