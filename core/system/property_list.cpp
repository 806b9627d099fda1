/*
 * Reads an XML property list and answers typed questions about it. ReadPropertyListFile must
 * succeed first; it loads the tree and points object_ at the single object inside "plist". Lookups
 * then walk sibling lists through NextElement, which skips text and other non-element nodes, and
 * the typed getters check the element's name before converting. Returned nodes belong to the
 * holder's tree and live no longer than it.
 */
#include "core/system/property_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/xml/xml_document.h"

namespace {

bool IsElement(const XmlNode* node) {
  // Text nodes have no name, and names starting with "!" or "?" mark comments, declarations and
  // instructions.
  return node && node->name && node->name[0] && node->name[0] != '!' && node->name[0] != '?';
}

bool HasName(const XmlNode* node, const char* name) {
  return IsElement(node) && strcmp(node->name, name) == 0;
}

// The next element at or after `node` in its sibling list.
const XmlNode* NextElement(const XmlNode* node) {
  while (node && !IsElement(node))
    node = node->next;
  return node;
}

// The element's text: its first text child ("" when it has none).
const char* TextOf(const XmlNode* element) {
  for (const XmlNode* child = element->firstChild; child; child = child->next) {
    if (!child->name && child->text)
      return child->text;
  }
  return "";
}

}  // namespace

const XmlNode* PropertyList::DictValue(const XmlNode* dict, const char* key) {
  if (!HasName(dict, kDict) || !key)
    return nullptr;
  // Steps through key and value in pairs: `node` is moved onto the value, and the loop then goes
  // on to the next key. A value is therefore never compared as a key, a key without a value ends
  // the search, and the first of two equal keys wins.
  for (const XmlNode* node = NextElement(dict->firstChild); node; node = NextElement(node->next)) {
    const XmlNode* value = NextElement(node->next);
    if (!value)
      return nullptr;
    if (HasName(node, kKey) && strcmp(TextOf(node), key) == 0)
      return value;
    node = value;
  }
  return nullptr;
}

const XmlNode* PropertyList::Find(const char* key) const {
  return DictValue(object_, key);
}

int PropertyList::ArrayCount(const XmlNode* array) {
  if (!HasName(array, kArray))
    return 0;
  int count = 0;
  for (const XmlNode* e = NextElement(array->firstChild); e; e = NextElement(e->next))
    ++count;
  return count;
}

const XmlNode* PropertyList::ArrayElement(const XmlNode* array, int index) {
  if (!HasName(array, kArray) || index < 0)
    return nullptr;
  const XmlNode* element = NextElement(array->firstChild);
  for (int i = 0; element && i < index; ++i)
    element = NextElement(element->next);
  return element;
}

bool PropertyList::IntegerValue(const XmlNode* value, int64_t* out) {
  if (!HasName(value, kInteger))
    return false;
  const char* text = TextOf(value);
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
    ++text;
  // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long number = strtoll(text, &end, 10);
  if (end == text || errno == ERANGE)
    return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
    ++end;
  // Only blanks may follow the digits: " 12 " gives 12, while "12x" is refused and `out` stays
  // untouched.
  if (*end)
    return false;
  *out = number;
  return true;
}

bool PropertyList::BoolValue(const XmlNode* value, bool* out) {
  if (!HasName(value, kTrue) && !HasName(value, kFalse))
    return false;
  *out = HasName(value, kTrue);
  return true;
}

bool PropertyList::GetString(const char* key, LLongString* out) const {
  const XmlNode* value = Find(key);
  if (!HasName(value, kString))
    return false;
  out->AssignCString(TextOf(value));
  return true;
}

bool PropertyList::GetBool(const char* key, bool* out) const {
  return BoolValue(Find(key), out);
}

bool PropertyList::GetArrayString(const char* key, int index, LLongString* out) const {
  const XmlNode* element = ArrayElement(Find(key), index);
  if (!HasName(element, kString))
    return false;
  out->AssignCString(TextOf(element));
  return true;
}

bool ReadPropertyListFile(PropertyList* holder, const char* path) {
  char error[XmlDocument::kErrorSize] = {};
  // A holder that already has an object is refused, since loading again would change the tree that
  // object_ points into.
  if (!holder || holder->object_ || !path ||
      XmlDocument::LoadFile(&holder->root_, nullptr, path, error) != 0 || error[0]) {
    return false;
  }
  const XmlNode* plist = NextElement(holder->root_.firstChild);
  if (!HasName(plist, PropertyList::kPlist) || NextElement(plist->next))
    return false;
  const XmlNode* object = NextElement(plist->firstChild);
  if (!object || NextElement(object->next))
    return false;
  // Set last, so after a failed read Object() is still null and lookups find nothing.
  holder->object_ = object;
  return true;
}
