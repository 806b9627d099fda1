#pragma once

#include "platform/coreaudio/core_audio_types.h"

// Property access to the system object and the devices of the current hardware
// (CurrentHardware()). Data layouts are listed beside the selectors in core_audio_types.h. Every
// call asks the hardware again; nothing is cached here. Any thread.
namespace coreaudio {

// Size in bytes of the property's data.
OSStatus GetPropertyDataSize(AudioObjectId object, const PropertyAddress& address, uint32_t* size);

// Copies the property's data into `data`, which holds `*size` bytes; `*size` becomes the bytes
// written. Texts are cut to fit and always end with a NUL; arrays keep whole elements.
OSStatus GetPropertyData(AudioObjectId object,
                         const PropertyAddress& address,
                         uint32_t* size,
                         void* data);

[[nodiscard]] OSStatus SetPropertyData(AudioObjectId object,
                                       const PropertyAddress& address,
                                       uint32_t size,
                                       const void* data);

OSStatus IsPropertySettable(AudioObjectId object, const PropertyAddress& address, bool* settable);

// True when the object answers the property.
bool HasProperty(AudioObjectId object, const PropertyAddress& address);

}  // namespace coreaudio
