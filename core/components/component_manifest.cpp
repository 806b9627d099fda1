/*
 * Decides whether an archive may be unpacked by looking up its file name and SHA-256 digest in one
 * table. CheckArchiveFile hashes the file and hands the digest to IsArchiveAllowed, while
 * IsArchivePinned asks about the name alone and needs no file. Both lookups read the table through
 * one atomic pointer that a test can swap; with the shipped count of zero they return false for
 * every name.
 */
#include "core/components/component_manifest.h"

#include <strings.h>

#include <atomic>
#include <cstring>

#include "core/crypto/sha256.h"
#include "platform/testing/scoped_restore.h"

namespace {

// The shipped table: one row per published archive version. No archive has been published for
// this system yet, so none may be unpacked; rows are added here when archives are released.
constexpr ComponentManifestEntry kShippedEntries[] = {
    {nullptr, nullptr, nullptr},
};
// The lookups go by this count, not by the array's size: the row of nulls only keeps the array
// from being empty, and an added row stays unseen until the count covers it.
constexpr size_t kShippedCount = 0;

struct Table {
  const ComponentManifestEntry* entries;
  size_t count;
};

const Table kShipped{kShippedEntries, kShippedCount};
Table g_testing;
std::atomic<const Table*> g_table{&kShipped};

}  // namespace

bool ComponentManifest::IsArchiveAllowed(const char* archiveName, const char* sha256Hex) {
  if (!archiveName || !sha256Hex || strlen(sha256Hex) != kSha256HexSize - 1)
    return false;
  const Table* table = g_table.load(std::memory_order_acquire);
  for (size_t i = 0; i < table->count; ++i) {
    const ComponentManifestEntry& entry = table->entries[i];
    if (entry.archiveName && entry.sha256 && strcmp(entry.archiveName, archiveName) == 0 &&
        strcasecmp(entry.sha256, sha256Hex) == 0) {
      return true;
    }
  }
  return false;
}

bool ComponentManifest::IsArchivePinned(const char* archiveName) {
  if (!archiveName)
    return false;
  const Table* table = g_table.load(std::memory_order_acquire);
  for (size_t i = 0; i < table->count; ++i) {
    const ComponentManifestEntry& entry = table->entries[i];
    if (entry.archiveName && entry.sha256 && strcmp(entry.archiveName, archiveName) == 0)
      return true;
  }
  return false;
}

bool ComponentManifest::HashFile(const char* path, char* out) {
  return Sha256HexOfFile(path, out);
}

bool ComponentManifest::CheckArchiveFile(const char* archiveName, const char* path) {
  char digest[kSha256HexSize];
  return HashFile(path, digest) && IsArchiveAllowed(archiveName, digest);
}

ScopedRestore ComponentManifest::SetEntriesForTesting(const ComponentManifestEntry* entries,
                                                      size_t count) {
  // Filled before the release store, so a reader that loads the new pointer sees both fields.
  g_testing = Table{entries, count};
  g_table.store(&g_testing, std::memory_order_release);
  // Goes back to the shipped table, not to the one in force before the call, so replacements do
  // not nest.
  return ScopedRestore([] { g_table.store(&kShipped, std::memory_order_release); });
}
