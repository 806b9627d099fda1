#pragma once

#include "gui/binding/association_keys.h"

// The keys under which controls keep the further command ids that the window's operations by id
// set (SetCommandId, gui/commands/command_delivery.h). The value-change key is kValueChangeKey
// (gui/control_stubs/text_controls.h).

// The secondary click: the right mouse button on a control, a click on a list's header.
extern const LAssociationKey kSecondaryClickKey;
// The two further keys of SetControlCommandKey and SetControlCommandKey2.
extern const LAssociationKey kControlCommandKey1;
extern const LAssociationKey kControlCommandKey2;
// A slider's commands: at each change of its value, when released, when pressed.
extern const LAssociationKey kTrackBarMovingKey;
extern const LAssociationKey kTrackBarReleasedKey;
extern const LAssociationKey kTrackBarPressKey;
// A scroll bar's command at each action of its scroller (no setter stores one).
extern const LAssociationKey kScrollKey;
// On an up-down's text part (id + 1): the up-down's id.
extern const LAssociationKey kUpDownKey;
// SetControlKeyCommand's own key.
extern const LAssociationKey kKeyCommandKey;
// An integer stored with a control (SetControlAssocInt).
extern const LAssociationKey kControlAssocIntKey;
// Sent when a text input, a pull-down list or a combo box ends editing (no operation stores a
// command under it for a text input, so an input reports its own id and a password input only
// refreshes its window).
extern const LAssociationKey kEndEditingKey;
