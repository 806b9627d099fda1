/*
 * Holds the application's current cursor and a hide count, and hands out shared cursors for the
 * standard shapes. Setting, hiding and unhiding update that state first and then notify the
 * presenter, if there is one, so the presenter finds the new state when it asks.
 */
#include "platform/appkit/cursor.h"

#include "platform/appkit/main_thread.h"
#include "platform/appkit/presenter.h"

namespace appkit {
namespace {

struct CursorState {
  std::shared_ptr<Cursor> current;
  int hideCount = 0;
};

// Allocated once and not deleted, so it stays usable while other statics are destroyed at exit.
CursorState& State() {
  static CursorState* const state = new CursorState();
  return *state;
}

std::shared_ptr<Cursor> Standard(Cursor::Kind kind) {
  // There is one slot for each kind before kImage, so kImage must stay after the standard kinds in
  // the enum. Slots are filled on first use, and later calls return the same object.
  static std::shared_ptr<Cursor>* const standard =
      new std::shared_ptr<Cursor>[static_cast<int>(Cursor::Kind::kImage)];
  auto& slot = standard[static_cast<int>(kind)];
  if (!slot)
    slot = std::make_shared<Cursor>(kind, nullptr, gfx::Point());
  return slot;
}

}  // namespace

std::shared_ptr<Cursor> Cursor::Arrow() {
  return Standard(Kind::kArrow);
}
std::shared_ptr<Cursor> Cursor::PointingHand() {
  return Standard(Kind::kPointingHand);
}
std::shared_ptr<Cursor> Cursor::IBeam() {
  return Standard(Kind::kIBeam);
}
std::shared_ptr<Cursor> Cursor::ResizeLeft() {
  return Standard(Kind::kResizeLeft);
}
std::shared_ptr<Cursor> Cursor::ResizeRight() {
  return Standard(Kind::kResizeRight);
}
std::shared_ptr<Cursor> Cursor::ResizeLeftRight() {
  return Standard(Kind::kResizeLeftRight);
}
std::shared_ptr<Cursor> Cursor::ResizeUp() {
  return Standard(Kind::kResizeUp);
}
std::shared_ptr<Cursor> Cursor::ResizeDown() {
  return Standard(Kind::kResizeDown);
}
std::shared_ptr<Cursor> Cursor::ResizeUpDown() {
  return Standard(Kind::kResizeUpDown);
}

std::shared_ptr<Cursor> Cursor::OpenHand() {
  return Standard(Kind::kOpenHand);
}

std::shared_ptr<Cursor> Cursor::FromImage(std::shared_ptr<const gfx::Image> image,
                                          gfx::Point hotSpot) {
  return std::make_shared<Cursor>(Kind::kImage, std::move(image), hotSpot);
}

void Cursor::Set() {
  APPKIT_CHECK_MAIN_THREAD();
  // shared_from_this needs the cursor to be owned by a shared_ptr already.
  State().current = shared_from_this();
  if (Presenter* presenter = Presenter::Current())
    presenter->CursorChanged();
}

std::shared_ptr<Cursor> Cursor::Current() {
  APPKIT_CHECK_MAIN_THREAD();
  // Until a cursor is set, the arrow is taken as current.
  if (!State().current)
    State().current = Arrow();
  return State().current;
}

void Cursor::Hide() {
  APPKIT_CHECK_MAIN_THREAD();
  ++State().hideCount;
  if (Presenter* presenter = Presenter::Current())
    presenter->CursorChanged();
}

void Cursor::Unhide() {
  APPKIT_CHECK_MAIN_THREAD();
  // Calls nest: two hides need two unhides. A surplus unhide is ignored, so the next Hide still
  // takes effect.
  if (State().hideCount > 0)
    --State().hideCount;
  if (Presenter* presenter = Presenter::Current())
    presenter->CursorChanged();
}

bool Cursor::IsHidden() {
  return State().hideCount > 0;
}

}  // namespace appkit
