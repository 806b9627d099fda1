#pragma once

#include "audio/record/sound_record_input.h"
#include "audio/record/sound_recorder_template.h"

// The recorder on the HAL input unit.
using LSoundRecorder = LSoundRecorderTemplate<LSoundRecordInput>;
