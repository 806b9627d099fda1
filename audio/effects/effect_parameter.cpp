/*
 * Fills and frees the value block behind a parameter descriptor. Set drops the old block,
 * allocates a new one, points min, max and current into it and marks it owned; ReleaseValues
 * undoes this and also serves the destructor.
 */
#include "audio/effects/effect_parameter.h"

#include <cstring>

namespace {

// A null source gives an empty text; one of 400 characters is cut to 259, which leaves the last
// byte for the NUL.
void CopyText(char* destination, const char* source) {
  size_t length = source ? strnlen(source, kEffectTextSize - 1) : 0;
  if (length)
    memcpy(destination, source, length);
  destination[length] = '\0';
}

}  // namespace

EffectParameter::EffectParameter() {
  name[0] = '\0';
  unit[0] = '\0';
}

EffectParameter::~EffectParameter() {
  ReleaseValues();
}

int32_t EffectParameter::KindSize(int32_t kind) {
  switch (kind) {
    case kParamKindInt32:
      return 4;
    case kParamKindDouble:
    case kParamKindInt64:
      return 8;
    case kParamKindLevelDb:
      return 1;
    default:
      return 0;
  }
}

void EffectParameter::ReleaseValues() {
  if (!owned)
    return;
  values_.reset();
  min = max = current = nullptr;
  owned = false;
  valueSize = 0;
}

void EffectParameter::Set(int32_t newKind,
                          const void* minValue,
                          const void* maxValue,
                          const char* newName,
                          const char* newUnit) {
  if (newKind == kParamKindNone)
    return;
  ReleaseValues();
  kind = newKind;
  int32_t size = KindSize(newKind);
  // Every value gets at least 8 bytes, so a caller that writes a wider value than the kind's
  // stays inside the block.
  size_t allocated = size < 8 ? 8 : static_cast<size_t>(size);
  // The block is zeroed, so a null minValue or maxValue leaves 0 in its place. For a one-byte
  // level the three values start at bytes 0, 8 and 16.
  values_.reset(new uint8_t[3 * allocated]());
  min = values_.get();
  max = values_.get() + allocated;
  current = values_.get() + 2 * allocated;
  if (minValue)
    memcpy(min, minValue, size);
  if (maxValue)
    memcpy(max, maxValue, size);
  valueSize = size;
  CopyText(name, newName);
  CopyText(unit, newUnit);
  owned = true;
}
