/*
 * Defines the objects behind the keys that the header declares. The header must be included here,
 * since a namespace-scope const has internal linkage unless an earlier declaration says extern;
 * without it, users of the keys would fail to link. The text plays no part in a lookup: a second
 * key with the same string would still be a different key.
 */
#include "gui/binding/association_keys.h"

const LAssociationKey kViewToWindowKey{"view to window"};
const LAssociationKey kRouteTargetKey{"route target"};
const LAssociationKey kOwnerWindowKey{"owner window"};
const LAssociationKey kDefaultCursorKey{"default cursor"};
const LAssociationKey kControlContainerKey{"control container"};
const LAssociationKey kTabStateKey{"tab state"};
const LAssociationKey kFirstResponderResignKey{"first responder resign"};
const LAssociationKey kIsWindowViewKey{"IsWindowView"};
const LAssociationKey kSavedParentKey{"saved parent"};
const LAssociationKey kWasVisibleKey{"was visible"};
const LAssociationKey kViewBaseKey{"view base"};
const LAssociationKey kModalWindowMarkKey{"modal window"};
const LAssociationKey kCommandKey{"command"};
const LAssociationKey kCommandDownKey{"command down"};
const LAssociationKey kCommandRightDownKey{"command right down"};
const LAssociationKey kCommandRightUpKey{"command right up"};
const LAssociationKey kPasteCommandKey{"paste command"};
const LAssociationKey kFieldEditorKey{"field editor"};
const LAssociationKey kMouseMonitorKey{"mouse monitor"};
const LAssociationKey kTransparentParentKey{"transparent parent"};
