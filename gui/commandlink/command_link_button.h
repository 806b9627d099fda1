#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gui/images/gui_image.h"
#include "gui/paint/paint_control.h"
#include "gui/paint/paint_control_view.h"

class LMacWindow;
class LPaintContext;

// The command-link button's drawing and mouse handling: a large flat button with a title, a
// smaller note under it and a round bullet before the title. The whole button highlights while
// the pointer is over it; a press and release on it posts the control id to the window as a
// command. Owned by its view (LCocoaCommandLinkButton). Lengths are device pixels; u and v are
// the owning window's character width and height. Main thread only.
class LCommandLinkButton : public LPaintControl {
 public:
  static constexpr size_t kTextSize = 260;

  LCommandLinkButton() = default;
  ~LCommandLinkButton() override;

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Paint(LPaintContext& context) override;

  // Copies title and note without their mnemonic marks (a single '&' goes, "&&" becomes '&'),
  // each cut to at most 259 bytes at a character boundary, then attaches to the view of the id.
  void SetTexts(LMacWindow* window, int id, const char* title, const char* note);
  // The size that shows title and note; 0 x 0 without a window.
  void GetPreferredSize(int* width, int* height);
  // The control font scaled by 1.25 for the title or 0.85 for the note becomes the context's
  // font; the font it replaces is kept in the context's second font slot.
  void SelectFont(LPaintContext& context, bool title) const;

  bool mouseInside = false;
  bool pressed = false;
  char title[kTextSize] = {};
  char note[kTextSize] = {};
  LGuiIcon icon;

 private:
  struct Measures {
    int titleWidth = 0, titleHeight = 0, noteWidth = 0, noteHeight = 0;
  };
  // Title and note measured in the context's fonts (restored afterwards).
  Measures Measure(LPaintContext& context) const;
  void RedrawIfShown();
};

// The view of a command-link button: a paint-control view that owns its LCommandLinkButton.
class LCocoaCommandLinkButton : public LCocoaPaintControlImpl {
 public:
  using LCocoaPaintControlImpl::LCocoaPaintControlImpl;
  ~LCocoaCommandLinkButton() override;
  const char* ClassName() const override { return "LCocoaCommandLinkButton"; }
  std::string InspectionText() const override;

  LCommandLinkButton* cmdLinkBtn() const { return pCmdLinkBtn_.get(); }
  void setCmdLinkBtn(std::unique_ptr<LCommandLinkButton> button) {
    pCmdLinkBtn_ = std::move(button);
  }
  // The choice dialog's default choice: Return presses it.
  bool PerformKeyEquivalent(const appkit::Event& event) override;
  bool isDefault = false;

 private:
  std::unique_ptr<LCommandLinkButton> pCmdLinkBtn_;
};

// Makes the view at {0, 0, 500, 30} with the id, adds it to the window's view, gives it a new
// button and sets its texts.
LCocoaCommandLinkButton* CreateCommandLinkButtonView(LMacWindow* window,
                                                     int id,
                                                     const char* title,
                                                     const char* note);
