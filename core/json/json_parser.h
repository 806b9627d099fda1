#pragma once

#include <cstdint>

#include "core/json/json_value.h"
#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"
#include "platform/result/operation_result.h"

// The typed JSON reader of the token client: it turns a text into a JsonValue tree, decoding
// string escapes, and reports the first fault as "Error near(line:column): text" through the wait
// interface, which is also asked whether to stop while arrays are read. It is lenient: it accepts
// texts that strict JSON refuses and reports only the faults named below. Nesting deeper than
// kMaxDepth levels is refused. One parser per parse; separate parses may run on separate threads.
class JsonParser {
 public:
  static constexpr int kMaxDepth = 512;

  // Fault texts, kept in `message` and reported.
  static constexpr char kNotDelimited[] = "String isn't delimited by double quote.";
  static constexpr char kNotBound[] = "Text isn't bound by double quotes.";
  static constexpr char kBadValue[] = "Failed to parse value.";
  static constexpr char kBadHexDigit[] = "Character isn't in range [0; F]";
  static constexpr char kNotOneRoot[] = "Must be exactly one root value.";
  static constexpr char kTooDeep[] = "Nesting too deep";
  static constexpr char kNoMemory[] = "Not enough memory.";

  enum class Mode { kObject, kArray };

  const char* cursor = nullptr;
  char message[260] = {};  // the last fault; not cleared by a successful parse

  // Parses `text` (NUL-terminated) into `root`, which becomes the text's single root value:
  // 0 done, 1 cancelled (nothing reported), 2 failed (reported through `wait` when one is given).
  [[nodiscard]] int Parse(LWaitInterface* wait, JsonValue* root, const char* text);

  // The content of one container from the cursor on, into `value`. ParseElements also asks
  // `wait` before every step whether to stop. `depth` counts the containers around `value`.
  [[nodiscard]] int ParseMembers(LWaitInterface* wait, JsonValue* value, Mode mode, int depth);
  [[nodiscard]] int ParseElements(LWaitInterface* wait, JsonValue* value, Mode mode, int depth);
  // Turn one token (a decoded quoted string, a literal or a number) into `value`; false with
  // `message` set when it is none of these.
  [[nodiscard]] bool ParseMemberScalar(JsonValue* value, const LLongString& token);
  [[nodiscard]] bool ParseElementScalar(JsonValue* value, const LLongString& token);
  // Decodes the escapes of `text` in place; false with `message` set at a bad "\u" escape.
  [[nodiscard]] bool UnescapeString(LLongString* text);

 private:
  int ParseContent(LWaitInterface* wait, JsonValue* value, Mode mode, int depth, bool askCancel);
  int ParseNested(LWaitInterface* wait, JsonValue* value, char* pendingKey, int depth);
  bool StoreScalar(JsonValue* value, const LLongString& token);
  // Reads the quoted string at the cursor, escapes decoded and quotes kept, into `decoded`.
  bool ReadString(LLongString* decoded);
  // The bytes from the cursor up to the next delimiter, into `token`; the cursor moves past them.
  void ReadToken(LLongString* token);
  void SkipBlanks();
  // Blanks, then one ',' when there is one.
  void SkipComma();
  // Keep `text` in `message`; false, or kResultFailed.
  bool Fail(const char* text);
  int FailWith(const char* text);
  void Report(LWaitInterface* wait, const char* text);

  const char* start_ = nullptr;
};
