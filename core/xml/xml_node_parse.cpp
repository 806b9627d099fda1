// The reading half of XmlNode: start tags and content, driven by an XmlParser.
#include <strings.h>

#include <cstring>

#include "core/xml/xml_node.h"
#include "core/xml/xml_parser.h"
#include "core/xml/xml_text.h"

namespace {

constexpr char kEofError[] =
    "(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element "
    "properly.";
constexpr char kMismatchError[] =
    "Element <%s> should be terminated with </%s>, was with %s. Check you have terminated your "
    "element properly.";
constexpr char kMisplacedEndTagError[] = "Misplaced </%s> which does not match a <%s>.";
constexpr char kMisplacedOpenError[] =
    "Misplaced < without name. Use &lt; instead of < if appropriate.";
constexpr char kUnclosedTagError[] = "Tag <%s> does not have a closing '>'";
constexpr char kNestingError[] = "Nesting too deep";

// Turns the pending text into a text child at the end of the list `tail` points to (trimmed of
// control characters unless blanks are kept; nothing when empty), and empties it.
void FlushPendingText(LLongString* pending, uint8_t preserveSpace, XmlNode*** tail) {
  if (pending->length == 0)
    return;
  pending->Terminate();
  if (!preserveSpace)
    XmlTrimControlChars(pending->data);
  if (pending->data[0]) {
    XmlNode* child = new XmlNode;
    child->SetText(pending->data);
    **tail = child;
    *tail = &child->next;
  }
  pending->Empty();
}

// Reads raw characters up to and without `terminator`; NUL (the end of the text) gives false.
bool ReadRawUntil(XmlParser* parser, const char* terminator, LLongString* content) {
  const uint64_t terminatorLength = strlen(terminator);
  for (;;) {
    const int c = parser->GetChar();
    if (c == 0)
      return false;
    content->PushChar(static_cast<char>(c));
    if (content->length >= terminatorLength &&
        memcmp(content->data + content->length - terminatorLength, terminator, terminatorLength) ==
            0) {
      content->length -= terminatorLength;
      return true;
    }
  }
}

// Reads a document type's content up to a ">" that is not inside square brackets.
bool ReadDocumentType(XmlParser* parser, LLongString* content) {
  int brackets = 0;
  for (;;) {
    const int c = parser->GetChar();
    if (c == 0)
      return false;
    if (c == '>' && brackets <= 0)
      return true;
    if (c == '[')
      ++brackets;
    if (c == ']')
      --brackets;
    content->PushChar(static_cast<char>(c));
  }
}

}  // namespace

void XmlNode::ParseTag(const char* tagName,
                       int endChar,
                       XmlParser* parser,
                       uint8_t inheritedPreserveSpace) {
  SetName(tagName);
  preserveSpace = inheritedPreserveSpace;
  tagName = name;

  if (tagName[0] == '!') {
    LLongString content;
    (void)content.Reserve(LLongString::kMinimumGrowth);  // a hint: PushChar grows it otherwise
    bool terminated = false;
    if (strcmp(tagName, "![CDATA[") == 0) {
      terminated = ReadRawUntil(parser, "]]>", &content);
    } else if (strcmp(tagName, "!--") == 0) {
      terminated = ReadRawUntil(parser, "-->", &content);
    } else if (strcmp(tagName, "!DOCTYPE") == 0) {
      terminated = ReadDocumentType(parser, &content);
    } else {
      while (parser->GetChar()) {
      }  // no terminator: the rest of the text is swallowed
    }
    content.Terminate();
    XmlNode* child = new XmlNode;
    child->SetText(content.c_str());
    AppendChild(child);
    if (!terminated)
      parser->SetError(kEofError, tagName, tagName);
    return;
  }

  const bool isDeclaration = tagName[0] == '?';
  // "<?name?>": the "?" before the ">" closes the declaration and is not part of its name.
  const size_t nameLength = strlen(name);
  if (isDeclaration && endChar == '>' && nameLength > 1 && name[nameLength - 1] == '?')
    name[nameLength - 1] = 0;
  bool emptyElement = endChar == '/';
  int current = endChar;
  char attributeName[XmlParser::kTokenSize];
  LLongString value;
  for (;;) {
    if (current == 0) {
      parser->SetError(kUnclosedTagError, tagName);
      return;
    }
    if (current == '>')
      break;
    bool ok = parser->ReadToken(attributeName, &current);
    if (current == '/')
      emptyElement = true;
    // A declaration closes with "?>": the "?" is no attribute of its own, and is dropped from the
    // end of a value read up to the ">".
    if (isDeclaration && current == '>' && strcmp(attributeName, "?") == 0)
      attributeName[0] = 0;
    value.Empty();
    if (ok && (current == '=' || (current == ' ' && parser->PeekChar() == '='))) {
      if (current == ' ')
        parser->GetChar();
      ok = parser->ReadAttributeValue(&value, &current);
      if (current == '/')
        emptyElement = true;
      if (current == '>' && value.length > 0 && value.data[value.length - 1] == '?') {
        value.data[--value.length] = 0;
      }
    }
    if (!ok)
      return;  // entity error: recorded, this node ends here
    if (!attributeName[0])
      continue;
    if (strcasecmp(attributeName, "xml:space") == 0) {
      preserveSpace = 1;
      continue;
    }
    attributes.Insert(attributeName, LPtr<LLongString>(new LLongString(value.c_str())));
  }

  if (emptyElement || isDeclaration)
    return;
  ++parser->depth;
  ParseContent(parser);
  --parser->depth;
}

void XmlNode::ParseContent(XmlParser* parser) {
  XmlNode** tail = &firstChild;
  while (*tail)
    tail = &(*tail)->next;
  LLongString pending;
  (void)pending.Reserve(32);  // a hint: Append grows it otherwise
  char token[XmlParser::kTokenSize];

  for (;;) {
    if (parser->CheckCancelled()) {
      FlushPendingText(&pending, preserveSpace, &tail);
      return;
    }
    const int c = parser->GetChar();
    if (c == 0) {
      FlushPendingText(&pending, preserveSpace, &tail);
      if (name)
        parser->SetError(kEofError, name, name);
      return;
    }
    if (c == '&') {
      char entity[XmlParser::kEntityTextSize];
      const bool ok = parser->ReadEntity(entity);
      pending.AppendChars(entity);
      if (!ok) {
        FlushPendingText(&pending, preserveSpace, &tail);
        return;
      }
      continue;
    }
    if (c != '<') {
      pending.PushChar(static_cast<char>(c));
      continue;
    }

    int endChar = 0;
    const bool ok = parser->ReadToken(token, &endChar);
    FlushPendingText(&pending, preserveSpace, &tail);
    if (!ok)
      return;
    if (token[0]) {
      if (parser->depth >= XmlParser::kMaxDepth) {
        parser->SetError(kNestingError);
        return;
      }
      XmlNode* child = new XmlNode;
      *tail = child;
      tail = &child->next;
      child->ParseTag(token, endChar, parser, preserveSpace);
      if (parser->cancelled)
        return;
      continue;
    }
    if (endChar != '/') {
      parser->SetError(kMisplacedOpenError);
      return;
    }
    // An end tag ends this node, whichever name it carries.
    char endName[XmlParser::kTokenSize];
    int endNameChar = 0;
    (void)parser->ReadToken(endName, &endNameChar);
    if (!name) {
      parser->SetError(kMisplacedEndTagError, endName, endName);
    } else if (strcmp(name, endName) != 0) {
      parser->SetError(kMismatchError, name, name, endName);
    }
    for (int skipped = endNameChar; skipped != '>' && skipped != 0;)
      skipped = parser->GetChar();
    return;
  }
}
