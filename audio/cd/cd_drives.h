#pragma once

#include <memory>

#include "platform/disc/disc_drive.h"

// Drive `index` of the system's list; null for 255 or an index beyond the list.
std::shared_ptr<disc::DiscDrive> GetDrive(int index);

// "vendor product" into `text` (260 bytes); the product is added only while the text is shorter
// than 252 characters.
void GetDriveName(disc::DiscDrive& device, char* text);

// The folder of the mounted volume of drive `index`'s medium into `path` (260 bytes); empty when
// there is no medium or no volume.
void GetDriveVolumePath(int index, char* path);
