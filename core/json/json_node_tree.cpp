#include "core/json/json_node_tree.h"

#include <cstdlib>
#include <cstring>

namespace {

// A string output that has passed this capacity no longer grows.
constexpr uint64_t kPathOutputGrowLimit = 0x20000000;
constexpr size_t kNameSize = sizeof(JsonNode::name);

bool IsBlank(char c) {
  return c >= 1 && c <= 32;
}

void SkipBlanks(const char*& p) {
  while (IsBlank(*p))
    ++p;
}

// Moves the cursor to the end of the text, which ends every loop of the parse.
void StopAtEnd(JsonNodeReader* reader) {
  reader->cursor += strlen(reader->cursor);
}

// Moves just past the first `open` from the cursor and counts one more level; false (the parse
// then ends) at the end of the text or past the deepest level.
bool EnterContainer(JsonNodeReader* reader, char open) {
  const char* found = strchr(reader->cursor, open);
  if (!found || reader->depth >= JsonNodeTree::kMaxDepth) {
    StopAtEnd(reader);
    return false;
  }
  reader->cursor = found + 1;
  ++reader->depth;
  return true;
}

// From an opening quote to just past its closing quote; a '\' takes the byte after it along.
const char* SkipString(const char* p) {
  for (++p; *p && *p != '"'; ++p) {
    if (*p == '\\' && p[1])
      ++p;
  }
  return *p ? p + 1 : p;
}

// Skips one array element that is not an object: a string, a nested array (with whatever it
// holds) or a bare token. Always moves unless at the NUL.
const char* SkipElement(const char* p) {
  if (*p == '"')
    return SkipString(p);
  if (*p == '[') {
    uint64_t depth = 0;
    while (*p) {
      if (*p == '"') {
        p = SkipString(p);
        continue;
      }
      if (*p == '[' || *p == '{') {
        ++depth;
      } else if (*p == ']' || *p == '}') {
        if (--depth == 0)
          return p + 1;
      }
      ++p;
    }
    return p;
  }
  while (*p && *p != ',' && *p != ']' && *p != '}' && !IsBlank(*p))
    ++p;
  return p;
}

// The member of `object` named `name` (whole-text comparison) that satisfies `wanted`, or null.
template <typename Wanted>
const JsonNode* FindMember(const JsonNodeObject* object, const char* name, Wanted wanted) {
  for (const JsonNode* node = object->members; node; node = node->next) {
    if (strcmp(node->name, name) == 0 && wanted(node))
      return node;
  }
  return nullptr;
}

// Follows `path` from `object` to the member it names; null when any step is missing.
const JsonNode* FindPath(const JsonNodeObject* object, const char* path) {
  for (;;) {
    const size_t segmentLength = strcspn(path, "[/");
    char segment[kNameSize];
    const size_t kept = segmentLength < kNameSize - 1 ? segmentLength : kNameSize - 1;
    memcpy(segment, path, kept);
    segment[kept] = 0;
    const char* rest = path + segmentLength;

    if (rest[0] == '/' && rest[1]) {
      const JsonNode* member =
          FindMember(object, segment, [](const JsonNode* n) { return n->object != nullptr; });
      if (!member)
        return nullptr;
      object = member->object;
      path = rest + 1;
      continue;
    }
    if (rest[0] == '[') {
      char* end = nullptr;
      const long long index = strtoll(rest + 1, &end, 10);  // saturates; no overflow
      if (index < 0)
        return nullptr;
      const JsonNode* member =
          FindMember(object, segment, [](const JsonNode* n) { return n->array != nullptr; });
      if (!member)
        return nullptr;
      const JsonNodeObject* element = member->array->objects;
      for (long long i = 0; element && i < index; ++i)
        element = element->next;
      if (!element)
        return nullptr;
      const char* close = strchr(rest, ']');
      path = close ? close + 1 : rest + strlen(rest);
      if (*path == '/')
        ++path;
      object = element;
      continue;
    }
    return FindMember(object, path, [](const JsonNode*) { return true; });
  }
}

}  // namespace

JsonNode::~JsonNode() {
  delete array;
  delete object;
}

JsonNodeObject::~JsonNodeObject() {
  JsonNodeTree::Destroy(members);
  delete array;
}

JsonNodeArray::~JsonNodeArray() {
  JsonNodeTree::DestroyList(objects);
  JsonNodeTree::Destroy(values);
}

void JsonNodeTree::Destroy(JsonNode* first) {
  while (JsonNode* node = first) {
    first = node->next;
    delete node;
  }
}

void JsonNodeTree::DestroyList(JsonNodeObject* first) {
  while (JsonNodeObject* object = first) {
    first = object->next;
    delete object;
  }
}

void JsonNodeTree::ParseObject(JsonNodeReader* reader, JsonNodeObject* object) {
  if (!EnterContainer(reader, '{'))
    return;
  JsonNode** tail = &object->members;
  while (*tail)
    tail = &(*tail)->next;
  for (;;) {
    SkipBlanks(reader->cursor);
    const char c = *reader->cursor;
    if (c == '"') {
      JsonNode* node = new JsonNode;
      *tail = node;
      tail = &node->next;
      ParseMember(reader, node);
    } else if (c == ',') {
      ++reader->cursor;
    } else {
      if (c == '}')
        ++reader->cursor;
      break;
    }
  }
  --reader->depth;
}

void JsonNodeTree::ParseArray(JsonNodeReader* reader, JsonNodeArray* array) {
  if (!EnterContainer(reader, '['))
    return;
  JsonNodeObject** tail = &array->objects;
  while (*tail)
    tail = &(*tail)->next;
  for (;;) {
    SkipBlanks(reader->cursor);
    const char c = *reader->cursor;
    if (c == '{') {
      JsonNodeObject* object = new JsonNodeObject;
      *tail = object;
      tail = &object->next;
      ParseObject(reader, object);
    } else if (c == ',') {
      ++reader->cursor;
    } else if (c == ']') {
      ++reader->cursor;
      break;
    } else if (c == 0 || c == '}') {
      break;
    } else {
      reader->cursor = SkipElement(reader->cursor);
    }
  }
  --reader->depth;
}

void JsonNodeTree::ParseMember(JsonNodeReader* reader, JsonNode* node) {
  const char*& p = reader->cursor;
  const char* open = strchr(p, '"');
  if (!open) {
    StopAtEnd(reader);
    return;
  }
  const char* nameStart = open + 1;
  const char* close = strchr(nameStart, '"');
  if (!close) {
    StopAtEnd(reader);
    return;
  }
  p = close + 1;
  const size_t nameLength = size_t(close - nameStart);
  if (nameLength == 0)
    return;
  char name[kNameSize];
  const size_t kept = nameLength < kNameSize - 1 ? nameLength : kNameSize - 1;
  memcpy(name, nameStart, kept);
  name[kept] = 0;

  SkipBlanks(p);
  if (*p == ':')
    ++p;
  SkipBlanks(p);

  if (*p == '{') {
    node->object = new JsonNodeObject;
    ParseObject(reader, node->object);
  } else if (*p == '[') {
    const char* inner = p + 1;
    SkipBlanks(inner);
    if (*inner == '[') {
      // An array of arrays stays raw text: what lies between the outer brackets.
      uint64_t depth = 1;
      const char* end = p + 1;
      for (; *end; ++end) {
        if (*end == '[') {
          ++depth;
        } else if (*end == ']' && --depth == 0) {
          break;
        }
      }
      node->value.AppendBytes(inner, uint64_t(end - inner));
      p = *end ? end + 1 : end;
    } else {
      node->array = new JsonNodeArray;
      ParseArray(reader, node->array);
    }
  } else if (*p == '"') {
    const char* start = p + 1;
    const char* end = start;
    for (; *end && *end != '"'; ++end) {
      if (*end == '\\' && end[1])
        ++end;
    }
    node->value.AppendBytes(start, uint64_t(end - start));
    p = *end ? end + 1 : end;
  } else {
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ',' && *p != '}')
      ++p;
    if (p == start)
      return;
    node->value.AppendBytes(start, uint64_t(p - start));
  }
  memcpy(node->name, name, kept + 1);
}

bool ParseBracketPath(const JsonNodeObject* object, const char* path, LLongString* out) {
  const JsonNode* found = FindPath(object, path);
  if (!found)
    return false;
  const LLongString& value = found->value;
  const uint64_t needed = out->length + value.length + 1;
  if (needed >= out->capacity) {
    if (out->capacity > kPathOutputGrowLimit)
      return true;
    uint64_t capacity = out->capacity == 0 ? value.length + 1 : out->capacity * 4;
    while (capacity < needed)
      capacity *= 2;
    if (!out->Reserve(capacity))
      return true;  // refused by the allocation guard: the text stops growing, as at the limit
  }
  if (value.length)
    memcpy(out->data + out->length, value.data, value.length);
  out->length += value.length;
  out->Terminate();
  return true;
}

bool ParseBracketPathVariant(const JsonNodeObject* object, const char* path, BoundedText* out) {
  const JsonNode* found = FindPath(object, path);
  if (!found)
    return false;
  for (uint64_t i = 0; i < found->value.length; ++i)
    out->PushChar(found->value.data[i]);
  return true;
}
