#include "core/settings/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/settings/ini_file_record.h"
#include "core/settings/ini_section_snapshot.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/threads/lock_object.h"

namespace {

constexpr char kTrueText[] = "true";
constexpr int kDecimalBase = 10;

// The process-wide cache. Records live until the program ends, when the dirty ones are written.
class IniFileCache {
 public:
  ~IniFileCache() {
    LAutoLock hold(lock);
    for (IniFileRecord* record = records.head; record; record = record->next) {
      // Nothing could try again later: wait for the lock rather than drop the changes.
      if (record->dirty)
        (void)record->Rewrite(IniFileRecord::LockWait::kUntilHad);
    }
  }

  // The record of `path`, made (empty, never read) when there is none. Paths compare byte for
  // byte: on this system two names that differ in case are two files. Found through an index by
  // path: the cache keeps every record the program has read, thousands where a list of old
  // dictations is filled, and a search along the list made that fill quadratic.
  IniFileRecord* Find(const char* path, bool create) {
    const auto found = byPath.find(std::string_view(path));
    if (found != byPath.end())
      return found->second;
    if (!create)
      return nullptr;
    IniFileRecord* record = new IniFileRecord(path);
    records.PushFront(record);
    byPath.emplace(std::string_view(record->path), record);
    return record;
  }

  LLockObject lock;
  LList<IniFileRecord> records;
  // Keys view each record's own path, which lives as long as the record (the program).
  std::unordered_map<std::string_view, IniFileRecord*> byPath;
};

IniFileCache& Cache() {
  static IniFileCache cache;
  return cache;
}

// A copy of `text` (kValueSize bytes) with CR and LF turned into blanks.
void OneLine(const char* text, char* out) {
  CopyBounded(out, text, IniFile::kValueSize);
  for (char* c = out; *c; ++c) {
    if (*c == '\r' || *c == '\n')
      *c = ' ';
  }
}

// True when the path, the section and the key each fit whole (at most 259 bytes; a null one counts
// as empty). A longer one is refused, never cut: a cut path names another file, and two cut keys
// would be one.
bool FitsWhole(const char* path, const char* section, const char* key) {
  for (const char* text : {path, section, key}) {
    if (text && strnlen(text, IniFile::kValueSize) >= IniFile::kValueSize)
      return false;
  }
  return true;
}

// Key names compare without case: the snapshot keeps them in lower case.
std::string LowerCase(const char* text) {
  std::string lower(text);
  ToLowerInPlace(lower.data());
  return lower;
}

}  // namespace

void IniFile::GetString(const char* path,
                        const char* section,
                        const char* key,
                        const char* defaultValue,
                        char* out) {
  if (!FitsWhole(path, section, key)) {
    CopyBounded(out, defaultValue, kValueSize);
    return;
  }
  IniFileCache& cache = Cache();
  LAutoLock hold(cache.lock);
  IniFileRecord* record = cache.Find(path ? path : "", true);
  record->ReloadIfChanged();
  const char* value = record->FindValue(section ? section : "", key ? key : "");
  CopyBounded(out, value ? value : defaultValue, kValueSize);
}

void IniFile::WriteString(const char* path,
                          const char* section,
                          const char* key,
                          const char* value) {
  if (!FitsWhole(path, section, key))
    return;
  char sectionText[kValueSize];
  char keyText[kValueSize];
  char valueText[kValueSize];
  OneLine(section, sectionText);
  OneLine(key, keyText);
  OneLine(value, valueText);
  IniFileCache& cache = Cache();
  LAutoLock hold(cache.lock);
  IniFileRecord* record = cache.Find(path ? path : "", true);
  record->dirty = true;
  record->ReloadIfChanged();
  if (key) {
    record->Change(value ? IniChange::Kind::kSetKey : IniChange::Kind::kRemoveKey, sectionText,
                   keyText, valueText);
    (void)record->Rewrite();  // best effort: the caller has no error path
  } else if (record->FindSection(sectionText)) {
    record->Change(IniChange::Kind::kRemoveSection, sectionText, "", "");
  }
}

void IniFile::Flush(const char* path) {
  IniFileCache& cache = Cache();
  LAutoLock hold(cache.lock);
  IniFileRecord* record = cache.Find(path ? path : "", false);
  if (record && record->dirty)
    (void)record->Rewrite();  // best effort: the caller has no error path
}

int IniFile::GetInt(const char* path, const char* section, const char* key, int defaultValue) {
  char text[kValueSize];
  GetString(path, section, key, "", text);
  return text[0] ? static_cast<int>(strtol(text, nullptr, kDecimalBase)) : defaultValue;
}

int64_t IniFile::GetInt64(const char* path,
                          const char* section,
                          const char* key,
                          int64_t defaultValue) {
  char text[kValueSize];
  GetString(path, section, key, "", text);
  return text[0] ? StrToInt64(text) : defaultValue;
}

bool IniFile::GetBool(const char* path, const char* section, const char* key, bool defaultValue) {
  char text[kValueSize];
  GetString(path, section, key, defaultValue ? kTrueText : "", text);
  return text[0] == 't';
}

void IniFile::GetStringLong(const char* path,
                            const char* section,
                            const char* key,
                            const char* defaultValue,
                            LLongString& out) {
  char text[kValueSize];
  GetString(path, section, key, "", text);
  out.AssignCString(text[0] ? text : (defaultValue ? defaultValue : ""));
}

void IniFile::WriteInt(const char* path, const char* section, const char* key, int value) {
  LShortString text;
  text.Format("%d", value);
  WriteString(path, section, key, text);
}

void IniFile::WriteInt64(const char* path, const char* section, const char* key, int64_t value) {
  LShortString text;
  text.Format("%lld", static_cast<long long>(value));
  WriteString(path, section, key, text);
}

void IniFile::WriteStringLong(const char* path,
                              const char* section,
                              const char* key,
                              const LLongString& value) {
  char text[kValueSize];
  CopyBounded(text, value.c_str(), sizeof text);
  WriteString(path, section, key, text);
}

IniSectionSnapshot::IniSectionSnapshot(const char* path, const char* section) {
  if (!FitsWhole(path, section, nullptr))
    return;
  IniFileCache& cache = Cache();
  LAutoLock hold(cache.lock);
  IniFileRecord* record = cache.Find(path ? path : "", true);
  record->ReloadIfChanged();
  const IniSection* found = record->FindSection(section ? section : "");
  if (!found)
    return;
  // The first of two keys with one name is the one a lookup finds.
  for (const IniKey* key = found->keys.head; key; key = key->next)
    values_.emplace(LowerCase(key->key), key->value);
}

void IniSectionSnapshot::GetString(const char* key, const char* defaultValue, char* out) const {
  const auto found = values_.find(LowerCase(key ? key : ""));
  CopyBounded(out, found != values_.end() ? found->second.c_str() : defaultValue,
              IniFile::kValueSize);
}

int IniSectionSnapshot::GetInt(const char* key, int defaultValue) const {
  char text[IniFile::kValueSize];
  GetString(key, "", text);
  return text[0] ? static_cast<int>(strtol(text, nullptr, kDecimalBase)) : defaultValue;
}

std::vector<int> IniSectionSnapshot::KeyNumbers(const char* prefix, int first, int last) const {
  const std::string lowerPrefix = LowerCase(prefix);
  std::vector<int> numbers;
  for (const auto& [key, value] : values_) {
    if (key.compare(0, lowerPrefix.size(), lowerPrefix) != 0)
      continue;
    const char* digits = key.c_str() + lowerPrefix.size();
    if (!isdigit(static_cast<unsigned char>(*digits)))
      continue;
    const long number = strtol(digits, nullptr, kDecimalBase);
    if (number >= first && number <= last)
      numbers.push_back(static_cast<int>(number));
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}
