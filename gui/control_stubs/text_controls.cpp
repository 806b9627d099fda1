/*
 * Gives the value-change key its one definition, which the header only declares.
 */
#include "gui/control_stubs/text_controls.h"

const LAssociationKey kValueChangeKey{"value change command"};
