#include "gui/window/window_manager.h"

#include <algorithm>
#include <cmath>

#include "gui/fonts/character_unit.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

LMacWindowManager::LMacWindowManager(appkit::Window& window, LMacWindow* llibWindow)
    : window_(&window), llibWindow_(llibWindow) {
  window.SetDelegate(this);
  if (llibWindow) {
    charWidthPixels_ = llibWindow->charWidthPixels;
    charHeightPixels_ = llibWindow->charHeightPixels;
  }
  updateCharacterSize();
}

LMacWindowManager::~LMacWindowManager() {
  if (window_ && window_->Delegate() == this)
    window_->SetDelegate(nullptr);
}

void LMacWindowManager::setResizableHandler(LResizable* handler) {
  resizable_ = handler;
  if (!handler || !window_)
    return;
  // The minimum is given in pixels of the content; the native window keeps frame points.
  const double scale = window_->BackingScaleFactor();
  const gfx::Rect content(0, 0, handler->minWidth / scale, handler->minHeight / scale);
  window_->SetMinSize(appkit::Window::FrameRectForContentRect(content, window_->StyleMask()).size);
}

void LMacWindowManager::relayoutControls() {
  if (llibWindow_)
    llibWindow_->RelayoutControls();
}

void LMacWindowManager::updateCharacterSize() {
  if (!llibWindow_)
    return;
  double w = 0, h = 0;
  MeasureSystemCharacter(&w, &h);
  charWidthPoints_ = std::roundf(static_cast<float>(w));
  charHeightPoints_ = std::roundf(static_cast<float>(h));
  if (window_ && window_->GetScreen()) {
    const double scale = window_->BackingScaleFactor();
    charWidthPixels_ = static_cast<float>(scale * charWidthPoints_);
    charHeightPixels_ = static_cast<float>(scale * charHeightPoints_);
  }
  auto copyInto = [this](LMacWindow* w) {
    w->charWidthPixels = charWidthPixels_;
    w->charHeightPixels = charHeightPixels_;
    w->charWidthPoints = charWidthPoints_;
    w->charHeightPoints = charHeightPoints_;
  };
  copyInto(llibWindow_);
  for (LMacWindow* embedded : embeddedWindows_)
    copyInto(embedded);
}

void LMacWindowManager::addEmbeddedWindow(LMacWindow* window) {
  if (window)
    embeddedWindows_.push_back(window);
}

void LMacWindowManager::removeEmbeddedWindow(LMacWindow* window) {
  auto it = std::find(embeddedWindows_.begin(), embeddedWindows_.end(), window);
  if (it != embeddedWindows_.end())
    embeddedWindows_.erase(it);
}

void LMacWindowManager::showWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  if (window_)
    window_->MakeKeyAndOrderFront();
}

void LMacWindowManager::closeWindow() {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Window* window = window_;
  if (!window)
    return;
  window->SetDelegate(nullptr);
  window_ = nullptr;
  window->Close();
}

bool LMacWindowManager::WindowShouldClose(appkit::Window&) {
  // The close box ends the window object's dialog; the window object closes the native window
  // itself (at once, or when its modal run returns). This object may be gone afterwards.
  if (LMacWindow* window = llibWindow_)
    window->Close();
  return false;
}

void LMacWindowManager::Cancel(appkit::Window&) {
  if (escapeCloses_ && llibWindow_)
    llibWindow_->Close();
}

void LMacWindowManager::WindowDidResize(appkit::Window&) {
  if (!llibWindow_)
    return;
  relayoutControls();
  llibWindow_->OnResize();
}

void LMacWindowManager::WindowWillMiniaturize(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnMinimize();
}

void LMacWindowManager::WindowDidDeminiaturize(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnRestore();
}

void LMacWindowManager::WindowDidBecomeKey(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnActivate();
}

void LMacWindowManager::WindowDidResignKey(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnDeactivate();
}

void LMacWindowManager::WindowDidExitFullScreen(appkit::Window& window) {
  if (llibWindow_)
    llibWindow_->OnDidExitFullScreen();
  if (hideAfterFullScreen_) {
    hideAfterFullScreen_ = false;
    window.OrderOut();
  }
}

void LMacWindowManager::WindowWillClose(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnWillClose();
}
