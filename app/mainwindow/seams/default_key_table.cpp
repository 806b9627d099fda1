/*
 * Keeps one key table for each window in an array indexed by the enum value; the tables themselves
 * are not copied.
 */
#include "app/mainwindow/seams/default_key_table.h"

namespace {

struct InstalledTable {
  const LKeyToCommandMap* table = nullptr;
  size_t count = 0;
};
// One slot for each KeyTableWindow value; a further value needs a larger array.
InstalledTable g_tables[3];

InstalledTable& TableOf(KeyTableWindow window) {
  return g_tables[static_cast<int>(window)];
}

}  // namespace

void DefaultKeyTable::Install(KeyTableWindow window, const LKeyToCommandMap* table, size_t count) {
  // A null table forces the count to 0, whatever the caller passed.
  TableOf(window) = {table, table ? count : 0};
}

const LKeyToCommandMap* DefaultKeyTable::Get(KeyTableWindow window, size_t* count) {
  const InstalledTable& installed = TableOf(window);
  *count = installed.count;
  return installed.table;
}
