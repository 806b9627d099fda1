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
// A slider's commands: while moving, when released, and the third.
extern const LAssociationKey kTrackBarMovingKey;
extern const LAssociationKey kTrackBarReleasedKey;
extern const LAssociationKey kTrackBarThirdKey;
// On an up-down's text part (id + 1): the up-down's id.
extern const LAssociationKey kUpDownKey;
// SetControlKeyCommand's own key.
extern const LAssociationKey kKeyCommandKey;
// An integer stored with a control (SetControlAssocInt).
extern const LAssociationKey kControlAssocIntKey;
// The end of an edit in a text input (no operation stores a command under it, so an input reports
// its own id and a password input only refreshes its window).
extern const LAssociationKey kEndEditingKey;
