#pragma once

#include <string>

#include "gui/binding/association_keys.h"
#include "gui/views/view_base.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/attributed_string.h"

// The key of the value-change command of edit views and text replacement.
extern const LAssociationKey kValueChangeKey;
