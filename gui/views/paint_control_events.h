#pragma once

#include <cstdint>

#include "gui/keys/key.h"

// The operations of a paint control (a custom-drawn control) that its view and its mouse handler
// forward events to; the paint-control view of the control library implements them.
class LPaintControlEvents {
 public:
  virtual ~LPaintControlEvents() = default;

  virtual bool OnKeyDown(const LKey& key) = 0;
  virtual bool OnKeyRepeat(const LKey& key) = 0;
  virtual bool OnKeyUp(const LKey& key) = 0;
  virtual bool OnChar(char32_t character) = 0;
  virtual void OnFocusGained() = 0;
  virtual void OnFocusLost() = 0;

  virtual void OnMouseEnter() = 0;
  virtual void OnMouseLeave() = 0;
  virtual void OnLButtonDown(int32_t x, int32_t y) = 0;
  virtual void OnLButtonDblClk(int32_t x, int32_t y) = 0;
  virtual void OnLButtonUp(int32_t x, int32_t y) = 0;
  virtual void OnRButtonUp(int32_t x, int32_t y) = 0;
  virtual void OnRButtonDown(int32_t x, int32_t y) = 0;
  virtual void OnMouseMove(int32_t x, int32_t y) = 0;
  // The mouse handler's further pointer operation (LMouseHandler::OnPointerEvent); nothing unless
  // the control takes it.
  virtual void OnPointerEvent(int32_t /*x*/, int32_t /*y*/) {}
  virtual void OnVScroll(int32_t x, int32_t y, int32_t delta) = 0;
  virtual void OnHScroll(int32_t x, int32_t y, int32_t delta) = 0;
  // The control's size in device pixels.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
};
