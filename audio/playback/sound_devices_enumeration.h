#pragma once

#include <cstdint>

#include "audio/playback/sound_devices.h"
#include "platform/coreaudio/core_audio_types.h"

// The device enumeration behind the output and input queries of sound_devices.h. Any thread.

// Replaces `list` with every device that has streams on `scope` (kOutput or kInput), in the
// system's order; returns how many it holds. A failing query ends the enumeration with what was
// collected up to it.
uint32_t EnumerateAudioDevices(coreaudio::Scope scope, AudioDeviceList* list);

// The index-th device (from 0) among those with a non-empty identifier; null when there is none.
const AudioDeviceNode* NthNumberedDevice(const AudioDeviceList& list, int32_t index);
