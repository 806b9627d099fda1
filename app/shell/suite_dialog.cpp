/*
 * Shows a modal dialog that offers a fixed table of tasks by tab and runs, or first installs, the
 * program behind a clicked task. The selected tab decides which task rows FillPanes puts into the
 * two panes; a pane turns a mouse release into a hit and hands it to the dialog, which starts the
 * program or opens its web page. Panes and hits carry pointers into the static tables, so rows are
 * compared by address. Usage counters and the last tab are kept in the user settings, and one
 * global pointer names the dialog being shown.
 */
#include "app/shell/suite_dialog.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/shell/maker/maker_links.h"
#include "core/components/maker_hosts.h"
#include "core/components/sibling_apps.h"
#include "core/settings/settings_registry.h"
#include "core/system/application_launch.h"
#include "core/system/main_bundle.h"
#include "core/threads/progress_task.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/text_operations.h"
#include "gui/help/help_topics.h"
#include "gui/messages/message_box.h"
#include "gui/paint/gui_color.h"
#include "gui/paint/paint_context.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window_constants.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"

namespace {

constexpr char kSuiteProductKey[] = "Tarvel";
constexpr char kSuiteCaption[] = "Tarvel Transcription";
constexpr char kSuiteUsageKey[] = "SuiteUsage";
constexpr char kSuiteLinksKey[] = "SuiteUsage/Links";
constexpr char kSuiteInstallTag[] = "su";
constexpr int kSuiteInstallWaitMs = 30000;
constexpr int kSuiteInstallPollMs = 1000;
constexpr size_t kSuiteMaxEscaped = 259;

// Not owned: points to the dialog on the stack of the running ShowSuiteDialog call, and is null
// when there is none.
SuiteDialog* g_shownSuite = nullptr;

// The steady clock is used because only differences matter: setting the system time while the
// dialog is open does not change the measured duration.
int64_t SuiteSteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host part of a maker host entry: its scheme dropped.
std::string SuiteHostName(const char* entry) {
  const char* scheme = strstr(entry, "://");
  return scheme ? scheme + 3 : entry;
}

bool SuiteSameText(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

// Letters, digits and "!-._~" kept, every other byte as %XX, at most kSuiteMaxEscaped characters.
std::string EscapeSuiteKeywords(const std::string& text) {
  // The bytes are walked as unsigned char because isalnum must not get a negative value and %02X
  // must give two digits. A space becomes "%20", not "+".
  std::string out;
  for (unsigned char c : text) {
    char piece[4];
    if (isalnum(c) || strchr("!-._~", c))
      snprintf(piece, sizeof piece, "%c", c);
    else
      snprintf(piece, sizeof piece, "%%%02X", c);
    // The limit counts escaped characters and is tested before a piece is added, so a %XX is never
    // cut in half: 86 escaped bytes make 258 characters, the next would make 261 and ends the text
    // there.
    if (out.size() + strlen(piece) > kSuiteMaxEscaped)
      break;
    out += piece;
  }
  return out;
}

// Reads, adds and writes back; a counter that does not exist yet starts from 0.
void AddToSuiteInt(const char* key, const char* name, int amount) {
  SettingsRegistry::SetUserInt(key, name, SettingsRegistry::GetUserInt(key, name, 0) + amount);
}

// The work of the "Install Program" task: one install-on-demand download of the program.
class InstallProgramTask : public LProgressTask {
 public:
  // Keeps the pointer without copying the text, so `key` must outlive the task. RunTask passes a
  // key of the static program table.
  explicit InstallProgramTask(const char* key) : LProgressTask("Install Program"), key_(key) {}
  int Operation() override {
    LaunchDescriptor descriptor;
    descriptor.Init(key_, "", kSuiteInstallTag);
    return DownloadInstallOnDemandApp(this, descriptor);
  }

 private:
  const char* key_;
};

// Starts the application without waiting for it.
class RunApplicationTask : public LProgressTask {
 public:
  explicit RunApplicationTask(std::string command)
      : LProgressTask("Running External Application"), command_(std::move(command)) {}
  int Operation() override {
    return WaitForApplicationExit(this, ApplicationCommand{command_.c_str(), false});
  }

 private:
  std::string command_;
};

}  // namespace

// Built on the first call and never changed afterwards, so pointers to its rows stay valid until
// the process ends. The panes depend on that, as they recognise a program by the address of its
// row.
const std::vector<SuiteProgram>& SuitePrograms() {
  static const std::vector<SuiteProgram> programs = {
      {"Tarvel", "Tarvel Transcription", "tarvelsetup", "tarvel", 1,
       "Play dictations with a foot pedal or hot keys at any speed and type the transcript."},
      {"AudioEditor", "AudioEditor Sound Editor", "audioeditorsetup", "audioeditor", 2,
       "Record, edit and clean up recordings: cut, level and convert them."},
      {"DiscScribe", "DiscScribe CD Writer", "discscribesetup", "+discscribe", 3,
       "Write audio and data discs from your recordings and documents."},
      {"DictaPad", "DictaPad Dictation Recorder", "dictapadsetup", "dictapad", 4,
       "Record dictations on your computer and send them to your typist."},
      {"SoundSwitch", "SoundSwitch Audio Converter", "soundswitchsetup", "soundswitch", 5,
       "Convert audio files between all common formats in one step."},
      {"FrameCut", "FrameCut Video Editor", "framecutsetup", "framecut", 6,
       "Cut, join and convert video clips."},
      {"PixelKit", "PixelKit Image Editor", "pixelkitsetup", "+pixelkit", 7,
       "Crop, resize and convert pictures and photos."},
      {"ChordMill", "ChordMill Music Notation", "chordmillsetup", "chordmill", 8,
       "Write, play and print music scores."},
      {"LedgerLite", "LedgerLite Invoicing", "ledgerlitesetup", "ledgerlite", 9,
       "Write quotes and invoices and keep track of payments."},
  };
  return programs;
}

// The row order is what the user sees: it sets the order of the tabs and of the entries in the
// all-tasks pane. A row whose programKey has no match in SuitePrograms is left out by AddTask.
const std::vector<SuiteTask>& SuiteTasks() {
  static const std::vector<SuiteTask> tasks = {
      {"Popular", "AudioEditor", "Edit an audio recording"},
      {"Popular", "SoundSwitch", "Convert audio files"},
      {"Popular", "FrameCut", "Edit a video"},
      {"Audio", "AudioEditor", "Remove background noise"},
      {"Audio", "SoundSwitch", "Convert a recording to MP3"},
      {"Audio", "DiscScribe", "Burn an audio CD"},
      {"Dictation", "Tarvel", "Transcribe a dictation"},
      {"Dictation", "DictaPad", "Record a dictation"},
      {"Dictation", "Tarvel", "Play a dictation with a foot pedal"},
      {"Business", "LedgerLite", "Write an invoice"},
      {"Business", "DictaPad", "Send a dictation to a typist"},
      {"Video", "FrameCut", "Join video clips"},
      {"Video", "FrameCut", "Convert a video"},
      {"Graphics", "PixelKit", "Resize photos"},
      {"Utilities", "DiscScribe", "Back up files to disc"},
      {"Converters", "SoundSwitch", "Convert audio files"},
      {"Converters", "PixelKit", "Convert pictures"},
      {"Music", "ChordMill", "Write a music score"},
  };
  return tasks;
}

const SuiteProgram* FindSuiteProgram(const char* key) {
  for (const SuiteProgram& program : SuitePrograms())
    if (SuiteSameText(program.key, key))
      return &program;
  return nullptr;
}

// Only the result of the lookup counts; the path is dropped. Nothing is remembered between calls,
// which lets RunTask call this repeatedly until a new installation shows up.
bool IsSuiteProgramInstalled(const char* key) {
  char path[kPathSize];
  return GetApplicationsFolderPath(path, FindProductAppName(key));
}

std::vector<std::string> SuiteTabNames(bool productInstalled) {
  std::vector<std::string> names;
  for (const SuiteTask& task : SuiteTasks()) {
    if (!productInstalled && SuiteSameText(task.tab, "Dictation"))
      continue;
    // A tab is added at its first row only, whatever the case of its name in later rows. The
    // present table gives nine names, or eight without "Dictation".
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return SuiteSameText(name.c_str(), task.tab);
    });
    if (!known)
      names.emplace_back(task.tab);
  }
  return names;
}

void RecordSuiteTaskUse(const char* key, const char* tab, const char* text, bool installed) {
  AddToSuiteInt(kSuiteUsageKey, installed ? "ar" : "ai", 1);
  char value[SettingsRegistry::kValueSize];
  // The groups are numbered from 1 without gaps, and the first missing number ends the search.
  // Removing one from the middle would hide those after it, and a task counted there would get a
  // second group. For example, a first launch makes Links/1 with lc 1, the same launch again
  // raises it to 2, and a different task makes Links/2.
  for (int n = 1;; ++n) {
    const std::string group = std::string(kSuiteLinksKey) + "/" + std::to_string(n);
    if (!SettingsRegistry::KeyExists(kSettingsCurrentUser, group.c_str())) {
      SettingsRegistry::SetUserString(group.c_str(), "lk", key);
      SettingsRegistry::SetUserString(group.c_str(), "lt", tab);
      SettingsRegistry::SetUserString(group.c_str(), "lf", text);
      SettingsRegistry::SetUserInt(group.c_str(), "lc", 1);
      return;
    }
    // Each call overwrites the shared `value` buffer, so the text is compared at once. Unlike the
    // table lookups, this comparison is case-sensitive.
    const auto equals = [&](const char* name, const char* wanted) {
      return SettingsRegistry::GetUserString(group.c_str(), name, "", value) &&
             strcmp(value, wanted) == 0;
    };
    // All three texts must match: the same program started from another tab or by another task is
    // counted in a group of its own.
    if (equals("lk", key) && equals("lt", tab) && equals("lf", text)) {
      AddToSuiteInt(group.c_str(), "lc", 1);
      return;
    }
  }
}

std::string SuiteSearchUrl(const char* keywords) {
  // Null is treated like blank text, and both lead to the empty result that Search takes as "no
  // keywords". Otherwise only the ends are trimmed: "  foot pedal " becomes "foot pedal" and is
  // sent as q=foot%20pedal.
  std::string trimmed = keywords ? keywords : "";
  const size_t first = trimmed.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return std::string();
  trimmed = trimmed.substr(first, trimmed.find_last_not_of(" \t\r\n") - first + 1);
  const MakerHosts hosts = GetMakerHosts();
  // The search runs over plain http on the report host; the system has no mail account, so no
  // "&email=" follows.
  return "http://" + SuiteHostName(hosts.report) +
         "/cgi-bin/search.exe?q=" + EscapeSuiteKeywords(trimmed) +
         "&site=" + SuiteHostName(hosts.secondWeb);
}

std::string SuiteProgramPageUrl(const SuiteProgram& program) {
  const MakerHosts hosts = GetMakerHosts();
  // The '+' only selects the host and is not part of the path: "+discscribe" gives /discscribe/ on
  // the second web host, "tarvel" gives /tarvel/ on the first.
  const bool second = program.page[0] == '+';
  return "https://" + SuiteHostName(second ? hosts.secondWeb : hosts.web) + "/" +
         (second ? program.page + 1 : program.page) + "/index.html?ref=orvantosuite";
}

// --- The panes.

void SuitePane::Add(const SuiteTask& task, const SuiteProgram& program) {
  // Comparing addresses is enough because AddTask gets its programs from FindSuiteProgram, which
  // returns rows of the one static table.
  auto group = std::find_if(groups.begin(), groups.end(),
                            [&](const Group& each) { return each.program == &program; });
  if (group == groups.end()) {
    // The installed state is read once per group and kept until the pane is filled again. It only
    // affects how the group is painted; RunTask tests anew.
    groups.push_back(Group{&program, IsSuiteProgramInstalled(program.key), {}});
    // push_back may move the groups and invalidate the iterator, so it is taken again.
    group = groups.end() - 1;
  }
  group->items.push_back(Item{&task, &program});
}

// The featured pane: a heading line, then one line per task. The all-tasks pane: per group a name
// line, a description line, a button line, then one line per task.
template <typename Visit>
void SuitePane::Layout(Visit visit) const {
  // Painting, hit testing and EntryRect all get their positions from this one walk, so a change
  // here moves them together. With a character width of 8 a line is 20 pixels high, and an
  // all-tasks group with two tasks takes 60 + 2 * 20 = 100.
  const int line = GetCharWidth() * 2 + 4;
  int y = featured_ ? line : 0;
  for (const Group& group : groups) {
    if (!featured_) {
      if (visit(2, group, nullptr, y, line * 3))
        return;
      y += line * 3;
    }
    for (const Item& item : group.items) {
      // This product's own tasks are left out of the featured pane and take up no height, even
      // when AddTask has let them in. On the "Dictation" tab the pane therefore shows just "Record
      // a dictation".
      if (featured_ && SuiteSameText(item.program->key, kSuiteProductKey))
        continue;
      if (visit(1, group, item.task, y, line))
        return;
      y += line;
    }
  }
}

SuitePane::Hit SuitePane::HitTest(int x, int y) const {
  Hit hit;
  // The layout describes heights only, so the horizontal bounds are checked here, with the right
  // edge outside.
  if (x < 0 || x >= width)
    return hit;
  Layout([&](int kind, const Group& group, const SuiteTask* task, int top, int height) {
    // The bottom edge is exclusive, so a point on the border of two entries belongs to the lower
    // one. The featured heading is never visited and gives kind 0; the name, description and
    // button lines of a group all give kind 2.
    if (y < top || y >= top + height)
      return false;
    hit = Hit{kind, group.program, task};
    return true;
  });
  return hit;
}

bool SuitePane::EntryRect(const SuiteTask* task, const SuiteProgram* program, int rect[4]) const {
  bool found = false;
  Layout([&](int kind, const Group& group, const SuiteTask* each, int top, int height) {
    // A null `task` asks for the program's own block, which covers all three of its lines;
    // otherwise the line of exactly that task row is wanted. When nothing matches, `rect` is left
    // untouched.
    if (group.program != program || (kind == 1 ? each != task : task != nullptr))
      return false;
    rect[0] = 0;
    rect[1] = top;
    rect[2] = width;
    rect[3] = top + height;
    found = true;
    return true;
  });
  return found;
}

void SuitePane::Paint(LPaintContext& context) {
  context.FillRect(0, 0, width, height, LGuiColorAlpha::FromBytes(255, 255, 255));
  const int line = GetCharWidth() * 2 + 4;
  const int margin = GetCharWidth();
  if (featured_)
    context.DrawTextInRect("Featured Tasks", margin, 0, width - 2 * margin, line, 0, 1, 1, 1);
  Layout([&](int kind, const Group& group, const SuiteTask* task, int top, int) {
    // The visitor returns false for every entry, as true would end the walk and leave the rest
    // unpainted.
    if (kind == 1) {
      // A task without text is shown under its program's full name.
      context.DrawTextInRect(task->text[0] ? task->text : group.program->fullName, margin * 2, top,
                             width - 3 * margin, line, 0, 1, 1, 1);
      return false;
    }
    context.DrawTextInRect(group.program->fullName, margin, top, width - 2 * margin, line, 0, 1, 1,
                           1);
    context.DrawTextInRect(group.program->description, margin, top + line, width - 2 * margin, line,
                           0, 1, 1, 1);
    // The button: "Run It Now" for an installed program, "Open App" for one to install.
    const LGuiColorAlpha colour = group.installed ? LGuiColorAlpha::FromBytes(83, 215, 192)
                                                  : LGuiColorAlpha::FromBytes(83, 215, 92);
    const int buttonWidth = margin * 12;
    // The coloured area is 2 pixels short of the line at top and bottom, while the caption uses
    // the line's full height.
    context.FillRect(margin, top + 2 * line + 2, buttonWidth, line - 4, colour);
    context.DrawTextInRect(group.installed ? "Run It Now" : "Open App", margin, top + 2 * line,
                           buttonWidth, line, 1, 1, 1, 1);
    return false;
  });
}

void SuitePane::OnLButtonUp(int32_t x, int32_t y) {
  // A release on the heading or on empty space gives kind 0 and is ignored.
  const Hit hit = HitTest(x, y);
  if (hit.kind != 0)
    dialog_.OnPaneClick(hit);
}

// --- The dialog.

SuiteDialog::SuiteDialog(const char* initialTab, bool allowOwnTasks)
    : allTasks(*this, false),
      featured(*this, true),
      initialTab_(initialTab ? initialTab : ""),
      allowOwnTasks_(allowOwnTasks) {}

SuiteDialog::~SuiteDialog() = default;

void SuiteDialog::OnInit() {
  // Start of the time that OnDestroy adds to the usage settings.
  openedMs_ = SuiteSteadyMs();
  SetTitle("Orvanto Suite");
  // Positions are multiples of the character size, so the layout grows with the font. Of the 90
  // columns the left pane takes 55; the right part starts at column 57 and is 90 - 57 - 1 = 32
  // wide, split into a 22-column search box, a gap of 1 and a 9-column button.
  const int cw = static_cast<int>(std::lround(charWidthPixels));
  const int ch = static_cast<int>(std::lround(charHeightPixels));
  const int width = 90 * cw;
  const int paneTop = 3 * ch;
  const int paneHeight = 24 * ch;
  const int leftWidth = 55 * cw;
  CreateTabView(this, kSuiteTabsId, 0, 0, width, 2 * ch);
  TabSetSelectedCommand(this, kSuiteTabsId, kSuiteTabChangedCommand);
  allTasks.AttachDefault(this, kSuiteAllTasksId);
  MoveControl(this, kSuiteAllTasksId, cw, paneTop, leftWidth, paneHeight);
  featured.AttachDefault(this, kSuiteFeaturedId);
  const int rightX = 2 * cw + leftWidth;
  const int rightWidth = width - rightX - cw;
  MoveControl(this, kSuiteFeaturedId, rightX, paneTop, rightWidth, 8 * ch);
  LEditFlags flags;
  flags.singleLine = true;
  int y = paneTop + 9 * ch;
  CreateTextInput(this, kSuiteSearchTextId, flags, rightX, y, rightWidth - 10 * cw);
  CreatePushButton(this, kSuiteSearchId, "Search", rightX + rightWidth - 9 * cw, y, 9 * cw, 2 * ch);
  y += 3 * ch;
  CreateHyperlink(this, kSuiteMoreSoftwareId, "See more of our software", "", 0, rightX, y,
                  rightWidth, ch);
  y += 2 * ch;
  CreateHyperlink(this, kSuiteNewsletterId, "Subscribe to our newsletter", "", 0, rightX, y,
                  rightWidth, ch);
  y += 2 * ch;
  CreateHyperlink(this, kSuiteLogoId, "Orvanto", "", 0, rightX, y, rightWidth, ch);
  SetFrameFullScreenAware(this, width, paneTop + paneHeight + ch, false);
  // Must come last: it fills the tab view and both panes created above.
  FillTabs();
}

void SuiteDialog::FillTabs() {
  std::string wanted = initialTab_;
  // A tab given by the caller wins over the one that OnDestroy stored at the last closing.
  if (wanted.empty()) {
    char stored[SettingsRegistry::kValueSize];
    SettingsRegistry::GetUserString("Settings", "SelectedTab", "Dictation", stored);
    wanted = stored;
  }
  RemoveAllTabs(this, kSuiteTabsId);
  // The list depends on whether this product is in the applications folders, so a tab's position
  // can differ between openings. That is why the selection is remembered by name and not by index.
  const std::vector<std::string> names = SuiteTabNames(IsSuiteProgramInstalled(kSuiteProductKey));
  for (size_t i = 0; i < names.size(); ++i) {
    InsertTab(this, kSuiteTabsId, names[i].c_str(), static_cast<int>(i));
    if (SuiteSameText(names[i].c_str(), wanted.c_str()))
      TabSelect(this, kSuiteTabsId, static_cast<int>(i));
  }
  if (wanted.empty() && !names.empty())
    TabSelect(this, kSuiteTabsId, 0);
  // Comes after the selection, because FillPanes asks the tab view which tab is current.
  FillPanes();
}

std::string SuiteDialog::CurrentTab() {
  const int tab = TabGetCurrent(this, kSuiteTabsId);
  // Without a selected tab the name is empty. It then matches no task row, and FillPanes leaves
  // both panes empty.
  if (tab < 0)
    return std::string();
  char label[260] = {};
  GetTabLabel(this, kSuiteTabsId, tab, label);
  return label;
}

void SuiteDialog::FillPanes() {
  allTasks.Clear();
  featured.Clear();
  const std::string tab = CurrentTab();
  std::vector<size_t> noted;
  const std::vector<SuiteTask>& tasks = SuiteTasks();
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (!SuiteSameText(tasks[i].tab, tab.c_str()))
      continue;
    AddTask(allTasks, i);
    noted.push_back(i);
  }
  std::vector<size_t> chosen;
  // The minimum keeps the loop below finite: it collects distinct rows, and a tab like "Graphics"
  // has only one to give. With no rows at all the loop is not entered, so the remainder by
  // noted.size() never divides by zero.
  const size_t wanted = std::min<size_t>(3, noted.size());
  while (chosen.size() < wanted) {
    const size_t pick = noted[static_cast<size_t>(rand()) % noted.size()];
    // A row drawn twice is thrown away and drawn again, so the chosen tasks differ and stand in
    // random order.
    if (std::find(chosen.begin(), chosen.end(), pick) == chosen.end())
      chosen.push_back(pick);
  }
  for (size_t index : chosen)
    AddTask(featured, index);
  // Clear and Add change only the data; the new content appears with the redraw.
  allTasks.Redraw();
  featured.Redraw();
}

void SuiteDialog::AddTask(SuitePane& pane, size_t taskIndex) {
  const SuiteTask& task = SuiteTasks()[taskIndex];
  const SuiteProgram* program = FindSuiteProgram(task.programKey);
  if (!program)
    return;
  // This product's own tasks appear only when the dialog was opened without a parent window, as
  // ShowSuiteDialog sets the flag from that.
  if (SuiteSameText(program->key, kSuiteProductKey) && !allowOwnTasks_)
    return;
  pane.Add(task, *program);
}

void SuiteDialog::OnPaneClick(const SuitePane::Hit& hit) {
  // Only a task hit starts a program. A program hit carries no task and leads to the web page, and
  // a hit without a program does nothing.
  if (hit.kind == 1)
    RunTask(hit);
  else if (hit.program)
    OpenProgramPage(*hit.program);
}

void SuiteDialog::RunTask(const SuitePane::Hit& item) {
  if (!item.task || !item.program)
    return;
  // Points into the static program table, so it stays valid while the modal steps below run, even
  // if the panes are refilled meanwhile.
  const char* key = item.program->key;
  const bool installed = IsSuiteProgramInstalled(key);
  // Recorded before the installation is tried, so a launch that is then cancelled or fails is
  // counted too, as "ai".
  RecordSuiteTaskUse(key, CurrentTab().c_str(), item.task->text, installed);
  if (!installed) {
    // The download is checked against its pinned digest before anything of it is run.
    InstallProgramTask install(key);
    const int result = install.RunModal(this);
    // The user chose to stop, so no message follows; any other result but done is reported with
    // the address for a manual download.
    if (result == kResultCancelled)
      return;
    if (result != kResultDone) {
      char address[kMakerPageUrlSize];
      MakerUrl(address, sizeof address, GetMakerHosts().web, "/software/index.html");
      const std::string text =
          std::string(kSuiteInstallFailedMessage) + address + " to download it and try again.";
      ShowMessage(this, text.c_str(), kSuiteCaption);
      return;
    }
    // The finished task does not by itself mean that the program is in its folder, so the folder
    // is checked between slices of the run loop. After 30 slices of 1000 ms the launch is given up
    // without a message. `waited` adds up nominal slices, not measured time.
    for (int waited = 0; !IsSuiteProgramInstalled(key); waited += kSuiteInstallPollMs) {
      if (waited >= kSuiteInstallWaitMs)
        return;
      (void)runloop::Main().RunFor(kSuiteInstallPollMs, false);
    }
  }
  // Looked up again instead of reusing an earlier result, since a program installed just now had
  // no path before.
  char path[kPathSize];
  if (GetApplicationsFolderPath(path, FindProductAppName(key)))
    (void)RunExternalApp(path);
}

bool SuiteDialog::RunExternalApp(const char* applicationPath) {
  // The quotes keep a path with spaces together as one word of the command.
  RunApplicationTask task(std::string("\"") + applicationPath + "\"");
  return task.RunModal(this) == kResultDone;
}

void SuiteDialog::OpenProgramPage(const SuiteProgram& program) {
  (void)sys::OpenUrl(SuiteProgramPageUrl(program).c_str());
}

void SuiteDialog::Search() {
  std::string keywords;
  GetTextInputText(this, kSuiteSearchTextId, &keywords);
  const std::string url = SuiteSearchUrl(keywords.c_str());
  // An empty address is SuiteSearchUrl's sign that no keyword was entered; no page is opened then.
  if (url.empty()) {
    ::ShowBubbleTip(this, &searchTip_, kSuiteSearchId, "Please enter keywords to search for");
    return;
  }
  (void)sys::OpenUrl(url.c_str());
}

bool SuiteDialog::CanOK() {
  // Enter in the search box runs the search and keeps the dialog open.
  Search();
  return false;
}

void SuiteDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kSuiteSearchId:
      Search();
      return;
    // The joined address is a temporary that lives until the whole call is over, so the pointer
    // from c_str() is valid for OpenUrl.
    case kSuiteMoreSoftwareId: {
      (void)sys::OpenUrl(
          ("https://" + SuiteHostName(GetMakerHosts().secondWeb) + "/software/index.html").c_str());
      return;
    }
    case kSuiteNewsletterId:
      OpenNewsletterPage();
      return;
    case kSuiteLogoId:
      OpenMakerPage("index");
      return;
    // The command registered with TabSetSelectedCommand in OnInit; it brings both panes in line
    // with the new tab.
    case kSuiteTabChangedCommand:
      FillPanes();
      return;
    default:
      LWindow::OnCommand(command, extraDetail);
  }
}

void SuiteDialog::OnHelp(uint32_t /*command*/) {
  OpenHelpTopic(this, "lorvantosuitedialoglxa");
}

void SuiteDialog::OnDestroy() {
  closing_ = true;
  // Read while the tab view still exists, before the base class takes the window down. The tab is
  // stored even when the caller had chosen the first one.
  SettingsRegistry::SetUserString("Settings", "SelectedTab", CurrentTab().c_str());
  // Whole seconds are added, rounded to the nearest: 2400 ms count as 2 and 2600 ms as 3.
  const double seconds = (SuiteSteadyMs() - openedMs_) / 1000.0;
  AddToSuiteInt(kSuiteUsageKey, "os", static_cast<int>(std::lround(seconds)));
  // The panes are members and outlive the native window, so they are detached before the base
  // class destroys it.
  allTasks.Detach();
  featured.Detach();
  LWindow::OnDestroy();
}

SuiteDialog* ShownSuiteDialog() {
  // The pointer is good only while the dialog is being shown, so callers should ask again rather
  // than keep it.
  return g_shownSuite;
}

void ShowSuiteDialog(LWindow* parent, const char* initialTab) {
  AddToSuiteInt(kSuiteUsageKey, parent ? "oi" : "oe", 1);
  SuiteDialog dialog(initialTab, parent == nullptr);
  // The previous pointer is kept so that a dialog opened while another is shown gives the place
  // back to the outer one.
  SuiteDialog* previous = std::exchange(g_shownSuite, &dialog);
  dialog.CreateNativeWindow(200, 200, appkit::kWindowStyleTitled | appkit::kWindowStyleClosable,
                            false, parent ? parent->GetView() : nullptr);
  (void)dialog.DoModal(parent, parent ? 1 : 2);
  // Runs before the local dialog is destroyed at the end of the function, so ShownSuiteDialog
  // never returns a dead object. A new early return above would have to restore the pointer as
  // well.
  g_shownSuite = previous;
}
