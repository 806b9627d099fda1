#pragma once

namespace appkit {
class Event;
class View;
class Window;
}  // namespace appkit

// The shared key-equivalent handling of focusable control views (their PerformKeyEquivalent),
// main thread. Nothing unless the view is its window's first responder. Command-X, -C, -V and -A
// send cut, copy, paste and selectAll to the view when it answers them; Command-Z undoes and
// Command-Shift-Z redoes with the view's undo manager. A key without Command or Option is taken
// (true) and given to the view's KeyDown at once, so that the menus never see it and keys keep
// their order; Escape is left (false) to the window's cancel handling. Command with the word and
// end keys (see IsTextEditingKey) goes to a text control's KeyDown too. Any other key in a text
// control or a combo box goes to the window's key commands; otherwise false. Command-Y redoes
// too, as on the Linux desktops.
bool PerformKeyEquivalentCommon(appkit::View& view, const appkit::Event& event);

// Whether the key is one that a focused text control keeps for itself before any window or menu
// shortcut: Command-X, -C, -V, -A, -Z, -Y and Command-Shift-Z, and Command (Shift or not) with
// Backspace, Delete, Left, Right, Home, End or Insert, which delete, move or select by word or to
// the text's ends.
bool IsTextEditingKey(const appkit::Event& event);

// Whether the key asks for the context menu of what has the keyboard, as the Linux desktops have
// it: Shift+F10, or the Menu key alone.
bool IsContextMenuKey(const appkit::Event& event);

// Takes the edit focus from a multi-line edit, a field editor or a single-line field that is
// being edited by making the window first responder (a field that refuses has its edit ended all
// the same), so that a pending edit is committed before the command of a click runs; at most once
// per pass of the run loop for a window (mouse-downs, menu items and toolbar items call it).
void LoseEditControlFocus(appkit::View& view);

// Whether the window's first responder is a text field of any kind (the platform's and the
// toolkit's inputs, labels and combo box, a list's cell edited in place) or a text view (the
// multi-line edit, a field editor).
bool IsTextFirstResponder(const appkit::Window& window);
