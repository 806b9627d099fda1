/*
 * Keeps one constant row of device data for each ControllerModel value and hands out a reference
 * to it, using the enum value itself as the array index. Nothing is searched, so the order of the
 * rows is the sole link between a model and its data. A compile-time check compares the number of
 * rows with the enum, and a run-time check guards the index.
 */
#include "controllers/models/controller_model_record.h"

#include <iterator>

#include "platform/check/check.h"

namespace {

// The USB kind is 0, so a row that left the field at zero would count as USB and as configured.
// That is why the "None" row has to spell out kInterfaceNone.
constexpr uint32_t kUsb = ControllerModelRecord::kInterfaceUsb;

// In the order of ControllerModel.
const ControllerModelRecord kRecords[] = {
    {"", "", "", "None", ControllerModelRecord::kInterfaceNone, 0, 0},
    {"GenericUSB", "", "", "", kUsb, 1, 0},
    {"OlympusDirectrecDR1000", "Olympus", "Directrec DR-1000", "Olympus Directrec DR-1000", kUsb, 0,
     7},
    {"OlympusFootSwitchRS27USB", "Olympus", "Foot Switch RS-27", "Olympus Foot Switch RS-27 (USB)",
     kUsb, 0, 3},
    {"PhilipsFootControl2320", "Philips", "Foot Control 2320", "Philips Foot Control 2320 (USB)",
     kUsb, 0, 3},
    {"PhilipsSpeechMikeAir3000", "Philips", "SpeechMike Air 3000", "Philips SpeechMike Air 3000",
     kUsb, 0, 9},
    {"PhilipsSpeechMikeAir3010", "Philips", "SpeechMike Air 3010", "Philips SpeechMike Air 3010",
     kUsb, 0, 11},
    {"PhilipsSpeechMikeAir3020", "Philips", "SpeechMike Air 3020", "Philips SpeechMike Air 3020",
     kUsb, 0, 11},
    {"PhilipsSpeechMikeAirGeneric", "Philips", "Generic SpeechMike Air",
     "Generic Philips SpeechMike Air", kUsb, 0, 11},
    {"PhilipsSpeechMikePro3200", "Philips", "SpeechMike Pro 3200",
     "Philips SpeechMike Pro 3200 (USB)", kUsb, 0, 9},
    {"PhilipsSpeechMikeClassic3210", "Philips", "SpeechMike Classic 3210",
     "Philips SpeechMike Classic 3210 (USB)", kUsb, 0, 11},
    {"PhilipsSpeechMikeClassic5260", "Philips", "SpeechMike Classic 5260",
     "Philips SpeechMike Classic 5260 (USB)", kUsb, 0, 9},
    {"PhilipsSpeechMikeClassic5262", "Philips", "SpeechMike Classic 5262",
     "Philips SpeechMike Classic 5262 (USB)", kUsb, 0, 9},
    {"PhilipsSpeechMikeClassicPlus5272", "Philips", "SpeechMike Classic Plus 5272",
     "Philips SpeechMike Classic Plus 5272 (USB)", kUsb, 0, 13},
    {"PhilipsSpeechMikePro5274", "Philips", "SpeechMike Pro 5274",
     "Philips SpeechMike Pro 5274 (USB)", kUsb, 0, 7},
    {"PhilipsSpeechMikeProPlus5276", "Philips", "SpeechMike Pro Plus 5276",
     "Philips SpeechMike Pro Plus 5276 (USB)", kUsb, 0, 11},
    {"PhilipsSpeechMikeGenericUSB", "Philips", "Generic SpeechMike (USB)",
     "Generic Philips SpeechMike (USB)", kUsb, 0, 13},
    {"VDictateMkIDummy", "", "", "", kUsb, 1, 0},
    {"VDictateMkI", "vDictate", "Mk I", "vDictate Mk I (USB)", kUsb, 0, 4},
    {"VDictateMkII", "vDictate", "Mk II", "vDictate Mk II (USB)", kUsb, 0, 4},
    {"VECInfinityINUSB", "VEC", "Infinity IN-USB-1 / IN-USB-2",
     "VEC Infinity IN-USB-1 / IN-USB-2 (USB)", kUsb, 0, 3},
    {"PedivoUSBFootPedalFPPVUSB2", "Pedivo", "USB Foot Pedal", "Pedivo USB Foot Pedal", kUsb, 0, 3},
    {"VECVIS200", "VEC", "VIS-200", "VEC VIS-200 (USB)", kUsb, 0, 15},
    {"VPedalVP1USB", "vPedal", "vP-1", "vPedal vP-1 (USB)", kUsb, 0, 3},
    {"VPedalVP4MKIIUSB", "vPedal", "vP-4 MKII", "vPedal vP-4 MKII (USB)", kUsb, 0, 3},
};
// kCount comes after the last model and so equals their number, 25. A row added without its enum
// value, or the reverse, stops the build; two rows in swapped places do not, so new ones must go
// in at the same position on both sides.
static_assert(std::size(kRecords) == static_cast<size_t>(ControllerModel::kCount));

}  // namespace

// Returns a reference because a record is large: its four text fields alone take 1040 bytes.
const ControllerModelRecord& ControllerModelRecordOf(ControllerModel model) {
  const size_t index = static_cast<size_t>(model);
  // The index is unsigned, so one upper bound is enough. It also turns away kCount, whose value 25
  // is one past the last row.
  TARVEL_CHECK(index < std::size(kRecords));
  return kRecords[index];
}
