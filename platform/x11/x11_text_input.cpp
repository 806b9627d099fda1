#include "platform/x11/x11_text_input.h"

#include <X11/Xutil.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/appkit/utf8.h"

namespace appkit {
namespace {

// The locale whose Compose table the user composes with, as the C library would choose it for
// character handling; "C" (which libxkbcommon reads as en_US.UTF-8) when none is set.
const char* CompositionLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return value;
  }
  return "C";
}

// Whether a character is text rather than a control (Return, Tab, BackSpace, Escape, Delete),
// which the key's own characters carry.
bool IsText(char32_t c) {
  return c >= 0x20 && c != 0x7F;
}

// The keysym as Xlib maps the key now, in the group and level of the event's state: a keycode
// remapped a moment ago gives its new keysym.
KeySym KeysymOf(XKeyEvent& event) {
  KeySym keysym = NoSymbol;
  char latin1[8];
  XLookupString(&event, latin1, sizeof latin1, &keysym, nullptr);
  return keysym;
}

}  // namespace

bool X11TextInput::IsModifierKeyNow(XKeyEvent event) {
  const KeySym keysym = KeysymOf(event);
  return keysym != NoSymbol && IsModifierKey(keysym);
}

X11TextInput::~X11TextInput() {
  if (compose_)
    xkb_compose_state_unref(compose_);
}

bool X11TextInput::LoadTable() {
  if (tried_)
    return compose_ != nullptr;
  tried_ = true;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context)
    return false;
  // A locale whose table libxkbcommon cannot read (a Latin-1 one) falls back below: no report.
  xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
  xkb_compose_table* table =
      xkb_compose_table_new_from_locale(context, CompositionLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
  // A locale without a table of its own composes as the C locale does.
  if (!table)
    table = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  xkb_context_unref(context);  // the table keeps its own reference
  if (!table)
    return false;
  compose_ = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
  xkb_compose_table_unref(table);
  return compose_ != nullptr;
}

void X11TextInput::Reset() {
  if (compose_)
    xkb_compose_state_reset(compose_);
}

X11TypedText X11TextInput::ForPress(XKeyEvent event, const X11ModifierMasks& masks) {
  using Kind = X11TypedText::Kind;
  if (X11InputMethod::IsCommit(event)) {
    Reset();
    std::string text = inputMethod_.CommittedText(event);
    return {text.empty() ? Kind::kComposition : Kind::kText, std::move(text)};
  }
  // A shortcut ends a sequence half typed; Alt and Super make shortcuts only, never text.
  if (event.state & (masks.alt | masks.super)) {
    Reset();
    return {Kind::kNothing, {}};
  }
  if (event.state & masks.control) {
    Reset();
    return {Kind::kKeyCharacters, {}};
  }
  const KeySym keysym = KeysymOf(event);
  if (keysym == NoSymbol || IsModifierKey(keysym))
    return {Kind::kKeyCharacters, {}};
  if (LoadTable() && xkb_compose_state_feed(compose_, static_cast<xkb_keysym_t>(keysym)) ==
                         XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(compose_)) {
      case XKB_COMPOSE_COMPOSING:
        return {Kind::kComposition, {}};
      case XKB_COMPOSE_COMPOSED: {
        // A sequence of the user's own may make a long text: it is taken whole.
        const int length = xkb_compose_state_get_utf8(compose_, nullptr, 0);
        std::vector<char> composed(static_cast<size_t>(std::max(length, 0)) + 1);
        xkb_compose_state_get_utf8(compose_, composed.data(), composed.size());
        std::string text(composed.data(), composed.size() - 1);
        if (text.empty()) {
          const char32_t c = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(compose_));
          if (IsText(c))
            text = EncodeUtf8(c);
        }
        Reset();
        return {text.empty() ? Kind::kComposition : Kind::kText, text};
      }
      case XKB_COMPOSE_CANCELLED:
        Reset();
        return {Kind::kComposition, {}};
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  if (!IsText(c))
    return {Kind::kKeyCharacters, {}};
  return {Kind::kText, EncodeUtf8(c)};
}

}  // namespace appkit
