/*
 * Runs the by-id control operations on a window and checks what they leave behind: the state of
 * the views, the texts and numbers read back, and the commands the window received. Tests that
 * need controls create them under the ids of the enum, in a window that the fixture makes before
 * the test and destroys after it. The window's `commands` list grows through a whole test, so an
 * expected list also holds what earlier steps sent. Shared state, such as the audio hardware and
 * the scripted alert answers, is put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/playback/sound_devices.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/byid/window_services.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/commands/command_delivery.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/dbedit/db_edit.h"
#include "gui/edit/edit_view.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_manager.h"
#include "gui/paint/paint_control_view.h"
#include "gui/sliders/track_bar_impl.h"
#include "gui/status/status_bar.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_wait_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// An up-down also takes the id after its own, here 17, which is kTabs as well. No test creates
// both, so the two don't meet in one window.
enum : int { kEdit = 10, kField, kSlider, kCombo, kPullDown, kList, kUpDown, kTabs, kLevel };

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    w_ = &window_;
  }
  // Work still queued on the main loop runs here, after the window is destroyed but while the
  // fixture's members still exist.
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // Adds a stand-in control view with the id.
  template <typename T>
  T* Add(int id, const gfx::Rect& frame) {
    // The local shared pointer ends with this function, so the raw pointer returned is good as
    // long as the window's view keeps the subview.
    auto view = std::make_shared<T>(frame, w_);
    view->SetTag(id);
    window_.GetView()->AddSubview(view);
    return view.get();
  }

  RecordingWindow window_;
  LMacWindow* w_ = nullptr;
};

TEST_F(OperationsTest, EditViewTextIsCutToTheCallersSizeAndRangesAreBytesThatRoundTrip) {
  CreateEditView(w_, kEdit, LEditFlags{}, 0, 0, 200, 100);
  SetControlText(w_, kEdit, std::string(300, 'a').c_str());
  char buffer[16];
  // The buffer has 16 bytes but the call is told 8: seven letters and the zero fill bytes 0 to 7,
  // and the marks in bytes 8 to 15 would show a longer write.
  std::memset(buffer, '#', sizeof(buffer));
  GetControlText(w_, kEdit, buffer, 8);
  EXPECT_STREQ(buffer, "aaaaaaa");
  EXPECT_EQ(std::string(buffer + 8, 8), std::string(8, '#')) << "nothing written past 8 bytes";

  SetInputText(w_, kEdit, "h\xC3\xA9llo w\xC3\xB6rld");  // héllo wörld: 11 characters, 13 bytes
  EXPECT_EQ(GetTextLength(w_, kEdit), 11);
  EXPECT_EQ(GetTextUtf8Length(w_, kEdit), 13);
  int start = -1, end = -1;
  // Positions are byte offsets: h is byte 0 and é is bytes 1 and 2, so 3 lies before the first l.
  SetCaret(w_, kEdit, 3);  // no selection before: a caret (after "hé")
  GetSelectedRange(w_, kEdit, &start, &end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({3, 3}));
  SetSelectedRange(w_, kEdit, 1, 3);  // "é"
  GetSelectedRange(w_, kEdit, &start, &end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({1, 3}));
  SetSelectedRange(w_, kEdit, start, end);  // read back, set again
  GetSelectedRange(w_, kEdit, &start, &end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({1, 3}));
  // The é is still selected, so an empty range selects one UTF-16 unit at byte 7 instead of
  // setting a caret. That unit is the w, one byte long, hence the end 8.
  SetSelectedRange(w_, kEdit, 7, 7);  // with a selection before: (7, 1)
  GetSelectedRange(w_, kEdit, &start, &end);
  EXPECT_EQ(std::vector<int>({start, end}), std::vector<int>({7, 8}));

  // Edits replace the selection; replacing sends the value-change command (inserting reports as
  // typing does: nothing for an unfocused plain view); undo takes them back.
  SetCommandId(*GetEditViewOfControl(w_, kEdit), 700, &kValueChangeKey);
  // Bytes 0 to 6 are "héllo" (the é counts twice), so the space before the second word stays.
  SetSelectedRange(w_, kEdit, 0, 6);
  InsertEditText(w_, kEdit, "Hi");
  std::string text;
  GetTextInputText(w_, kEdit, &text);
  EXPECT_EQ(text, "Hi w\xC3\xB6rld");
  EXPECT_EQ(window_.commands, std::vector<uint32_t>{});
  // The insertion left the caret behind "Hi" with nothing selected, so the replacement only adds
  // its text there.
  ReplaceSelectedText(w_, kEdit, "!");
  GetTextInputText(w_, kEdit, &text);
  EXPECT_EQ(text, "Hi! w\xC3\xB6rld");
  EXPECT_EQ(window_.commands, std::vector<uint32_t>{700});
  // The first undo takes back the "!", the second takes back "Hi" and returns the "héllo" it had
  // replaced.
  EditUndo(w_, kEdit);
  EditUndo(w_, kEdit);
  GetTextInputText(w_, kEdit, &text);
  EXPECT_EQ(text, "h\xC3\xA9llo w\xC3\xB6rld");
  // Whether "x" was refused shows only in the last length. Had it gone in, the text would have 12
  // characters, "xy" would reach the limit of 14 and be refused too, and the length would be 12,
  // not 13.
  SetEditReadOnly(w_, kEdit, true);
  InsertEditText(w_, kEdit, "x");
  SetEditReadOnly(w_, kEdit, false);
  // The limit counts characters (UTF-16 units) and keeps the length below it: 11 + 3 is refused.
  SetMaxTextLength(w_, kEdit, 14);
  InsertEditText(w_, kEdit, "xyz");
  InsertEditText(w_, kEdit, "xy");
  EXPECT_EQ(GetTextLength(w_, kEdit), 13);
  EXPECT_TRUE(IsTextControl(w_, kEdit));
  EXPECT_FALSE(IsTextControl(w_, 99));
}

// An input filter answers true to let the text in; one digit anywhere in the text it is given
// refuses it.
bool NoDigits(LMacWindow*, const char* text) {
  return std::strpbrk(text, "0123456789") == nullptr;
}

TEST_F(OperationsTest, ReplaceSelectedTextInAFieldBeingEditedAndInputFilters) {
  CreateTextInput(w_, kField, LEditFlags{}, 0, 0, 200);
  auto* input = AsTextInput(window_.GetControlView(kField));
  SetInputText(w_, kField, "  one two  ");
  // GetTrimmedText takes no size and counts on 260 bytes.
  char trimmed[260];
  GetTrimmedText(w_, kField, trimmed);
  EXPECT_STREQ(trimmed, "one two");
  ReplaceSelectedText(w_, kField, "x");  // not being edited: nothing
  EXPECT_EQ(input->StringValue(), "  one two  ");

  SetCommandId(*input, 701, &kValueChangeKey);
  // A field gets its field editor by becoming first responder. From here on the editor holds the
  // text and the selection, and the operations that had no effect before now work on it.
  ASSERT_TRUE(window_.window->MakeFirstResponder(input));
  appkit::FieldEditor* editor = input->CurrentEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(ControlHasFocus(w_, kField));
  // Location and length, not start and end: two spaces are skipped and the three letters of "one"
  // selected.
  editor->SetSelectedRange({2, 3});
  ReplaceSelectedText(w_, kField, "ONE");
  EXPECT_EQ(editor->Text(), "  ONE two  ");
  // setText and the replacement report the input's change (its id), then the value change.
  EXPECT_EQ(window_.commands, (std::vector<uint32_t>{kField, kField, 701}));
  InsertEditText(w_, kField, "!");
  EXPECT_EQ(editor->Text(), "  ONE! two  ");

  // The filter is installed while the field is being edited and must already hold for the next
  // insertion.
  SetInputFilter(w_, kField, NoDigits);
  InsertEditText(w_, kField, "7");
  EXPECT_EQ(editor->Text(), "  ONE! two  ") << "the filter refused a digit";
  InsertEditText(w_, kField, "z");
  EXPECT_EQ(editor->Text(), "  ONE!z two  ");
  // Setting the text from code is not held up by the filter, which has just refused a digit: -42
  // arrives whole.
  SetControlInt(w_, kField, -42);
  EXPECT_EQ(GetControlIntValue(w_, kField), -42);

  // A static text's background: drawn only with a non-zero alpha, from the high bytes.
  CreateStaticText(w_, kLevel, "Level", LStaticTextFormat{}, 0, 40, 80, 20);
  LCocoaTextStaticImpl* label = AsStaticText(window_.GetControlView(kLevel));
  // Shifted right by 8 bits, 0xFF00, 0x80FF and 0x00AA give 0xFF, 0x80 and 0x00, so the low bytes
  // FF and AA must not show in the colour.
  SetStaticTextBackground(w_, kLevel, LTextBackgroundStyle{0xFF00, 0x80FF, 0x00AA, 1});
  EXPECT_TRUE(label->DrawsBackground());
  EXPECT_EQ(label->BackgroundColor(), gfx::Color::FromRgba8(0xFF, 0x80, 0x00));
  // Changing the background also writes the label's text back, which must leave it as it was.
  EXPECT_EQ(label->StringValue(), "Level");
  SetStaticTextBackground(w_, kLevel, LTextBackgroundStyle{0xFF00, 0, 0, 0});
  EXPECT_FALSE(label->DrawsBackground());
}

TEST_F(OperationsTest, DBEditLevelsReadInsideMinus127To127) {
  // No control has this id yet, and the level reads as 0.
  EXPECT_EQ(GetDBEditLevel(w_, kLevel), 0);
  CreateStaticText(w_, kLevel, "", LStaticTextFormat{}, 0, 0, 50, 20);
  CreateDBEdit(w_, kLevel);  // not a paint-control view: no dB edit
  EXPECT_EQ(nullptr, LDBEdit::OfView(window_.GetControlView(kLevel)));
  // The static text has to go first, because the paint-control view is created under the same id.
  window_.GetControlView(kLevel)->RemoveFromSuperview();
  LWindow::CreatePaintControlView(&window_, kLevel, 0, 0, 100, 20, LPaintControlViewOptions{});
  CreateDBEdit(w_, kLevel);
  // The range includes -128, so when that level reads back as -127 the cut cannot come from the
  // range's own lower end.
  SetDBEditRange(w_, kLevel, -128, 127, 0);
  const std::pair<int, int> cases[] = {{-128, -127}, {-127, -127}, {-126, -126}, {0, 0},
                                       {127, 127},   {128, 127},   {-300, -127}};
  for (const auto& [stored, read] : cases) {
    SetDBEditLevel(w_, kLevel, stored);
    EXPECT_EQ(GetDBEditLevel(w_, kLevel), read) << stored;
  }
}

TEST_F(OperationsTest, SlidersUpDownsAndTheDefaultButton) {
  // Taller than wide, which makes the slider vertical.
  auto* vertical = Add<LCocoaTrackBarImpl>(kSlider, gfx::Rect(0, 0, 20, 120));
  SetTrackBarRange(w_, kSlider, 10, 50);
  SetTrackBarValue(w_, kSlider, 10);
  EXPECT_EQ(vertical->Value(), 50) << "the lowest value puts the thumb at the other end";
  // The view holds 50 while the caller reads 10: the operations turn the value round when setting
  // and again when getting, so callers don't need to know the direction.
  EXPECT_EQ(GetTrackBarValue(w_, kSlider), 10);
  SetTrackBarValue(w_, kSlider, 45);
  EXPECT_EQ(GetTrackBarValue(w_, kSlider), 45);
  // The same view counts as horizontal once its frame is wider than tall, and 12 is then stored
  // unturned.
  vertical->SetFrame(gfx::Rect(0, 0, 120, 20));  // horizontal: as it is
  SetTrackBarValue(w_, kSlider, 12);
  EXPECT_EQ(vertical->Value(), 12);
  // The commands for moving and for releasing are kept under separate keys, so setting the second
  // leaves the first in place.
  SetTrackBarCommand(w_, kSlider, 801);
  SetTrackBarReleaseCommand(w_, kSlider, 802);
  EXPECT_EQ(GetCommandId(*vertical, &kTrackBarMovingKey), 801u);
  EXPECT_EQ(GetCommandId(*vertical, &kTrackBarReleasedKey), 802u);

  AddUpDown(w_, kUpDown, LUpDownFlags{true});
  SetUpDownRange(w_, kUpDown, 1, 9, 2);
  // 40 lies above the range 1 to 9 and is cut to 9.
  SetUpDownValue(w_, kUpDown, 40);
  EXPECT_EQ(GetUpDownValue(w_, kUpDown), 9);
  // The control with the following id carries the command, and the command's number is the
  // up-down's own id.
  EXPECT_EQ(GetCommandId(*window_.GetControlView(kUpDown + 1), &kUpDownKey),
            static_cast<uint32_t>(kUpDown));
  // The id belongs to a slider, so there is no up-down to ask and the answer is 0.
  EXPECT_EQ(GetUpDownValue(w_, kSlider), 0);

  CreateTextInput(w_, kField, LEditFlags{}, 0, 0, 200);
  SetDefaultButton(w_, kField);
  EXPECT_TRUE(ControlHasFocus(w_, kField)) << "a text field takes the focus instead";
}

TEST_F(OperationsTest, CombosPullDownsAndTabs) {
  CreateComboBox(w_, kCombo, 0, 0, 100);
  // The null pointer ends the texts. The second "Red" is dropped and the separator gets no index,
  // which leaves Red at 0, Green at 1 and Blue at 2.
  const char* items[] = {"Red", kComboBoxSeparatorText, "Green", "Blue", "Red", nullptr};
  AddComboItems(w_, kCombo, items);
  LCocoaComboBoxManager* manager = AsComboBoxImpl(window_.GetControlView(kCombo))->manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->getItemCount(), 3u) << "an existing text is not added again";
  manager->setSelectionChangeCommand(901);
  SetControlCommand(w_, kCombo, 900);  // sent for typing, not for these
  EXPECT_EQ(FindComboItem(w_, kCombo, "Green"), 1) << "separators are not counted";
  EXPECT_EQ(FindComboItem(w_, kCombo, "green"), -1);
  EXPECT_EQ(FindComboItem(w_, kCombo, kComboBoxSeparatorText), -1);
  EXPECT_EQ(FindComboItem(w_, kField, "Green"), -1);
  ComboSetText(w_, kCombo, "Blue");
  EXPECT_EQ(ComboGetSelection(w_, kCombo), 2u);
  EXPECT_EQ(window_.commands, std::vector<uint32_t>{901});
  ComboSetText(w_, kCombo, "Blue");  // the same text: no event
  EXPECT_EQ(window_.commands.size(), 1u);
  // The text and the selection may differ afterwards: the box shows "Violet" while the selected
  // index stays 2.
  ComboSetText(w_, kCombo, "Violet");  // no such item: the text only
  char text[260];
  ComboGetText(w_, kCombo, text);
  EXPECT_STREQ(text, "Violet");
  EXPECT_EQ(ComboGetSelection(w_, kCombo), 2u);
  EXPECT_EQ(window_.commands.size(), 1u);
  // Index 0 sends the second 901. Index 3 is one past the last item and changes neither text nor
  // selection, and sends nothing.
  ComboSelectItem(w_, kCombo, 0);
  ComboSelectItem(w_, kCombo, 3);  // no such item
  ComboGetText(w_, kCombo, text);
  EXPECT_STREQ(text, "Red");
  EXPECT_EQ(ComboGetSelection(w_, kCombo), 0u);
  EXPECT_EQ(window_.commands, (std::vector<uint32_t>{901, 901}));
  // Nothing was created under kField in this test, so this is the answer for a missing combo box.
  EXPECT_EQ(ComboGetSelection(w_, kField), 0xFFFFFFFFu);
  ComboGetText(w_, kField, text);
  EXPECT_STREQ(text, "");

  // Output devices: the default entry, then the usable (numbered) devices only.
  coreaudio::VirtualHardware hardware;
  // Declared after `hardware`, so that on an early exit the guard is destroyed before the object
  // it was given.
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  auto device = [](const char* uid, const char* name, bool output) {
    coreaudio::VirtualDeviceConfig config;
    config.uid = uid;
    config.name = name;
    (output ? config.outputStreams : config.inputStreams) = {2};
    return config;
  };
  // Only the first device may show up in the list: the second has no uid and the third has no
  // output streams.
  const coreaudio::VirtualDeviceConfig speakers = device("spk", "Speakers", true);
  const coreaudio::VirtualDeviceConfig nameless = device("", "No UID", true);
  const coreaudio::VirtualDeviceConfig mic = device("mic", "Mic", false);
  for (const auto& config : {speakers, nameless, mic})
    hardware.AddDevice(config);
  AddPullDownList(w_, kPullDown);
  // An item from before the fill, which must be gone afterwards: filling replaces the list and
  // does not add to it.
  const char* stale[] = {"old", nullptr};
  AddPullDownItems(w_, kPullDown, stale);
  FillPlaybackDevicePullDown(w_, kPullDown);
  installed.Restore();
  std::vector<std::string> titles;
  for (int i = 0; i < GetPullDownItemCount(w_, kPullDown); ++i) {
    GetPullDownItemTitle(w_, kPullDown, i, text);
    titles.push_back(text);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Default Playback Device", "Speakers"}));
  // A combo box is not a pull-down list, and -1 tells that apart from an empty one.
  EXPECT_EQ(GetPullDownItemCount(w_, kCombo), -1);
  const int second = 1;
  SelectPullDownItemRef(w_, kPullDown, &second);
  EXPECT_EQ(GetPullDownSelectionPair(w_, kPullDown).index, 1);

  CreateTabView(w_, kTabs, 0, 0, 200, 100);
  // A goes in at 0 and pushes B to 1. Index 9 is beyond the end, so C becomes the last tab.
  InsertTab(w_, kTabs, "B", 0);
  InsertTab(w_, kTabs, "A", 0);
  InsertTab(w_, kTabs, "C", 9);
  std::string labels;
  // Goes one past the three tabs: index 3 reads as "", which gives the last lone semicolon.
  for (int i = 0; i < 4; ++i) {
    GetTabLabel(w_, kTabs, i, text);
    labels += std::string(text) + ";";
  }
  EXPECT_EQ(labels, "A;B;C;;");
  RemoveAllTabs(w_, kTabs);
  GetTabLabel(w_, kTabs, 0, text);
  EXPECT_STREQ(text, "");
}

TEST_F(OperationsTest, ListSelectionChecksAndDropDownColumns) {
  CreateListView(w_, kList, LListFlags{}, 0, 0, 200, 100);
  const LVColDynamicGlobal columns[] = {{"Name", 10, 0, false},
                                        {"Kind", 6, 0, false},
                                        {"Size", 6, 1, false},
                                        {"Note", 6, 0, true},
                                        {nullptr, -1, 0, false}};
  // Pairs of column and kind, ended by column -1. Kinds 1 and 2 both occur, which is the condition
  // for installing the handler for drop-downs as well.
  const LVExtCol ext[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, 0}};
  LListViewExtColumnHandler handler;
  CreateListWithColumns(w_, kList, columns, "Lists/Test", &handler, ext);
  LCocoaListViewManager* manager = GetListManager(w_, kList);
  ASSERT_NE(manager, nullptr);
  // The same object hears the extended columns and, as they include pull-down and combo
  // columns, their drop-downs too.
  EXPECT_EQ(manager->extendedColumnsHandler(), &handler);
  EXPECT_EQ(manager->dropDownColumnsHandler(), &handler);
  EXPECT_EQ(handler.manager, manager);
  EXPECT_FALSE(ListIsRowChecked(w_, kList, 0)) << "empty list";
  ListSetCheckboxColumn(w_, kList);
  for (const char* row : {"a", "b", "c"})
    ListAddRow(w_, kList, row, -1, 0);
  // Row 2 is selected before row 1 to show that the first selected row is the topmost one and not
  // the one selected earliest.
  ListSelectRow(w_, kList, 2, true);
  ListSelectRow(w_, kList, 1, true);
  EXPECT_EQ(ListGetFirstSelected(w_, kList), 1u);
  EXPECT_TRUE(ListIsRowSelected(w_, kList, 2));
  ListSelectRow(w_, kList, 1, false);
  EXPECT_EQ(ListGetFirstSelected(w_, kList), 2u);
  LSelectedRowsIterator rows;
  ListSelectAll(w_, kList);
  ListBeginSelectedRows(&rows, w_, kList);
  ASSERT_EQ(rows.rows.size(), 3u);
  // The iterator keeps nodes, not row numbers; the manager turns a node back into the row it has
  // now.
  EXPECT_EQ(manager->indexOfNode(rows.rows[2].get()), 2);
  ListEndSelectedRows(&rows);
  EXPECT_TRUE(rows.rows.empty());
  // Leaves row "b" at index 1 as the only selection. Deleting "a" below moves it to index 0, and
  // the selection has to follow.
  ListSelectOnly(w_, kList, 1);
  ListSetRowChecked(w_, kList, 1, true);
  EXPECT_TRUE(ListIsRowChecked(w_, kList, 1));
  EXPECT_FALSE(ListIsRowChecked(w_, kList, 0));
  std::string text;
  ListGetItemText(w_, kList, 1, &text);
  EXPECT_EQ(text, "b");
  // Null tells a missing list from a cell that is merely empty.
  EXPECT_EQ(ListGetItemTextAt(w_, kField, 1, 0, &text), nullptr);
  ListDeleteRow(w_, kList, 0);
  EXPECT_EQ(ListGetFirstSelected(w_, kList), 0u) << "the selection moved with its row";
  ListDeleteAllRows(w_, kList);
  EXPECT_EQ(ListGetFirstSelected(w_, kList), 0xFFFFFFFFu) << "empty list, a row was selected";
  EXPECT_EQ(ListGetRowCount(w_, kList), 0);

  // Detaching saves the widths of the shown columns, the check-box column first.
  ListDestroyManager(w_, kList, "Lists/Test");
  // The list view itself stays; with its manager gone, questions about it get their default
  // answers again.
  EXPECT_EQ(GetListViewOfControl(w_, kList)->manager(), nullptr);
  EXPECT_EQ(ListGetFirstSelected(w_, kList), 0xFFFFFFFFu);
  char width[SettingsRegistry::kValueSize];
  ASSERT_TRUE(SettingsRegistry::GetUserString("Lists/Test", "ColumnWidth1", "", width));
  EXPECT_STREQ(width, "20.0000000000000000");
  // The check-box column and the four columns above make five widths, numbered from 1, so a sixth
  // value must not exist.
  EXPECT_TRUE(SettingsRegistry::UserValueExists("Lists/Test", "ColumnWidth5"));
  EXPECT_FALSE(SettingsRegistry::UserValueExists("Lists/Test", "ColumnWidth6"));
}

TEST_F(OperationsTest, StatusPartsReportsAndLabelWidths) {
  auto view = std::make_shared<appkit::View>(gfx::Rect(0, 0, 400, 30));
  LStatusBar bar;
  bar.view = view.get();
  // The count is the highest part set plus one: setting part 2 makes three parts, although 0 and 1
  // were never given a text.
  SetStatusPartText(&bar, "ready", 2);
  EXPECT_STREQ(bar.parts[2].text, "ready");
  EXPECT_EQ(bar.partCount, 3);
  // A part holds 259 bytes and the closing zero; the rest of the 300 letters is cut.
  SetStatusPartText(&bar, std::string(300, 'p').c_str(), 7);
  EXPECT_EQ(std::strlen(bar.parts[7].text), 259u);
  EXPECT_EQ(bar.partCount, 8);
  std::vector<std::string> before;
  // Copies of the texts of all parts, so that a write for an index past the end would show
  // wherever it landed.
  for (const LStatusBarPart& part : bar.parts)
    before.push_back(part.text);
  SetStatusPartText(&bar, "past the last part", 8);
  SetStatusPartText(&bar, nullptr, 1);
  EXPECT_EQ(bar.partCount, 8);
  for (int i = 0; i < kStatusBarMaxParts; ++i)
    EXPECT_EQ(before[i], bar.parts[i].text) << "part 8 changes nothing, part " << i;

  RecordingWaitForTesting reporter;
  ReportF(&reporter, "%s: %d%%", "disk%n", 42);  // a text with % goes in as an argument
  EXPECT_EQ(reporter.log, "message:disk%n: 42%;");

  const int one = MeasureLabelWidth(w_, "Label");
  // The exact width depends on the font, so only a lower bound is checked.
  EXPECT_GT(one, 10);
  EXPECT_EQ(MeasureLabelWidth(w_, ""), 0);
}

TEST_F(OperationsTest, ShowMessageOKShowsOneOKButtonInTheAskedStyleOverTheWindow) {
  for (const bool critical : {false, true}) {
    SCOPED_TRACE(critical);
    // The scripted answers are shared by the whole process. Cleared here, the count of alerts is 1
    // in the second round too; the call after the loop leaves nothing for later tests.
    appkit::ScriptedAnswers::Get().Clear();
    appkit::Window* parentDuringRun = nullptr;
    // The callback runs while the alert is up, the time when there is a modal window whose parent
    // can be asked for.
    appkit::ScriptedAnswers::Get().QueueAlertAnswer(appkit::AlertAnswer{
        0, std::nullopt,
        [&] { parentDuringRun = appkit::Application::Shared().ModalWindow()->ParentWindow(); }});
    ShowMessageOK(w_, "The disk is full.", "Recording stopped", critical);
    ASSERT_EQ(1u, appkit::ScriptedAnswers::Get().Alerts().size());
    const appkit::AlertRecord& alert = appkit::ScriptedAnswers::Get().Alerts().back();
    EXPECT_EQ(std::vector<std::string>{"OK"}, alert.buttons);
    EXPECT_EQ(critical ? appkit::kAlertStyleCritical : appkit::kAlertStyleWarning, alert.style);
    // The title, passed third, becomes the alert's main text, and the message passed before it
    // becomes the smaller informative text.
    EXPECT_EQ("Recording stopped", alert.messageText);
    EXPECT_EQ("The disk is full.", alert.informativeText);
    EXPECT_EQ(window_.window.get(), parentDuringRun);
  }
  appkit::ScriptedAnswers::Get().Clear();
}

}  // namespace
