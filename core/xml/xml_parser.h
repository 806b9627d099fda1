#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// The reading state of one XML text while XmlNode::ParseContent and XmlNode::ParseTag build a tree
// from it: the position with its line and column, the first syntax error, the nesting depth and
// cancellation through the wait interface. Created on the stack by whoever parses (XmlDocument);
// the text and the wait interface are not owned. One thread.
class XmlParser {
 public:
  static constexpr size_t kErrorSize = 260;
  // Token texts (tag and attribute names) keep at most kTokenSize - 1 characters.
  static constexpr size_t kTokenSize = 260;
  // Entity names longer than this are an error.
  static constexpr size_t kMaxEntityName = 23;
  // The wait interface is asked for cancellation after every so many characters.
  static constexpr uint64_t kCancelCheckChars = 512;
  // Elements nested deeper than this are refused, so that a hostile text cannot exhaust the stack.
  static constexpr int kMaxDepth = 512;
  // Decoded entities are at most four UTF-8 bytes; with the NUL they fit this.
  static constexpr size_t kEntityTextSize = 8;

  // Starts at line 1, column 1 of the NUL-terminated `text` (null reads as empty) with no error.
  // `wait` may be null: the parse is then never cancelled.
  XmlParser(const char* text, LWaitInterface* wait);

  // The next character without reading it; 0 at the end of the text.
  int PeekChar() const;
  // Reads one character (an unsigned byte). The NUL ends the text and is not consumed. CR, LF,
  // CR LF and LF CR each come back as one LF and start a new line.
  int GetChar();

  // Reads a tag or attribute name into `token` (kTokenSize bytes) and stores the character that
  // ended it in `endChar`: blank, tab, LF, '/', '=' and '>' end it outside quotes; quotes toggle
  // and are dropped; entities are decoded; the NUL ends it. A quote or an entity in a name is
  // recorded as a syntax error, and the token is read on as usual. "!--" ends after 3 characters
  // and
  // "!DOCTYPE" and "![CDATA[" after 8 (endChar is then their last character). False after an entity
  // error, with what was read so far in `token`.
  [[nodiscard]] bool ReadToken(char* token, int* endChar);
  // Reads an attribute value by the rules of tokens, without a length limit (it stops growing at
  // LLongString::kPushCharLimit bytes), after skipping one blank. False after an entity error.
  [[nodiscard]] bool ReadAttributeValue(LLongString* value, int* endChar);
  // Reads the entity after a "&" into `text` (kEntityTextSize bytes, NUL-terminated): "amp", "lt",
  // "gt", "quot" and "apos" give their characters, "#x" and hexadecimal digits or "#" and decimal
  // digits give that UTF-16 unit in UTF-8 (a lone surrogate gives U+FFFD, or nothing for a high
  // one), any other name gives "&". A NUL, tab, LF, CR or blank before the ";", or a name longer
  // than kMaxEntityName, is an error: `text` is empty, the error is recorded and false comes back.
  [[nodiscard]] bool ReadEntity(char* text);

  // Records "Ln %d, Col %d: " and the message at the current position, unless an error is already
  // recorded: only the first one is kept.
  void SetError(const char* messageFormat,
                const char* name1 = nullptr,
                const char* name2 = nullptr,
                const char* name3 = nullptr);
  bool HasError() const { return error[0] != 0; }
  // True once the wait interface said cancel; asks it again after every kCancelCheckChars
  // characters read.
  [[nodiscard]] bool CheckCancelled();

  const char* source;
  char error[kErrorSize] = {};
  uint64_t position = 0;
  uint32_t line = 1;
  uint32_t column = 1;
  LWaitInterface* wait;
  int depth = 0;  // elements open around the content being read
  bool cancelled = false;

 private:
  uint64_t charsRead_ = 0;
  uint64_t nextCancelCheck_ = kCancelCheckChars;
};
