/*
 * Holds the ownership, writing, copying and searching of XML nodes. Siblings form a singly linked
 * chain from the parent's firstChild, and writing, copying and freeing go down that structure by
 * recursion, so their stack use grows with the depth of the tree. Writing chooses a node's layout
 * from its name and children, and passes the indentation level down, with -1 switching off tabs
 * and line breaks for everything below.
 */
#include "core/xml/xml_node.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include <utility>

#include "core/xml/xml_text.h"

namespace {

const char* OrEmpty(const char* text) {
  return text ? text : "";
}

char* CopyText(const char* value) {
  return value ? strdup(value) : nullptr;
}

// True when `text` holds nothing but blanks, tabs, CR and LF.
bool IsWhiteSpaceOnly(const char* text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
      return false;
  }
  return true;
}

// Comments, CDATA sections and document types: written raw between their own delimiters.
const char* SpecialTerminator(const char* name) {
  if (strcmp(name, "!--") == 0)
    return "-->";
  if (strcasecmp(name, "![CDATA[") == 0)
    return "]]>";
  if (strcmp(name, "!DOCTYPE") == 0)
    return ">";
  return nullptr;
}

void WriteTabs(LLongString* out, int level) {
  for (int i = 0; i < level; ++i)
    out->PushChar('\t');
}

void WriteLineEnd(LLongString* out, int level) {
  if (level >= 0)
    out->PushChar('\n');
}

void WriteAttribute(LLongString* out, const char* name, const char* value) {
  out->PushChar(' ');
  out->AppendChars(name);
  out->AppendChars("=\"");
  XmlEscapeText(out, value);
  out->PushChar('"');
}

// Writes the text of a text node line by line, each line end (CR, LF, CR LF, LF CR) as one LF.
void WriteTextLines(LLongString* out, const char* text) {
  LLongString line;
  while (*text) {
    const char* end = text + strcspn(text, "\r\n");
    line.Empty();
    line.AppendBytes(text, static_cast<uint64_t>(end - text));
    XmlEscapeText(out, line.c_str());
    if (!*end)
      break;
    out->PushChar('\n');
    text = end + 1;
    // The second character of a mixed pair belongs to the same line end: "a\r\nb" gives one LF,
    // while "a\n\nb" keeps both.
    if ((*text == '\r' || *text == '\n') && *text != *end)
      ++text;
  }
}

bool NamesEqual(const char* a, const char* b) {
  return strcmp(OrEmpty(a), OrEmpty(b)) == 0;
}

}  // namespace

// `next` is left alone because the list that holds this node owns its siblings.
XmlNode::~XmlNode() {
  XmlNodeList::Destroy(&firstChild);
  free(name);
  free(text);
}

void XmlNode::SetName(const char* value) {
  char* old = name;
  // The copy is made before the old name is freed, so `value` may point into the current name.
  // SetText keeps the same order.
  name = CopyText(value);
  free(old);
}

void XmlNode::SetText(const char* value) {
  char* old = text;
  text = CopyText(value);
  free(old);
}

// Walks the whole list on each call. The child's own `next` is not cleared, so it should be null
// unless a chain is meant to be linked.
void XmlNode::AppendChild(XmlNode* child) {
  XmlNode** link = &firstChild;
  while (*link)
    link = &(*link)->next;
  *link = child;
}

bool XmlNode::Write(LLongString* out, int level) const {
  if (!name) {
    // Text gets no tabs or line end of its own, whatever the level. A nameless node without text
    // falls back to its first child's text only, so a root is written by walking its children
    // instead.
    const char* content = text ? text : (firstChild ? firstChild->text : nullptr);
    if (!content || IsWhiteSpaceOnly(content))
      return false;
    WriteTextLines(out, content);
    out->Terminate();
    return true;
  }

  WriteTabs(out, level);
  out->PushChar('<');
  out->AppendChars(name);

  // The content goes out unescaped: "!--" with the child text " a " becomes <!-- a -->. Attributes
  // are not looked at.
  if (const char* terminator = SpecialTerminator(name)) {
    for (const XmlNode* child = firstChild; child; child = child->next)
      out->AppendChars(child->text);
    out->AppendChars(terminator);
    WriteLineEnd(out, level);
    out->Terminate();
    return true;
  }

  const bool isDeclaration = name[0] == '?';
  const bool isXmlDeclaration = strcmp(name, "?xml") == 0;
  // XML requires the version to come first in the declaration, but the map's name order would put
  // "encoding" before it. The loop below therefore skips it.
  if (isXmlDeclaration) {
    const StringTreeNode* version = attributes.Find("version");
    if (version && version->Value() && version->Value()[0])
      WriteAttribute(out, "version", version->Value());
  }
  for (const StringTreeNode* attribute = attributes.First(); attribute;
       attribute = StringTree::Next(attribute)) {
    if (isXmlDeclaration && strcmp(attribute->Key(), "version") == 0)
      continue;
    WriteAttribute(out, attribute->Key(), OrEmpty(attribute->Value()));
  }

  // The children decide between three layouts: indented lines, text kept on one line, or a closed
  // tag. An element with nothing but blank text is written as empty.
  bool hasNamedChild = false;
  bool hasPrintingText = false;
  for (const XmlNode* child = firstChild; child; child = child->next) {
    if (child->name) {
      hasNamedChild = true;
    } else {
      const char* content = child->text ? child->text : "";
      if (!IsWhiteSpaceOnly(content))
        hasPrintingText = true;
    }
  }

  if (hasNamedChild) {
    // Comments and the other special nodes count as elements here, so that text beside them is
    // written too.
    out->PushChar('>');
    WriteLineEnd(out, level);
    const int childLevel = level >= 0 ? level + 1 : -1;
    for (const XmlNode* child = firstChild; child; child = child->next)
      child->Write(out, childLevel);
    WriteTabs(out, level);
    out->AppendChars("</");
    out->AppendChars(name);
    out->PushChar('>');
    WriteLineEnd(out, level);
  } else if (hasPrintingText) {
    out->PushChar('>');
    // Level -1 keeps added tabs and line breaks out of the text, where they would become content:
    // <a>hi</a>.
    for (const XmlNode* child = firstChild; child; child = child->next)
      child->Write(out, -1);
    out->AppendChars("</");
    out->AppendChars(name);
    out->PushChar('>');
    WriteLineEnd(out, level);
  } else {
    out->AppendChars(isDeclaration ? "?>" : "/>");
    WriteLineEnd(out, level);
  }
  out->Terminate();
  return true;
}

// Children are added behind any that exist, and the recursion copies each subtree before it is
// linked in.
void XmlNode::CopyFrom(const XmlNode& source) {
  preserveSpace = source.preserveSpace;
  for (const StringTreeNode* attribute = source.attributes.First(); attribute;
       attribute = StringTree::Next(attribute)) {
    LPtr<LLongString> value;
    // A null value stays null instead of turning into an empty string.
    if (attribute->value)
      value.Reset(new LLongString(*attribute->value));
    attributes.Insert(attribute->Key(), std::move(value));
  }
  XmlNode** tail = &firstChild;
  while (*tail)
    tail = &(*tail)->next;
  for (const XmlNode* child = source.firstChild; child; child = child->next) {
    XmlNode* copy = new XmlNode;
    copy->CopyFrom(*child);
    *tail = copy;
    // Remembering the tail avoids the walk that AppendChild would repeat for each child.
    tail = &copy->next;
  }
  SetName(source.name);
  SetText(source.text);
  next = nullptr;
}

// Since null compares as empty, both null and "" find the first text child.
XmlNode* XmlNode::FindChild(const char* wanted) const {
  for (XmlNode* child = firstChild; child; child = child->next) {
    if (NamesEqual(child->name, wanted))
      return child;
  }
  return nullptr;
}

XmlNode* XmlNode::FindFirstChild(XmlChildIterator* iterator, const char* wanted) const {
  iterator->name = wanted;
  iterator->current = FindChild(wanted);
  return iterator->current;
}

XmlNode* XmlChildIterator::Begin(const XmlNode& node, const char* wanted) {
  return node.FindFirstChild(this, wanted);
}

// Continues from current->next, so the current node must still be alive and in its list when this
// is called.
bool XmlChildIterator::Next() {
  if (!current)
    return false;
  for (current = current->next; current; current = current->next) {
    if (NamesEqual(current->name, name))
      return true;
  }
  return false;
}

// Goes along siblings in a loop, so a long list does not deepen the stack; only nested children
// do. The caller's pointer is cleared before the first node is freed.
void XmlNodeList::Destroy(XmlNode** first) {
  XmlNode* node = *first;
  *first = nullptr;
  while (node) {
    XmlNode* following = node->next;
    delete node;  // frees its own children, attributes, name and text
    node = following;
  }
}
