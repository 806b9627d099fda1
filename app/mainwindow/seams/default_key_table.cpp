#include "app/mainwindow/seams/default_key_table.h"

namespace {

const LKeyToCommandMap* g_defaultKeys = nullptr;
size_t g_defaultKeyCount = 0;

}  // namespace

void DefaultKeyTable::Install(const LKeyToCommandMap* table, size_t count) {
  g_defaultKeys = table;
  g_defaultKeyCount = table ? count : 0;
}

const LKeyToCommandMap* DefaultKeyTable::Get(size_t* count) {
  *count = g_defaultKeyCount;
  return g_defaultKeys;
}
