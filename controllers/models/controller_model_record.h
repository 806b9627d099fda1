#pragma once

#include <cstddef>
#include <cstdint>

// One supported controller model: its persistent key (stored as the configured device and used to
// find its default command map), maker, model and display names, interface kind and button count.
// The table is static data, never changed; any thread.
struct ControllerModelRecord {
  static constexpr uint32_t kInterfaceUsb = 0;
  static constexpr uint32_t kInterfaceNone = 0xFFFFFFFF;

  char key[260];
  char company[260];
  char model[260];
  char name[260];
  uint32_t interface;
  uint8_t explicitOnly;
  uint64_t buttonCount;

  // A record with interface kInterfaceNone stands for "nothing configured".
  bool IsConfigured() const { return interface != kInterfaceNone; }
};

// Positions of the records in the table.
enum class ControllerModel : size_t {
  kNone,
  kGenericUsb,
  kOlympusDr1000,
  kOlympusRs27,
  kPhilips2320,
  kSpeechMikeAir3000,
  kSpeechMikeAir3010,
  kSpeechMikeAir3020,
  kSpeechMikeAirGeneric,
  kSpeechMikePro3200,
  kSpeechMikeClassic3210,
  kSpeechMikeClassic5260,
  kSpeechMikeClassic5262,
  kSpeechMikeClassicPlus5272,
  kSpeechMikePro5274,
  kSpeechMikeProPlus5276,
  kSpeechMikeGenericUsb,
  kVDictateMkIDummy,
  kVDictateMkI,
  kVDictateMkII,
  kVecInfinity,
  kPedivo,
  kVecVis200,
  kVPedalVp1,
  kVPedalVp4MkII,
  kCount,
};

// The record of a model.
const ControllerModelRecord& ControllerModelRecordOf(ControllerModel model);
