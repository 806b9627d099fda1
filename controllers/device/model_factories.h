#pragma once

#include <memory>
#include <vector>

#include "controllers/device/inp_dev_device.h"
#include "controllers/models/controller_model_record.h"

// Recognising a connected HID device as a supported model, in a fixed search order where the
// first match wins. Static data; the searches open devices, so they run on the main thread.
struct ControllerModelFactory {
  ControllerModel model;
  // Whether the probe (opened, with its identity and model reply) is this model.
  bool (*matches)(const LInpDevDevice& probe);

  const ControllerModelRecord& Record() const { return ControllerModelRecordOf(model); }
  bool Matches(const LInpDevDevice& probe) const;
  std::unique_ptr<LInpDevDevice> Create() const { return MakeModelDevice(model); }
};

// The factories in search order.
const std::vector<ControllerModelFactory>& ControllerModelFactories();
// The first matching factory's new device, with the probe's identity; null when none matches,
// or when the match is an explicit-only model and `allowExplicit` is false.
std::unique_ptr<LInpDevDevice> FindModelFactoryAndCreate(const LInpDevDevice& probe,
                                                         bool allowExplicit);
// A new device of the model whose key this is; the "None" holder for an empty or unknown key.
std::unique_ptr<LInpDevDevice> FindModelByKey(const char* key);
// Gives the device its model's default command map; false (and a map of empty entries) when the
// model has none.
bool ApplyDefaultMap(LInpDevDevice* device);
// The supported devices now connected: each HID device but pointers is probed (a SpeechMike
// answers its model request) and recognised without explicit-only models. `refused`, when given,
// counts the HID devices that could not be opened (on Linux: the user has no access to the node).
std::vector<std::unique_ptr<LInpDevDevice>> EnumerateHidDevices(int* refused = nullptr);
