/*
 * Compiles the X server's keymap for the core keyboard with xkbcommon, installs it as the
 * program's KeyboardLayout, and works out which modifier bits stand for Alt, Super, Num Lock and
 * the third level. Start() does this once and hooks into the connection's events. Later keymap,
 * modifier-mapping or group changes reach HandleEvent(), which posts one task that reads the masks
 * and the keymap again. QueryModifierFlags() translates the server's current state through the
 * masks read last.
 */
#include "platform/x11/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/appkit/keyboard_layout.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The keymap as text: two keymaps with the same text map every key alike.
std::string KeymapText(xkb_keymap* keymap) {
  // xkbcommon allocates this string with malloc and leaves it to the caller, hence free().
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string keymapText = text ? text : "";
  free(text);
  return keymapText;
}

}  // namespace

X11Keyboard::X11Keyboard(X11Connection& connection) : connection_(connection) {}

X11Keyboard::~X11Keyboard() {
  *alive_ = false;
  if (handler_)
    connection_.RemoveEventHandler(handler_);
  if (installedKeymap_)
    xkb_keymap_unref(installedKeymap_);
  if (context_)
    xkb_context_unref(context_);
}

bool X11Keyboard::Start() {
  Display* display = connection_.XDisplay();
  if (connection_.XkbEventBase() < 0)
    return false;
  xcb_connection_t* xcb = XGetXCBConnection(display);
  if (!xkb_x11_setup_xkb_extension(
          xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
    return false;
  deviceId_ = xkb_x11_get_core_keyboard_device_id(xcb);
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (deviceId_ < 0 || !context_)
    return false;

  Bool supported = False;
  // With detectable auto-repeat a held key sends repeated presses with no releases in between, so
  // a release means that the key really came up.
  XkbSetDetectableAutoRepeat(display, True, &supported);
  const unsigned long mapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
  XkbSelectEvents(display, XkbUseCoreKbd, mapEvents | XkbStateNotifyMask,
                  mapEvents | XkbStateNotifyMask);
  // Narrows the state events selected above to changes of group; otherwise each press of Shift or
  // Control would send one too.
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                        XkbGroupStateMask);
  handler_ = connection_.AddEventHandler([this](XEvent& event) { return HandleEvent(event); });
  ReadModifierMasks();
  Reload();
  // False when no layout could be installed. The event handler is registered by then and stays
  // until the destructor removes it.
  return installedKeymap_ != nullptr;
}

bool X11Keyboard::HandleEvent(XEvent& event) {
  if (event.type == MappingNotify) {
    if (event.xmapping.request == MappingModifier || event.xmapping.request == MappingKeyboard)
      ScheduleReload();
    return false;  // the connection already refreshed Xlib's own tables
  }
  // All XKB events share this one event type; xkb_type tells them apart.
  if (event.type != connection_.XkbEventBase())
    return false;
  const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
  switch (xkb->any.xkb_type) {
    case XkbNewKeyboardNotify:
    case XkbMapNotify:
      ScheduleReload();
      break;
    case XkbStateNotify:
      if (xkb->state.changed & XkbGroupStateMask)
        ScheduleReload();
      break;
    default:
      break;
  }
  return true;
}

void X11Keyboard::ScheduleReload() {
  // One change of layout arrives as several notifications; they make one reload.
  if (reloadPosted_)
    return;
  reloadPosted_ = true;
  // The task may run after this object is gone, so it checks a weak reference before it touches
  // any member.
  std::weak_ptr<bool> alive = alive_;
  runloop::Main().Post([this, alive] {
    if (alive.expired())
      return;
    // Cleared before the reading, so that a change noticed from here on posts a new task.
    reloadPosted_ = false;
    ReadModifierMasks();
    Reload();
  });
}

void X11Keyboard::Reload() {
  Display* display = connection_.XDisplay();
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, XGetXCBConnection(display),
                                                      deviceId_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // On failure the layout installed before stays in use.
  if (!keymap)
    return;
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  uint32_t group = state.group;
  // The group may lie outside the compiled keymap: with two layouts, groups 0 and 1 are valid and
  // 2 falls back to 0.
  if (group >= xkb_keymap_num_layouts(keymap))
    group = 0;
  // The group is compared first because writing both keymaps out as text is the costly part. An
  // unchanged keymap and group install nothing.
  if (installedKeymap_ && group == installedGroup_ &&
      KeymapText(keymap) == KeymapText(installedKeymap_)) {
    xkb_keymap_unref(keymap);
    return;
  }
  const char* layoutName = xkb_keymap_layout_get_name(keymap, group);
  std::unique_ptr<KeyboardLayout> layout = KeyboardLayout::Adopt(
      layoutName ? layoutName : "x11", xkb_context_ref(context_), keymap, group);
  if (!layout)
    return;
  if (installedKeymap_)
    xkb_keymap_unref(installedKeymap_);
  // A reference of our own, kept so that the next Reload() can compare against this keymap.
  installedKeymap_ = xkb_keymap_ref(keymap);
  installedGroup_ = group;
  KeyboardLayout::Install(std::move(layout));
}

void X11Keyboard::ReadModifierMasks() {
  Display* display = connection_.XDisplay();
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map)
    return;
  X11ModifierMasks masks;
  // Start from zero, so that a role no key holds can be told from one that was found.
  masks.alt = masks.numLock = masks.super = masks.levelThree = 0;
  // Shift, Lock and Control are fixed by the protocol; Mod1..Mod5 take their roles from the keys
  // on them.
  for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
    // The map has max_keypermod slots per modifier. With 4 slots, Mod1 (index 3) owns entries 12
    // to 15 and its bit is 1 << 3 = 8.
    for (int i = 0; i < map->max_keypermod; ++i) {
      ::KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
      // Unused slots hold keycode 0.
      if (!code)
        continue;
      const unsigned bit = 1u << modifier;
      // Looks at the plain and the shifted symbol, so a key with Meta only on its shifted level
      // still counts as Alt.
      for (int level = 0; level < 2; ++level) {
        switch (XkbKeycodeToKeysym(display, code, 0, level)) {
          case XK_Alt_L:
          case XK_Alt_R:
          case XK_Meta_L:
          case XK_Meta_R:
            masks.alt |= bit;
            break;
          case XK_Super_L:
          case XK_Super_R:
            masks.super |= bit;
            break;
          case XK_Num_Lock:
            masks.numLock |= bit;
            break;
          case XK_ISO_Level3_Shift:
          case XK_Mode_switch:
            masks.levelThree |= bit;
            break;
          default:
            break;
        }
      }
    }
  }
  XFreeModifiermap(map);
  // A role that no key holds keeps the usual bit, so that the table stays whole.
  const X11ModifierMasks defaults;
  if (!masks.alt)
    masks.alt = defaults.alt;
  if (!masks.numLock)
    masks.numLock = defaults.numLock;
  if (!masks.super)
    masks.super = defaults.super;
  if (!masks.levelThree)
    masks.levelThree = defaults.levelThree;
  // Alt and AltGr on one bit would turn every Option into AltGr; Alt wins.
  masks.levelThree &= ~masks.alt;
  // Stored only when complete; the early return above leaves the previous masks in force.
  masks_ = masks;
}

// Asks the server for the state now instead of relying on the last event; gives no flags when the
// query fails.
uint64_t X11Keyboard::QueryModifierFlags() {
  XkbStateRec state{};
  if (XkbGetState(connection_.XDisplay(), XkbUseCoreKbd, &state) != Success)
    return 0;
  return ModifierFlagsFromX11State(state.mods, masks_);
}

}  // namespace appkit
