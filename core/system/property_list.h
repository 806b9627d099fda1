#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/xml/xml_node.h"

// A property list read from an XML property-list file: the document tree and the one object of
// its "plist" element (a "dict", "array", "string", ...). Read-only once read. Owned by whoever
// read it; one thread at a time.
class PropertyList {
 public:
  PropertyList() = default;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;

  // The object inside "plist"; null before a successful read.
  const XmlNode* Object() const { return object_; }

  // The value element of `key` when the object is a dictionary; null when there is none.
  const XmlNode* Find(const char* key) const;
  // The text of a "string" value; false when the key is missing or holds another kind.
  bool GetString(const char* key, LLongString* out) const;
  // A "true" or "false" value; false when the key is missing or holds another kind.
  bool GetBool(const char* key, bool* out) const;
  // The `index`-th element (from 0) of an "array" value, when it is a "string".
  bool GetArrayString(const char* key, int index, LLongString* out) const;

  // Walking nested objects (an array of dictionaries, ...). Each takes null and gives null, 0 or
  // false for it and for an object of another kind.
  // The value element of `key` in the "dict" `dict`.
  static const XmlNode* DictValue(const XmlNode* dict, const char* key);
  // Elements of the "array" `array`, and its `index`-th element (from 0).
  static int ArrayCount(const XmlNode* array);
  static const XmlNode* ArrayElement(const XmlNode* array, int index);
  // The number of an "integer" (decimal, optionally signed; false when it is not one that fits).
  static bool IntegerValue(const XmlNode* value, int64_t* out);
  // A "true" or "false".
  static bool BoolValue(const XmlNode* value, bool* out);

  // Element names of the format.
  static constexpr char kPlist[] = "plist";
  static constexpr char kDict[] = "dict";
  static constexpr char kKey[] = "key";
  static constexpr char kString[] = "string";
  static constexpr char kArray[] = "array";
  static constexpr char kTrue[] = "true";
  static constexpr char kFalse[] = "false";
  static constexpr char kInteger[] = "integer";

 private:
  friend bool ReadPropertyListFile(PropertyList* holder, const char* path);

  XmlNode root_;
  const XmlNode* object_ = nullptr;
};

// Reads the XML property list at `path` into the empty `holder`. True when the file parsed without
// error and its "plist" element holds exactly one object.
[[nodiscard]] bool ReadPropertyListFile(PropertyList* holder, const char* path);
