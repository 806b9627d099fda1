/*
 * Finds disc drives by their position in the hardware list and builds their names and volume
 * folders. The list is fetched anew on each lookup, so an index stays meaningful only while the
 * list keeps its order.
 */
#include "audio/cd/cd_drives.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/text/short_string.h"

namespace {

constexpr int kNoDrive = 255;
constexpr size_t kProductBefore = 252;

}  // namespace

std::shared_ptr<disc::DiscDrive> GetDrive(int index) {
  // Negative values must go before the cast below, which would turn them into huge indexes.
  if (index < 0 || index >= kNoDrive)
    return nullptr;
  std::vector<std::shared_ptr<disc::DiscDrive> > drives = disc::CurrentDiscHardware().Drives();
  if (static_cast<size_t>(index) >= drives.size())
    return nullptr;
  return drives[static_cast<size_t>(index)];
}

void GetDriveName(disc::DiscDrive& device, char* text) {
  LShortString name;
  name.Copy(device.VendorName().c_str());
  name.Append(" ");
  if (name.Length() < kProductBefore)
    name.Append(device.ProductName().c_str());
  CopyBounded(text, name.c_str(), LShortString::kSize);
}

void GetDriveVolumePath(int index, char* path) {
  // Emptied first, so that the early return leaves an empty path.
  path[0] = 0;
  std::shared_ptr<disc::DiscDrive> drive = GetDrive(index);
  if (!drive || drive->MediumBsdName().empty())
    return;
  // A folder whose path does not fit is no use cut short: it counts as none.
  if (CopyBounded(path, drive->VolumePath().c_str(), LShortString::kSize) >= LShortString::kSize)
    path[0] = 0;
}
