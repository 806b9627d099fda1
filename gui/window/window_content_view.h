#pragma once

#include <memory>
#include <vector>

#include "gui/views/view_base.h"

class LScrollWindow;

// The content view of every window object: the parent of its controls. It fills itself with the
// window background colour, remembers which controls were already disabled when the whole window
// is disabled (so enabling brings back exactly the others), and keeps the radio groups made in
// it. When its frame changes it marks itself and every view below it for display. An embedded
// window's view (a page) also counts as disabled when its parent view is. The view of a scroll
// window is painted by that window and tells it when its frame changes. Owned by its native
// window or superview; main thread only.
class LCocoaWindowContentView : public LCocoaViewBase {
 public:
  LCocoaWindowContentView(const gfx::Rect& frame, LMacWindow* llibWindow);
  ~LCocoaWindowContentView() override;

  const char* ClassName() const override { return "LCocoaWindowContentView"; }
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  // Fills what it draws with the window background, unless it lets what lies below show.
  bool DrawsEveryPixel() const override;

  // Disabling disables every enabled direct subview and remembers those already disabled;
  // enabling re-enables every subview but those.
  void SetEnabled(bool enabled) override;
  bool IsEnabled() const override;

  bool isParentEmbeddedWindow() const { return isParentEmbeddedWindow_; }
  void setIsParentEmbeddedWindow(bool embedded) { isParentEmbeddedWindow_ = embedded; }
  // Adds a radio group (null is ignored) and makes it the current one.
  void setCurrentRadioButtonGroup(appkit::View* group);
  appkit::View* currentRadioButtonGroup() const { return currentRadioGroup_; }
  // The scroll window that made this view (set by it, cleared when it is destroyed).
  void setScrollWindow(LScrollWindow* window) { scrollWindow_ = window; }
  LScrollWindow* scrollWindow() const { return scrollWindow_; }

 private:
  uint64_t frameObserver_ = 0;
  std::vector<appkit::View*> disabledChildren_;  // subviews disabled before the view was
  std::vector<appkit::View*> radioGroups_;
  appkit::View* currentRadioGroup_ = nullptr;
  bool enabled_ = true;
  bool isParentEmbeddedWindow_ = false;
  LScrollWindow* scrollWindow_ = nullptr;
};
