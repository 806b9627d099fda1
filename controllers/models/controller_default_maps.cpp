/*
 * Looks up the default button actions for a device key by an exact, linear comparison. A key leads
 * to a row, the row to an array whose position is the button index, and the array ends in null
 * because no length is stored. Several rows point at the same array, so changing one array changes
 * each device that shares it. The result points into constant data that lasts for the whole run,
 * and the caller frees nothing.
 */
#include "controllers/models/controller_default_maps.h"

#include <cstring>

namespace {

const char* const kFfPlayRew[] = {"FF", "Play", "Rew", nullptr};
const char* const kPlayRewFf[] = {"Play", "Rew", "FF", nullptr};
// The empty strings hold places: Play is button 1, Rew button 3 and FF button 5. The seven entries
// agree with the button count of 7 in the model record with this key.
const char* const kDr1000[] = {"", "Play", "", "Rew", "", "FF", "", nullptr};
const char* const kRewPlayFf[] = {"Rew", "Play", "FF", nullptr};
const char* const kAir3000[] = {"", "", "Rew", "", "Play", "FF", "", "", "", nullptr};
// Stop, Play, Rew and FF sit at buttons 4 to 7, which agrees with the kClassic3210 and kAir
// layouts, whose entries 2, 1, 3 and 0 at those indexes carry the same functions.
const char* const kStopPlayRewFfAt4[] = {"",    "",   "", "", "Stop", "Play",
                                         "Rew", "FF", "", "", "",     nullptr};
const char* const kAir3020[] = {"", "", "", "FF", "Play", "Stop", "Rew", "", "", "", "", nullptr};
const char* const kClassic5260[] = {"FF", "Play", "Stop", "Rew", "", "", "", "", "", nullptr};
const char* const kClassic5262[] = {"", "Stop", "Play", "Rew", "", "", "", "", "", nullptr};
const char* const kClassicPlus5272[] = {"",   "Stop", "Play", "Rew", "", "", "",
                                        "FF", "",     "",     "",    "", "", nullptr};
const char* const kPro5274[] = {"", "", "", "Rew", "Play", "FF", "", nullptr};
const char* const kProPlus5276[] = {"", "", "", "Rew", "Play", "FF", "", "", "", "", "", nullptr};
const char* const kGenericSpeechMike[] = {"FF", "Play", "Stop", "Rew", "", "", "",
                                          "",   "",     "",     "",    "", "", nullptr};
const char* const kVDictate[] = {"", "Play", "Rew", "FF", nullptr};
const char* const kVis200[] = {"", "", "FF", "", "Stop", "Play", "Rew", "",
                               "", "", "",   "", "",     "",     "",    nullptr};

struct MapEntry {
  const char* key;
  const char* const* actions;
};

// Row order has no effect on the result, as the keys are all different.
const MapEntry kMaps[] = {
    {"PedivoUSBFootPedalFPPVUSB2", kFfPlayRew},
    {"VECInfinityINDB9", kFfPlayRew},
    {"VECInfinityINUSB", kFfPlayRew},
    {"Custom", kPlayRewFf},
    {"GenericGame", kPlayRewFf},
    {"GenericSerial", kPlayRewFf},
    {"OlympusDirectrecDR1000", kDr1000},
    {"OlympusFootSwitchRS27USB", kRewPlayFf},
    {"PhilipsFootControl2320", kFfPlayRew},
    {"PhilipsSpeechMikeAir3000", kAir3000},
    {"PhilipsSpeechMikeAir3010", kStopPlayRewFfAt4},
    {"PhilipsSpeechMikeAir3020", kAir3020},
    {"PhilipsSpeechMikeAirGeneric", kStopPlayRewFfAt4},
    {"PhilipsSpeechMikePro3200", kAir3000},
    {"PhilipsSpeechMikeClassic3210", kStopPlayRewFfAt4},
    {"PhilipsSpeechMikeClassic5260", kClassic5260},
    {"PhilipsSpeechMikeClassic5262", kClassic5262},
    {"PhilipsSpeechMikeClassicPlus5272", kClassicPlus5272},
    {"PhilipsSpeechMikePro5274", kPro5274},
    {"PhilipsSpeechMikeProPlus5276", kProPlus5276},
    {"PhilipsSpeechMikeGenericUSB", kGenericSpeechMike},
    {"VDictateMkI", kVDictate},
    {"VDictateMkII", kVDictate},
    {"VECVIS200", kVis200},
    {"VPedalVP1Serial", kRewPlayFf},
    {"VPedalVP1USB", kRewPlayFf},
    {"VPedalVP4MKIIUSB", kRewPlayFf},
};

}  // namespace

const char* const* FindControllerDefaultMap(const char* key) {
  // Comparing a null pointer with strcmp is undefined, so null is answered first, in the same way
  // as an unknown key.
  if (!key)
    return nullptr;
  for (const MapEntry& entry : kMaps) {
    if (std::strcmp(entry.key, key) == 0)
      return entry.actions;
  }
  return nullptr;
}
