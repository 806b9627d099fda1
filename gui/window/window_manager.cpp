#include "gui/window/window_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/controls/text_input.h"
#include "gui/fonts/character_unit.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/window/mac_window.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/field_editor.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/window.h"

int ResizeEdge(const gfx::Rect& before, const gfx::Rect& after) {
  const bool originStayed = before.origin == after.origin;
  if (before.Width() == after.Width())
    return originStayed ? 3 : 6;
  if (before.Height() == after.Height())
    return originStayed ? 2 : 1;
  const bool leftMoved = before.X() != after.X();
  const bool rightMoved = before.MaxX() != after.MaxX();
  const bool bottomMoved = before.Y() != after.Y();
  const bool topMoved = before.MaxY() != after.MaxY();
  if (leftMoved && bottomMoved)
    return 7;
  if (rightMoved && bottomMoved)
    return 8;
  if (leftMoved && topMoved)
    return 4;
  if (rightMoved && topMoved)
    return 5;
  return 0;
}

void LResizable::Resize(appkit::Window& window, const gfx::Rect& previousFrame) {
  if (!owner || !owner->IsAlive() || owner->window.get() != &window)
    return;
  if (sizingMessageId >= 0 && window.GetScreen()) {
    const int edge = ResizeEdge(previousFrame, window.Frame());
    gfx::Rect pixels = appkit::ScreenRectToDesktopPixels(window.GetScreen(), window.Frame());
    RouteCommandToView(owner->GetView(), static_cast<uint32_t>(sizingMessageId),
                       static_cast<uint64_t>(edge), reinterpret_cast<uint64_t>(&pixels));
    const gfx::Rect frame = appkit::DesktopPixelsToScreenRect(pixels, nullptr);
    if (!(frame == window.Frame()))
      window.SetFrame(frame);
  }
  int width = 0, height = 0;
  owner->GetClientSizePixels(&width, &height);
  if (width != lastClientWidth || height != lastClientHeight) {
    owner->RelayoutControls();
    lastClientWidth = width;
    lastClientHeight = height;
  }
  if (owner->GetView())
    owner->GetView()->SetNeedsDisplay(true);
}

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

bool LMacWindowManager::WindowShouldClose(appkit::Window& window) {
  LMacWindow* object = llibWindow_;
  if (!object)
    return true;
  window.MakeKeyAndOrderFront();
  if (!object->CanCancel(kCommandCancel))
    return false;
  if (window.IsInFullScreen()) {
    closeAfterFullScreen_ = true;
    window.ToggleFullScreen();
    return false;
  }
  // The window object decides how the native window goes (at once, or when its modal run
  // returns). This object may be gone afterwards.
  object->Close();
  return false;
}

void LMacWindowManager::Cancel(appkit::Window& window) {
  const appkit::Event* event = appkit::Application::Shared().CurrentEvent();
  LCocoaViewBase* content = ViewBaseOf(window.ContentView());
  if (event && event->Type() == appkit::EventType::kKeyDown && content && content->keyHandler()) {
    LKey escape;
    escape.code = kKeyEscape;
    if (content->keyHandler()->OnKeyDown(escape))
      return;
  }
  if (escapeCloses_ && llibWindow_)
    SendCommandToWindow(llibWindow_, kCommandCancel);
}

gfx::Size LMacWindowManager::WindowWillResizeToSize(appkit::Window& window, gfx::Size proposed) {
  if (resizable_)
    previousFrame_ = window.Frame();
  return proposed;
}

void LMacWindowManager::WindowDidResize(appkit::Window& window) {
  if (!llibWindow_)
    return;
  if (resizable_)
    resizable_->Resize(window, previousFrame_);
  else
    relayoutControls();
  llibWindow_->OnResize();
}

void LMacWindowManager::WindowDidChangeBackingProperties(appkit::Window& window,
                                                         double oldScaleFactor) {
  if (!llibWindow_ ||
      static_cast<int>(oldScaleFactor) == static_cast<int>(window.BackingScaleFactor())) {
    return;
  }
  updateCharacterSize();
  relayoutControls();
  if (llibWindow_->GetView())
    llibWindow_->GetView()->SetNeedsDisplay(true);
}

appkit::View* LMacWindowManager::WindowWillReturnFieldEditor(appkit::Window&,
                                                             appkit::View* client) {
  if (!client || std::strcmp(client->ClassName(), "LCocoaTextInputImpl") != 0)
    return nullptr;
  for (const auto& [view, editor] : fieldEditors_) {
    if (view == client)
      return editor.get();
  }
  fieldEditors_.emplace_back(client, std::make_shared<appkit::FieldEditor>());
  return fieldEditors_.back().second.get();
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
  if (closeAfterFullScreen_) {
    closeAfterFullScreen_ = false;
    if (llibWindow_ && llibWindow_->IsAlive())
      llibWindow_->Close();
    else
      window.Close();
    return;
  }
  if (hideAfterFullScreen_) {
    hideAfterFullScreen_ = false;
    window.OrderOut();
    return;
  }
  if (!frameAfterFullScreen_.IsEmpty()) {
    window.SetFrame(frameAfterFullScreen_);
    frameAfterFullScreen_ = gfx::Rect();
    return;
  }
  if (redrawAfterFullScreen_) {
    redrawAfterFullScreen_ = false;
    if (llibWindow_ && llibWindow_->GetView() && window.IsVisible())
      llibWindow_->GetView()->SetNeedsDisplay(true);
  }
}

void LMacWindowManager::WindowWillClose(appkit::Window&) {
  if (llibWindow_)
    llibWindow_->OnWillClose();
}
