/*
 * Builds a small installation under a temporary prefix, runs both entry points on it and checks
 * which components appear and with which modes. The executable path and the manifest entry have to
 * be in place before the install call. The mode checks work on what that call installed, so the
 * two halves of the test depend on their order.
 */
#include "app/shell/pending_components.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/components/component_manifest.h"
#include "core/components/components.h"
#include "core/components/zip_writer_for_testing.h"
#include "core/crypto/sha256.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace {

using tarvel::test::TempPath;
using tarvel::test::WriteFileText;

// The string is built up to the first null, so Sha256Hex has to end its text inside the buffer.
std::string Sha256Of(const std::string& bytes) {
  Sha256Context context;
  char hex[kSha256HexSize];
  Sha256Hex(&context, bytes.data(), uint32_t(bytes.size()), hex);
  return hex;
}

bool Installed(const char* name) {
  char path[kPathSize];
  return GetComponentPath(name, path);
}

// A failed stat gives 0, which matches none of the expected modes, so a missing path fails its
// check too. The mask drops the file type bits.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The components the program carries: an archive for one architecture, one for "arm64", a plain
// tool with its architecture letter, a folder, and an empty folder.
TEST(PendingComponentsTest, CarriedComponentsInstallUnderTheirNamesButNeverArm64) {
  const std::string prefix = TempPath("prefix");
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  const std::string carried = prefix + "/share/tarvel/resources/components";
  ASSERT_EQ(0, tarvel::test::RunTool({"mkdir", "-p", carried + "/kita/lib", carried + "/emptya"}));
  ZipWriterForTesting zip;
  zip.Add("testx64i", "component testx64", ZipWriterForTesting::kExecutable);
  const std::string bytes = zip.Bytes();
  WriteFileText(carried + "/testx64i.zip", bytes);
  WriteFileText(carried + "/arm64.zip", bytes);
  WriteFileText(carried + "/toola", "#!/bin/sh\n", 0700);
  WriteFileText(carried + "/kita/lib/data.bin", "data");
  const std::string digest = Sha256Of(bytes);
  // The entry borrows the digest's characters and is itself passed by address, so both are
  // declared before the restore object and outlive it.
  const ComponentManifestEntry entry{"testx64i.zip", "1.0", digest.c_str()};
  ScopedRestore manifest = ComponentManifest::SetEntriesForTesting(&entry, 1);

  InstallPendingComponents();
  EXPECT_TRUE(Installed("testx64"));
  EXPECT_TRUE(Installed("tool"));
  EXPECT_FALSE(Installed("arm64"));
  // "arm6" is what cutting the last character of any title would leave.
  EXPECT_FALSE(Installed("arm6"));
  EXPECT_FALSE(Installed("empty"));

  // Every user may use them now: folders and tools 0755, data 0644.
  char folder[kPathSize];
  ASSERT_TRUE(GetComponentsFolder(folder));
  const std::string root = folder;
  EXPECT_EQ("data", tarvel::test::ReadFileText(root + "/kit/lib/data.bin")) << "folder copied";
  // Both modes are narrowed first, so the 0644 and 0755 expected for these two paths can only come
  // from the call below, not from the install.
  chmod((root + "/kit/lib/data.bin").c_str(), 0600);
  chmod((root + "/kit").c_str(), 0700);
  OpenComponentsFolderPermissions();
  EXPECT_EQ(0755u, ModeOf(root));
  EXPECT_EQ(0755u, ModeOf(root + "/kit"));
  EXPECT_EQ(0755u, ModeOf(root + "/kit/lib"));
  EXPECT_EQ(0644u, ModeOf(root + "/kit/lib/data.bin"));
  EXPECT_EQ(0755u, ModeOf(root + "/tool"));
}

}  // namespace
