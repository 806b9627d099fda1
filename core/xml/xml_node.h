#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/text/string_map.h"

class XmlParser;

// One node of an XML tree: the document root (no name, no text; its children are the top-level
// nodes, of which there may be several), an element (a name not beginning with "!" or "?"), a
// declaration (a name beginning with "?", such as "?xml"), a comment, CDATA section or document
// type (the names "!--", "![CDATA[" and "!DOCTYPE", whose raw content is one text child), or a text
// (a text and no name).
//
// A node owns everything it points to except its next sibling: the list it is in owns that (a
// parent's child list, freed with XmlNodeList::Destroy). Destroying a node frees its attributes,
// name, text and children. A root may be held by value. One thread at a time per tree.
struct XmlNode {
  XmlNode* next = nullptr;
  uint8_t preserveSpace = 0;  // keep blank text as it is; inherited by descendants
  StringMap attributes;       // name to value, sorted by name
  XmlNode* firstChild = nullptr;
  char* name = nullptr;  // null for text nodes and the root
  char* text = nullptr;  // null for everything but text nodes

  XmlNode() = default;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  ~XmlNode();

  // Replaces the name or the text with a copy of `value` (null frees it).
  void SetName(const char* value);
  void SetText(const char* value);
  // Links `child` (owned from now on) at the end of the child list.
  void AppendChild(XmlNode* child);

  // Parses the content of this node up to its end tag (up to the end of the text for the root),
  // appending children. Stops at the first syntax error inside this node, which the parser
  // records; the caller goes on with its own content.
  void ParseContent(XmlParser* parser);
  // Fills this new node from the rest of its start tag, whose name `tagName` was ended by
  // `endChar`, and, for an element that is not empty, from its content.
  void ParseTag(const char* tagName,
                int endChar,
                XmlParser* parser,
                uint8_t inheritedPreserveSpace);

  // Appends this node to `out` with `level` tabs of indentation (-1: no indentation and no line
  // breaks) and terminates `out`. False only for a text node that holds nothing but blanks, tabs,
  // CR and LF, which writes nothing.
  bool Write(LLongString* out, int level) const;

  // Makes this new node a deep copy of `source`: attributes, flag, name, text and children in
  // order; the next-sibling link stays empty.
  void CopyFrom(const XmlNode& source);

  // The first child whose name equals `wanted` (null names compare as empty), or null.
  XmlNode* FindChild(const char* wanted) const;
  // The same, starting `iterator` for XmlChildIterator::Next.
  XmlNode* FindFirstChild(struct XmlChildIterator* iterator, const char* wanted) const;
};

// Walks the children of one node that carry one name. Plain data on the caller's stack; the name
// is not owned and must outlive the walk.
struct XmlChildIterator {
  XmlNode* current = nullptr;
  const char* name = nullptr;

  // The first child of `node` named `wanted`, as XmlNode::FindFirstChild.
  XmlNode* Begin(const XmlNode& node, const char* wanted);
  // Moves to the next sibling with the name; false at the end, `current` then being null (and
  // further calls stay false).
  bool Next();
};

// A child list as the chain from its first node.
struct XmlNodeList {
  // Frees the nodes of the list from `*first` on and leaves the list empty.
  static void Destroy(XmlNode** first);
};
