#pragma once

#include <cstdint>

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"

struct JsonNodeArray;
struct JsonNodeObject;

// One member of a JSON object as the node-tree parser keeps it: its name and either the raw text of
// a scalar (strings keep their escapes, numbers and literals stay text), an object or an array.
// A node owns what it points to except `next`, which its list owns.
struct JsonNode {
  JsonNode* next = nullptr;
  char name[260] = {};
  LLongString value;
  JsonNodeArray* array = nullptr;
  JsonNodeObject* object = nullptr;

  JsonNode() = default;
  JsonNode(const JsonNode&) = delete;
  JsonNode& operator=(const JsonNode&) = delete;
  ~JsonNode();
};

// An object: its members in text order. Owns its member list and its array holder.
struct JsonNodeObject {
  JsonNodeObject* next = nullptr;
  JsonNodeArray* array = nullptr;  // never set by the parser
  JsonNode* members = nullptr;

  JsonNodeObject() = default;
  JsonNodeObject(const JsonNodeObject&) = delete;
  JsonNodeObject& operator=(const JsonNodeObject&) = delete;
  ~JsonNodeObject();
};

// An array: its object elements in order. Elements of other kinds are skipped by the parser, so
// `values` stays empty; it is kept for callers that build arrays of nodes themselves.
struct JsonNodeArray {
  JsonNodeObject* objects = nullptr;
  JsonNode* values = nullptr;

  JsonNodeArray() = default;
  JsonNodeArray(const JsonNodeArray&) = delete;
  JsonNodeArray& operator=(const JsonNodeArray&) = delete;
  ~JsonNodeArray();
};

// Where the node-tree parser stands in the text (NUL-terminated) and how deep it is nested.
struct JsonNodeReader {
  const char* cursor = nullptr;
  int depth = 0;
};

// The small, lenient JSON reader of the sign-in and mail clients: it builds a tree of raw texts
// that callers query by slash-separated paths. It reports nothing: it stops at what it does not
// understand, and past kMaxDepth levels of nesting, and keeps the tree built so far. Works only
// on the caller's data; separate parses may run on separate threads.
class JsonNodeTree {
 public:
  static constexpr int kMaxDepth = 512;

  // Fills `object`'s member list from the first '{' at or after the reader's cursor. The caller
  // owns `object` (its destructor frees what the parse built).
  static void ParseObject(JsonNodeReader* reader, JsonNodeObject* object);
  // Fills `array`'s object list from the first '[' at or after the cursor.
  static void ParseArray(JsonNodeReader* reader, JsonNodeArray* array);
  // Fills `node` from a member text: a quoted name, ':' and a value.
  static void ParseMember(JsonNodeReader* reader, JsonNode* node);

  // Free a list of nodes and a list of objects from their first entry on.
  static void Destroy(JsonNode* first);
  static void DestroyList(JsonNodeObject* first);
};

// Finds the member at `path` below `object` ("a/b", "l[1]/x": an index selects one of an array's
// object elements, 0 first) and appends its raw value to `out`; true when found, and `out` is left
// untouched when not. The text is terminated. A string that would have to pass 0x20000000 bytes
// keeps its text and the call still answers true.
bool ParseBracketPath(const JsonNodeObject* object, const char* path, LLongString* out);
// The same into a bounded text: only what fits below its limit is copied; no NUL is written.
bool ParseBracketPathVariant(const JsonNodeObject* object, const char* path, BoundedText* out);
