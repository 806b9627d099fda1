// The controller classes: one per model family, each adding its button names, its report decoder
// and, for the SpeechMike microphones and the VIS-200, its indicator reports.

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "controllers/device/inp_dev_device.h"
#include "controllers/device/report_decoders.h"
#include "core/text/short_string.h"

namespace {

// The most-derived class stops the reader thread before its decoder goes.
template <class T>
class Concrete final : public T {
 public:
  using T::T;
  // The object still has its full type here, so a DecodeReport call in progress on the reader
  // thread can finish on T's members. The base destructor stops the thread too, but by then T's
  // own part is already gone.
  ~Concrete() override { this->StopAndWait(); }
};

const ControllerModelRecord& RecordOf(ControllerModel model) {
  return ControllerModelRecordOf(model);
}

// Nothing configured: no HID channel; opening, reading and closing say so.
class DeviceHolder : public LInpDevDevice {
 public:
  DeviceHolder() : LInpDevDevice(RecordOf(ControllerModel::kNone)) {
    SetStatusQuietly(kInpDevNotConfigured);
  }
  bool Open(bool, bool) override {
    SetStatusQuietly(kInpDevNotConfigured);
    return false;
  }
  // The base Close sets the code to not open, so the not configured code has to be set after it.
  void Close() override {
    LInpDevDevice::Close();
    SetStatusQuietly(kInpDevNotConfigured);
  }
  void ReadReports() override { SetStatusQuietly(kInpDevNotConfigured); }

 protected:
  bool GrabsInput() const override { return false; }
};

// A device that is opened only to be asked what it is: it never takes the keyboard twins.
class ProbeDevice : public LInpDevDevice {
 public:
  using LInpDevDevice::LInpDevDevice;

 protected:
  bool GrabsInput() const override { return false; }
};

using MaskDecoder = uint64_t (*)(const uint8_t*);

// Bit i of the byte is button i: 0x06 means buttons 1 and 2, the middle and right pedals. Bits
// past the button count are passed on unmasked.
uint64_t DecodeByte0(const uint8_t* report) {
  return report[0];
}

uint64_t DecodeByte1(const uint8_t* report) {
  return report[1];
}

// In each of these tables the position is the button's bit number in the decoded mask, so
// reordering a table renames buttons without changing what is decoded.
const char* const kPedalNames[] = {"Left pedal", "Middle pedal", "Right pedal"};
const char* const kDr1000Names[] = {"New",    "Play",         "A",      "Rewind",
                                    "Record", "Fast forward", "Trigger"};
const char* const kRs27Names[] = {"Rewind", "Play", "Fast forward"};
const char* const kVDictateNames[] = {"Record", "Play", "Rewind", "Fast forward"};
// Vis200Device relies on this order: the switch positions must stay at 3 to 6, and the count of
// seven is where the programmable buttons begin.
const char* const kVis200Names[] = {"EOL / Priority", "Insert / Overwrite", "Fast forward",
                                    "Switch: Record", "Switch: Stop",       "Switch: Listen",
                                    "Switch: Rewind"};

// A model whose report decodes by one function and whose buttons have fixed names (none: the
// default names).
class MaskDevice : public LInpDevDevice {
 public:
  MaskDevice(ControllerModel model,
             MaskDecoder decoder,
             const char* const* names = nullptr,
             size_t nameCount = 0)
      : LInpDevDevice(RecordOf(model)), decoder_(decoder), names_(names), nameCount_(nameCount) {}

  // The decoder's result replaces the whole mask, so a released button drops out by itself. The
  // length can be ignored because the buffer holds zeros past the report.
  void DecodeReport(const uint8_t* report, size_t, LInpDevStatus* status) override {
    status->mask = decoder_(report);
  }
  // The table covers only the first nameCount_ buttons; the rest, or all of them when no table was
  // given, fall back to the numbered name. The caller's buffer must hold 260 bytes.
  void ButtonName(uint64_t index, char* out) const override {
    if (index < nameCount_)
      CopyBounded(out, names_[index], 260);
    else
      LInpDevDevice::ButtonName(index, out);
  }

 private:
  MaskDecoder decoder_;
  // Not copied: the table must outlive the device, as the constant arrays above do.
  const char* const* names_;
  size_t nameCount_;
};

// The VIS-200: a slide switch on buttons 3-6, programmable buttons from 7 on, and indicators.
class Vis200Device : public MaskDevice {
 public:
  Vis200Device()
      : MaskDevice(ControllerModel::kVecVis200,
                   DecodeVis200Report,
                   kVis200Names,
                   std::size(kVis200Names)) {}
  void ButtonName(uint64_t index, char* out) const override {
    // Index 7 is shown as programmable button 1 and index 8 as 2, hence the 6. An index at or past
    // the button count takes the base class's numbered name.
    if (index >= std::size(kVis200Names) && index < ButtonCount())
      std::snprintf(out, 260, "Programmable button %lu", static_cast<unsigned long>(index - 6));
    else
      MaskDevice::ButtonName(index, out);
  }
  bool IsSlidePosition(uint64_t index) const override { return index >= 3 && index <= 6; }
  bool SetIndicator(int state) override {
    // States 1 to 3 index this table from zero, so state 2 sends 0x11. State 0 is refused here,
    // although the SpeechMike class accepts it.
    static constexpr uint8_t kLights[] = {0x22, 0x11, 0x00};
    if (state < 1 || state > 3)
      return false;
    const uint8_t report[8] = {0x02, 0x29, kLights[state - 1], 0, 0, 0, 0, 0};
    return WriteReport(report, sizeof report);
  }
};

// The SpeechMike microphones: reports start 0x80 (buttons) or 0x87 (the model reply).
class SpeechMikeDevice : public LInpDevDevice {
 public:
  SpeechMikeDevice(ControllerModel model, SpeechMikeKind kind)
      : LInpDevDevice(RecordOf(model)),
        layout_(SpeechMikeLayoutOf(kind)),
        air_(kind == SpeechMikeKind::kAir) {}

  // A model reply or an ignored report leaves the status's mask as the caller passed it in, so
  // neither looks like a release of every button. Only a button report replaces the mask.
  void DecodeReport(const uint8_t* report, size_t length, LInpDevStatus* status) override {
    uint64_t mask = 0;
    switch (DecodeSpeechMikeReport(report, Table(), layout_, ButtonCount(), &mask)) {
      case SpeechMikeReport::kModelReply:
        SetModelReply(report, length);
        break;
      case SpeechMikeReport::kButtons:
        status->mask = mask;
        break;
      case SpeechMikeReport::kIgnored:
        break;
    }
  }
  void ButtonName(uint64_t index, char* out) const override {
    out[0] = 0;
    if (index >= ButtonCount() || index >= kSpeechMikeEntryCount)
      return;
    // Two steps lead to a name: the button index picks an entry number from the layout, and that
    // number picks the table row. An entry number out of range, such as a negative one, leaves the
    // name empty.
    const int entry = layout_.entries[index];
    if (entry < 0 || entry >= static_cast<int>(kSpeechMikeEntryCount))
      return;
    const char* name = Table()[entry].name;
    if (IsSlideEntry(entry))
      std::snprintf(out, 260, "Switch: %s", name);
    else
      CopyBounded(out, name, 260);
  }
  // Takes a table entry number, not a button index. The range test comes first, so a negative
  // number never reaches the shift.
  bool IsSlideEntry(int entry) const {
    return entry >= 0 && entry < static_cast<int>(kSpeechMikeEntryCount) &&
           (layout_.switchEntries >> entry) & 1;
  }
  bool SetIndicator(int state) override {
    if (state < 0 || state > 3)
      return false;
    uint8_t report[64] = {};
    // State 0 goes out with first byte 0x87 and no light; state 3 also has no light but starts
    // with 0x02.
    report[0] = state == 0 ? 0x87 : 0x02;
    // The light byte: 0x04 on, 0x0C blinking, 0 off.
    const uint8_t light = state == 1 ? 0x04 : state == 2 ? 0x0C : 0x00;
    // The 64-byte report carries the light at byte 1, the 9-byte one at byte 6.
    report[air_ ? 1 : 6] = light;
    return WriteReport(report, air_ ? 64 : 9);
  }

 private:
  const SpeechMikeButton* Table() const { return air_ ? SpeechMikeTable64() : SpeechMikeTable9(); }

  const SpeechMikeLayout& layout_;
  bool air_;
};

SpeechMikeKind KindOf(ControllerModel model) {
  switch (model) {
    case ControllerModel::kSpeechMikePro3200:
      return SpeechMikeKind::kPro3200;
    case ControllerModel::kSpeechMikeClassic3210:
      return SpeechMikeKind::kClassic3210;
    case ControllerModel::kSpeechMikeClassic5260:
      return SpeechMikeKind::kClassic5260;
    case ControllerModel::kSpeechMikeClassic5262:
      return SpeechMikeKind::kClassic5262;
    case ControllerModel::kSpeechMikeClassicPlus5272:
      return SpeechMikeKind::kClassicPlus5272;
    case ControllerModel::kSpeechMikePro5274:
      return SpeechMikeKind::kPro5274;
    case ControllerModel::kSpeechMikeProPlus5276:
      return SpeechMikeKind::kProPlus5276;
    case ControllerModel::kSpeechMikeAir3000:
    case ControllerModel::kSpeechMikeAir3010:
    case ControllerModel::kSpeechMikeAir3020:
    case ControllerModel::kSpeechMikeAirGeneric:
      return SpeechMikeKind::kAir;
    default:
      return SpeechMikeKind::kGeneric;
  }
}

// Every factory here builds through this, so each device gets the destructor that stops its reader
// in time.
template <class T, class... Args>
std::unique_ptr<LInpDevDevice> Make(Args&&... args) {
  return std::make_unique<Concrete<T>>(std::forward<Args>(args)...);
}

}  // namespace

std::unique_ptr<LInpDevDevice> MakeDeviceHolder() {
  return Make<DeviceHolder>();
}

std::unique_ptr<LInpDevDevice> MakeGenericProbe(const char* path) {
  std::unique_ptr<LInpDevDevice> probe = Make<ProbeDevice>(RecordOf(ControllerModel::kGenericUsb));
  probe->SetPath(path);
  return probe;
}

std::unique_ptr<LInpDevDevice> MakeSpeechMikeProbe(SpeechMikeKind kind, const char* path) {
  std::unique_ptr<LInpDevDevice> probe =
      kind == SpeechMikeKind::kAir
          ? Make<SpeechMikeDevice>(ControllerModel::kSpeechMikeAirGeneric, kind)
          : Make<SpeechMikeDevice>(ControllerModel::kSpeechMikeGenericUsb, kind);
  probe->SetPath(path);
  return probe;
}

std::unique_ptr<LInpDevDevice> MakeModelDevice(ControllerModel model) {
  switch (model) {
    case ControllerModel::kNone:
    case ControllerModel::kCount:
      return MakeDeviceHolder();
    case ControllerModel::kGenericUsb:
    case ControllerModel::kVDictateMkIDummy:
      // These two have no decoder of their own: DecodeReport stays the empty base version, so a
      // report never changes their mask.
      return Make<ProbeDevice>(RecordOf(model));
    case ControllerModel::kOlympusDr1000:
      return Make<MaskDevice>(model, DecodeDr1000Report, kDr1000Names, std::size(kDr1000Names));
    case ControllerModel::kOlympusRs27:
      return Make<MaskDevice>(model, DecodeRs27Report, kRs27Names, std::size(kRs27Names));
    case ControllerModel::kPhilips2320:
      return Make<MaskDevice>(model, DecodeFootControl2320Report, kPedalNames,
                              std::size(kPedalNames));
    case ControllerModel::kVDictateMkI:
      return Make<MaskDevice>(model, DecodeVDictateMkIReport, kVDictateNames,
                              std::size(kVDictateNames));
    case ControllerModel::kVDictateMkII:
      return Make<MaskDevice>(model, DecodeVDictateMkIIReport, kVDictateNames,
                              std::size(kVDictateNames));
    case ControllerModel::kVecInfinity:
    case ControllerModel::kPedivo:
      return Make<MaskDevice>(model, DecodeByte0, kPedalNames, std::size(kPedalNames));
    case ControllerModel::kVecVis200:
      return Make<Vis200Device>();
    case ControllerModel::kVPedalVp1:
      return Make<MaskDevice>(model, DecodeVp1Report, kPedalNames, std::size(kPedalNames));
    case ControllerModel::kVPedalVp4MkII:
      return Make<MaskDevice>(model, DecodeByte1, kPedalNames, std::size(kPedalNames));
    // Any model without a case above is built as a SpeechMike, and KindOf gives an unknown one the
    // generic kind; a new model family needs its own case.
    default:
      return Make<SpeechMikeDevice>(model, KindOf(model));
  }
}
