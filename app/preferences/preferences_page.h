#pragma once

#include <cstdint>

#include "core/files/path.h"
#include "gui/sheets/property_page.h"

// The settings section every preferences page reads and writes unless it says otherwise.
inline constexpr char kPreferencesSection[] = "Settings";

class LPropertySheet;
class LWindow;

// Controls of the pages' layouts, at a rectangle in points, 21 points high: a label and a check
// box.
void AddPageLabel(LWindow* window, int id, const char* text, int x, int y, int width);
void AddPageCheckBox(LWindow* window, int id, const char* text, int x, int y, int width);

// A page of the preferences sheet: the page slots shared by all pages (help topic, the refusal
// with a bubble tip on the offending control, the number-field check of up-down inputs) and the
// settings helpers. Every value is read afresh in OnInit and written in CanOK. Owned by
// ShowPreferences for the sheet's run; main thread only.
class PreferencesPage : public LPropertyPage {
 public:
  explicit PreferencesPage(const char* helpTopic) : helpTopic_(helpTopic) {}

  // Opens the page's help topic through the windows' help service.
  void OnHelp(uint32_t command) override;

  // The sheet the page is shown in; null outside one.
  LPropertySheet* owningSheet = nullptr;

 protected:
  // Shows `message` as the page's bubble tip at control `id`.
  void ShowTip(int id, const char* message);
  // Shows the tip, which brings the page's tab forward; always false, for `return Refuse(...)`.
  bool Refuse(int id, const char* message);
  // The value of up-down `id` when the text of its field (id + 1) is exactly that value as a
  // base-10 integer; otherwise the bubble shows `message` at the field (at `tipId` when given)
  // and the answer is false.
  bool CheckNumberField(int id, const char* message, int* value, int tipId = 0);
  // Range and step of up-down `id`, and `value` clamped into the range.
  void LoadUpDown(int id, int minimum, int maximum, int step, int value);

  // "Settings" values: decimal text and plain text.
  static int ReadInt(const char* name, int defaultValue);
  static void WriteInt(const char* name, int value);
  static void WriteText(const char* name, const char* value);
  // True when the value is set and is neither empty nor "0".
  static bool ReadFlag(const char* name);
  // The folder a file chooser starts in: the stored one, or `standardFolder`'s when none is
  // stored or it does not fit (a cut path names another folder); empty when neither exists.
  static void ReadChooserFolder(const char* name,
                                bool (*standardFolder)(char (&)[kPathSize]),
                                char (&folder)[kPathSize]);

 private:
  const char* helpTopic_;
};
