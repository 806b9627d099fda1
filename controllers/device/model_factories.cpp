/*
 * Turns a connected HID device into a device object of a known controller model. Enumeration opens
 * a generic probe on a HID path, closes it, and passes it down one ordered table of match rules;
 * the first rule that holds decides the model. The rules read what the probe still holds after
 * closing (ids, strings, usage, model reply), so a probe must have been opened before it is
 * searched with. Some rules also ask the HID layer whether a certain USB hub is plugged in. The
 * lookup by key walks the same table without a probe.
 */
#include "controllers/device/model_factories.h"

#include <cstring>

#include "controllers/models/controller_default_maps.h"
#include "platform/hid/hid_device.h"

namespace {

constexpr uint16_t kVecVendor = 0x05F3;
constexpr uint16_t kOlympusVendor = 0x07B4;
constexpr uint16_t kVDictateMkIVendor = 0x04B4;
constexpr uint16_t kVDictateMkIProduct = 0x5555;
constexpr uint16_t kVDictateMkIIVendor = 0x074D;
constexpr uint16_t kVDictateMkIIProduct = 0x3556;
// The USB hub inside the vDictate Mk I, which tells it from the vP-1 of the same ids.
constexpr uint16_t kMkIHubVendor = 0x058F;
constexpr uint16_t kMkIHubProduct = 0x9254;
// The model number ends in byte 8, so a reply needs at least nine bytes before it may be read.
constexpr size_t kModelReplyMinBytes = 9;
constexpr char kPedivoProductString[] = "Pedivo USB Footpedal";

bool Is(const LInpDevDevice& probe, uint16_t vendor, uint16_t product) {
  return probe.VendorId() == vendor && probe.ProductId() == product;
}

// Asks by ids alone, not by the probe's own connection, so a hub of these ids anywhere in the
// system changes the answer for the vDictate and vP-1 rules.
bool MkIHubPresent() {
  return hid::Installed().IsUsbDevicePresent(kMkIHubVendor, kMkIHubProduct);
}

bool IsSpeechMike(const LInpDevDevice& probe) {
  return probe.VendorId() == kPhilipsVendor && probe.UsagePage() == kSpeechMikeUsagePage &&
         (probe.ProductId() == 0x0C1C || probe.ProductId() == 0x149A);
}

// The model number of a SpeechMike's reply (bytes 7 and 8), or 0.
int SpeechMikeModelNumber(const LInpDevDevice& probe) {
  const std::vector<uint8_t> reply = probe.ModelReply();
  // A short or different reply gives 0, which equals no numbered model, so such a SpeechMike falls
  // through to the generic rule.
  if (reply.size() < kModelReplyMinBytes || reply[0] != kSpeechMikeModelByte)
    return 0;
  // High byte first: 0x0C and 0x8A give 12 * 256 + 138 = 3210.
  return (reply[7] << 8) | reply[8];
}

// The number is a template argument so that each model gets a plain function that fits the
// `matches` pointer, which has no room for extra data.
template <int kNumber>
bool MatchesSpeechMikeModel(const LInpDevDevice& probe) {
  return IsSpeechMike(probe) && SpeechMikeModelNumber(probe) == kNumber;
}

bool MatchesPedivo(const LInpDevDevice& probe) {
  // Product 0x00FF is shared with the VEC Infinity, so there the whole product string must be
  // equal; 0x00F6 is enough by itself.
  return probe.VendorId() == kVecVendor &&
         ((probe.ProductId() == 0x00FF &&
           std::strcmp(probe.ProductString(), kPedivoProductString) == 0) ||
          probe.ProductId() == 0x00F6);
}

// Order matters where rules overlap: Pedivo must precede VEC Infinity, which takes any string
// under the same ids, and the numbered SpeechMikes must precede the generic one, which ignores the
// reply.
const std::vector<ControllerModelFactory> kFactories = {
    {ControllerModel::kPedivo, MatchesPedivo},
    {ControllerModel::kOlympusDr1000,
     [](const LInpDevDevice& p) { return Is(p, kOlympusVendor, 0x0216); }},
    {ControllerModel::kOlympusRs27,
     [](const LInpDevDevice& p) { return Is(p, kOlympusVendor, 0x0218); }},
    {ControllerModel::kPhilips2320,
     [](const LInpDevDevice& p) { return Is(p, kPhilipsVendor, 0x1844); }},
    {ControllerModel::kSpeechMikePro3200, MatchesSpeechMikeModel<3200>},
    {ControllerModel::kSpeechMikeClassic3210, MatchesSpeechMikeModel<3210>},
    {ControllerModel::kSpeechMikeClassic5260, MatchesSpeechMikeModel<5260>},
    {ControllerModel::kSpeechMikeClassic5262, MatchesSpeechMikeModel<5262>},
    {ControllerModel::kSpeechMikeClassicPlus5272, MatchesSpeechMikeModel<5272>},
    {ControllerModel::kSpeechMikePro5274, MatchesSpeechMikeModel<5274>},
    {ControllerModel::kSpeechMikeProPlus5276, MatchesSpeechMikeModel<5276>},
    {ControllerModel::kSpeechMikeGenericUsb, IsSpeechMike},
    {ControllerModel::kVDictateMkIDummy,
     [](const LInpDevDevice& p) {
       return Is(p, kVDictateMkIIVendor, kVDictateMkIIProduct) && MkIHubPresent();
     }},
    {ControllerModel::kVDictateMkI,
     [](const LInpDevDevice& p) {
       return Is(p, kVDictateMkIVendor, kVDictateMkIProduct) && MkIHubPresent();
     }},
    {ControllerModel::kVDictateMkII,
     [](const LInpDevDevice& p) {
       return Is(p, kVDictateMkIIVendor, kVDictateMkIIProduct) && !MkIHubPresent();
     }},
    {ControllerModel::kVecInfinity,
     [](const LInpDevDevice& p) { return Is(p, kVecVendor, 0x00FF); }},
    {ControllerModel::kVecVis200,
     [](const LInpDevDevice& p) { return Is(p, kVecVendor, 0x00FD) && p.Version() == 0x1010; }},
    {ControllerModel::kVPedalVp1,
     [](const LInpDevDevice& p) {
       return Is(p, kVDictateMkIVendor, kVDictateMkIProduct) && !MkIHubPresent();
     }},
    {ControllerModel::kVPedalVp4MkII,
     [](const LInpDevDevice& p) { return Is(p, 0x0451, 0x16B4) && p.Usage() == 5; }},
};

}  // namespace

bool ControllerModelFactory::Matches(const LInpDevDevice& probe) const {
  // The interface is tested first, so the rule of a model that isn't USB is not even called.
  return probe.Record().interface == ControllerModelRecord::kInterfaceUsb && matches(probe);
}

const std::vector<ControllerModelFactory>& ControllerModelFactories() {
  return kFactories;
}

std::unique_ptr<LInpDevDevice> FindModelFactoryAndCreate(const LInpDevDevice& probe,
                                                         bool allowExplicit) {
  for (const ControllerModelFactory& factory : kFactories) {
    if (!factory.Matches(probe))
      continue;
    // The search ends here instead of going on, so a later and looser rule can't claim a device
    // that belongs to an explicit-only model.
    if (!allowExplicit && factory.Record().explicitOnly)
      return nullptr;
    std::unique_ptr<LInpDevDevice> device = factory.Create();
    if (!device->CopyFrom(probe))
      return nullptr;
    return device;
  }
  return nullptr;
}

std::unique_ptr<LInpDevDevice> FindModelByKey(const char* key) {
  if (key && key[0]) {
    for (const ControllerModelFactory& factory : kFactories) {
      if (std::strcmp(factory.Record().key, key) == 0)
        return factory.Create();
    }
  }
  return MakeDeviceHolder();
}

bool ApplyDefaultMap(LInpDevDevice* device) {
  const uint64_t count = device->ButtonCount();
  // One entry per button replaces the whole old map, even when the model has no defaults.
  std::vector<LLongString> map(count);
  const char* const* actions = FindControllerDefaultMap(device->Record().key);
  if (actions) {
    // The action list ends with a null pointer and may be shorter than the button count; the
    // remaining buttons keep empty entries.
    for (uint64_t i = 0; i < count && actions[i]; ++i)
      map[i].AssignCString(actions[i]);
  }
  device->commandMap = std::move(map);
  return actions != nullptr;
}

std::vector<std::unique_ptr<LInpDevDevice>> EnumerateHidDevices(int* refused) {
  std::vector<std::unique_ptr<LInpDevDevice>> devices;
  if (refused)
    *refused = 0;
  for (const hid::DeviceInfo& info : hid::Installed().Enumerate()) {
    if (info.usage == 1)
      continue;  // pointers
    std::unique_ptr<LInpDevDevice> probe = MakeGenericProbe(info.path.c_str());
    if (!probe->Open(true, true)) {
      // Only failed opens count as refused; skipped pointers and unrecognised devices do not.
      if (refused)
        ++*refused;
      continue;
    }
    probe->Close();
    if (std::unique_ptr<LInpDevDevice> device = FindModelFactoryAndCreate(*probe, false))
      devices.push_back(std::move(device));
  }
  return devices;
}
