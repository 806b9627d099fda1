#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Kinds of value a parameter descriptor carries, with the byte size of one value.
inline constexpr int32_t kParamKindInt32 = 0;    // 32-bit signed integer, 4 bytes
inline constexpr int32_t kParamKindDouble = 3;   // double, 8 bytes
inline constexpr int32_t kParamKindLevelDb = 4;  // signed 8-bit level in whole dB, 1 byte
inline constexpr int32_t kParamKindInt64 = 7;    // 64-bit signed integer, 8 bytes
inline constexpr int32_t kParamKindNone = 10;    // no value: Set leaves the descriptor unchanged

// Size of the name and unit texts and of the name buffers effects fill (259 characters and a NUL).
inline constexpr size_t kEffectTextSize = 260;

// Describes one user-visible parameter of an effect: what it is called, its unit, and its range
// and current value as values of the parameter's kind. Filled by Effect::GetParamInfo for a
// settings dialog. The descriptor owns the three values it points to (one block). One thread at a
// time.
struct EffectParameter {
  EffectParameter();
  ~EffectParameter();
  EffectParameter(const EffectParameter&) = delete;
  EffectParameter& operator=(const EffectParameter&) = delete;

  // Makes the descriptor one of `kind` (nothing happens for kParamKindNone): releases the old
  // values, allocates min, max and current with the kind's size, copies `minValue` and `maxValue`
  // (each one value of the kind) and the texts, cut at 259 characters. The caller then writes the
  // current value into `current`.
  void Set(int32_t newKind,
           const void* minValue,
           const void* maxValue,
           const char* newName,
           const char* newUnit);

  // Byte size of one value of `kind`; 0 for an unknown kind.
  static int32_t KindSize(int32_t kind);

  int32_t kind = kParamKindInt32;
  char name[kEffectTextSize];
  char unit[kEffectTextSize];
  int32_t valueSize = 0;
  void* min = nullptr;
  void* max = nullptr;
  void* current = nullptr;
  bool owned = false;

 private:
  void ReleaseValues();

  // The block min, max and current point into while `owned` is set.
  std::unique_ptr<uint8_t[]> values_;
};
