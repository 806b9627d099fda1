/*
 * Plays optical drives from memory, with answers and faults set by the test through public fields.
 * The hardware keeps the drives and lists the same objects each time, so a test can steer and
 * inspect a drive through the pointer AddDrive gave it. Execute answers only between OpenExclusive
 * and CloseExclusive, while ReadAudio needs just a medium.
 */
#include "platform/disc/disc_virtual.h"

#include <algorithm>
#include <cstring>

namespace disc {

namespace {

constexpr uint8_t kReadTocOpcode = 0x43;
constexpr uint8_t kAudioControl = 0x10;  // ADR 1, control 0
constexpr uint8_t kDataControl = 0x14;   // ADR 1, control 4: a data track
constexpr uint8_t kLeadOutTrack = 0xAA;

}  // namespace

ExclusiveOpen VirtualDiscDrive::OpenExclusive() {
  int left = busyOpens.load();
  // Takes one from the count without going below zero, even with several threads; a failed
  // exchange reloads `left`. It stays positive only if one was taken, so busyOpens = 2 gives two
  // busy answers and the third open goes on.
  while (left > 0 && !busyOpens.compare_exchange_weak(left, left - 1)) {
  }
  if (left > 0)
    return ExclusiveOpen::kBusy;
  // A drive without a medium still opens if it has a TOC answer, for instance after an eject,
  // which leaves tocAnswer alone.
  if (!hasMedium && tocAnswer.empty())
    return ExclusiveOpen::kFailed;
  opened = true;
  return ExclusiveOpen::kOpened;
}

bool VirtualDiscDrive::Execute(const uint8_t* command,
                               uint32_t commandLength,
                               uint8_t* data,
                               uint32_t dataSize,
                               uint32_t timeoutMs,
                               ScsiResult* result) {
  *result = ScsiResult{};
  if (!opened || commandLength < 1)
    return false;
  // Counted before the faults below, so commands answered with "not ready" are included.
  ++commands;
  {
    std::lock_guard<std::mutex> hold(mutex);
    commandTimeouts.push_back(timeoutMs);
  }
  result->taskComplete = true;
  int left = notReadyCommands.load();
  while (left > 0 && !notReadyCommands.compare_exchange_weak(left, left - 1)) {
  }
  if (left > 0) {
    result->status = kCheckCondition;
    result->senseKey = kSenseNotReady;
    result->additionalSenseCode = kAscBecomingReady;
    return true;
  }
  if (command[0] != kReadTocOpcode) {
    result->status = kCheckCondition;
    result->senseKey = 0x05;  // illegal request
    return true;
  }
  // A small buffer gets the beginning of the answer: 4 bytes receive just the header, and
  // transferred says 4.
  const uint32_t n = std::min<uint32_t>(dataSize, static_cast<uint32_t>(tocAnswer.size()));
  memcpy(data, tocAnswer.data(), n);
  result->status = kScsiGood;
  result->transferred = n;
  return true;
}

bool VirtualDiscDrive::ReadAudio(uint32_t first, uint32_t count, uint8_t* out) {
  // Worked out in 64 bits, as block 1826092 already starts beyond what 32 bits hold and would wrap
  // past the size check.
  const uint64_t from = uint64_t{first} * kAudioBlockBytes;
  const uint64_t bytes = uint64_t{count} * kAudioBlockBytes;
  if (!hasMedium || from + bytes > image.size())
    return false;
  memcpy(out, image.data() + from, bytes);
  return true;
}

bool VirtualDiscDrive::EjectMedia() {
  ++ejects;
  hasMedium = false;
  return true;
}

std::shared_ptr<VirtualDiscDrive> VirtualDiscHardware::AddDrive() {
  std::lock_guard<std::mutex> hold(mutex_);
  auto drive = std::make_shared<VirtualDiscDrive>();
  drive->bsdName = "sr" + std::to_string(drives_.size());
  drives_.push_back(drive);
  return drive;
}

std::vector<std::shared_ptr<DiscDrive> > VirtualDiscHardware::Drives() {
  std::lock_guard<std::mutex> hold(mutex_);
  return std::vector<std::shared_ptr<DiscDrive> >(drives_.begin(), drives_.end());
}

std::vector<uint8_t> MakeTocAnswer(const std::vector<uint32_t>& starts,
                                   const std::vector<bool>& dataTracks) {
  std::vector<uint8_t> answer(4);
  const uint32_t entries = static_cast<uint32_t>(starts.size());
  // Counts what follows the length field itself: two track-number bytes and 8 per entry. Three
  // starts give 26, in an answer of 28 bytes.
  const uint32_t length = 2 + 8 * entries;
  answer[0] = static_cast<uint8_t>(length >> 8);
  answer[1] = static_cast<uint8_t>(length);
  answer[2] = 1;
  // The last track number leaves out the lead-out: three starts make tracks 1 to 2.
  answer[3] = static_cast<uint8_t>(entries > 1 ? entries - 1 : 0);
  for (uint32_t i = 0; i < entries; ++i) {
    const bool leadOut = i + 1 == entries;
    // dataTracks may be shorter than starts; tracks beyond its end are audio, and the lead-out is
    // never marked as data.
    const bool isData = !leadOut && i < dataTracks.size() && dataTracks[i];
    const uint32_t start = starts[i];
    const uint8_t descriptor[8] = {0,
                                   isData ? kDataControl : kAudioControl,
                                   leadOut ? kLeadOutTrack : static_cast<uint8_t>(i + 1),
                                   0,
                                   static_cast<uint8_t>(start >> 24),
                                   static_cast<uint8_t>(start >> 16),
                                   static_cast<uint8_t>(start >> 8),
                                   static_cast<uint8_t>(start)};
    answer.insert(answer.end(), descriptor, descriptor + 8);
  }
  return answer;
}

}  // namespace disc
