#include "core/system/property_list.h"

#include <cstring>

#include "core/xml/xml_document.h"

namespace {

bool IsElement(const XmlNode* node) {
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

const XmlNode* PropertyList::Find(const char* key) const {
  if (!HasName(object_, kDict) || !key)
    return nullptr;
  for (const XmlNode* node = NextElement(object_->firstChild); node;
       node = NextElement(node->next)) {
    const XmlNode* value = NextElement(node->next);
    if (!value)
      return nullptr;
    if (HasName(node, kKey) && strcmp(TextOf(node), key) == 0)
      return value;
    node = value;
  }
  return nullptr;
}

bool PropertyList::GetString(const char* key, LLongString* out) const {
  const XmlNode* value = Find(key);
  if (!HasName(value, kString))
    return false;
  out->AssignCString(TextOf(value));
  return true;
}

bool PropertyList::GetBool(const char* key, bool* out) const {
  const XmlNode* value = Find(key);
  if (HasName(value, kTrue) || HasName(value, kFalse)) {
    *out = HasName(value, kTrue);
    return true;
  }
  return false;
}

bool PropertyList::GetArrayString(const char* key, int index, LLongString* out) const {
  const XmlNode* value = Find(key);
  if (!HasName(value, kArray) || index < 0)
    return false;
  const XmlNode* element = NextElement(value->firstChild);
  for (int i = 0; element && i < index; ++i)
    element = NextElement(element->next);
  if (!HasName(element, kString))
    return false;
  out->AssignCString(TextOf(element));
  return true;
}

bool ReadPropertyListFile(PropertyList* holder, const char* path) {
  char error[XmlDocument::kErrorSize] = {};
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
  holder->object_ = object;
  return true;
}
