#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/graphics/image.h"

// Stand-in for the control library's command-link button (see README.md). Main thread only.

// The command-link button: a title and a note.
class LCocoaCommandLinkButton : public LCocoaViewBase {
 public:
  LCocoaCommandLinkButton(const gfx::Rect& frame, int controlId, LMacWindow* window)
      : LCocoaViewBase(frame, window) {
    SetTag(controlId);
  }
  const char* ClassName() const override { return "LCocoaCommandLinkButton"; }
  std::string InspectionText() const override { return title; }
  // The size that shows the title and the note whole, in points.
  gfx::Size preferredSize() const;
  // A click inside, and Return for the default button, send the button's id.
  void MouseUp(const appkit::Event& event) override;
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  void DrawRect(gfx::Canvas& canvas, const gfx::Rect& dirtyRect) override;
  std::string title;
  std::string note;
  bool isDefault = false;
};
