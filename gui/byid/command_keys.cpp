/*
 * Defines the key objects under which controls store extra command ids and an integer; callers
 * pass their addresses, so each key needs this single definition shared by the whole program.
 */
#include "gui/byid/command_keys.h"

const LAssociationKey kSecondaryClickKey{"secondary click command"};
const LAssociationKey kControlCommandKey1{"control command key 1"};
const LAssociationKey kControlCommandKey2{"control command key 2"};
const LAssociationKey kTrackBarMovingKey{"slider moving command"};
const LAssociationKey kTrackBarReleasedKey{"slider released command"};
const LAssociationKey kTrackBarThirdKey{"slider third command"};
const LAssociationKey kUpDownKey{"up-down command"};
const LAssociationKey kKeyCommandKey{"key command"};
const LAssociationKey kControlAssocIntKey{"associated integer"};
const LAssociationKey kEndEditingKey{"end of editing command"};
