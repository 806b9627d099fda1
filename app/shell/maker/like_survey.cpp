/*
 * Opens the maker's two thanks pages and asks for a rating in a two-page wizard.
 * ShowFirstRunThanksPage leads to ScheduleLikeSurvey, which books a later launch of this program;
 * that launch arrives in RunScheduledSurvey, which either runs the wizard or leaves a request in
 * the settings. "Software"/"ShowSurveyNow" ties these steps together: scheduling sets it, the
 * scheduled launch tests it, and the first wizard page deletes it. "ShowSurvey" carries the wish
 * for another showing from one process to the next. The pages hand back their outcome through
 * fields, settings and the comment report.
 */
#include "app/shell/maker/like_survey.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "app/shell/maker/maker_clock.h"
#include "app/shell/maker/maker_links.h"
#include "app/shell/maker/query_buffer.h"
#include "app/shell/maker/usage_counters.h"
#include "app/shell/program_arguments.h"
#include "app/shell/scheduled_launch.h"
#include "core/components/maker_hosts.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "core/system/open_url.h"
#include "core/time/date_time.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/text_measure.h"
#include "gui/messages/message_box.h"
#include "gui/wizard/wizard.h"
#include "platform/appkit/control.h"
#include "platform/system/bundle.h"

namespace {

constexpr char kSettings[] = "Settings";
constexpr char kSoftware[] = "Software";
constexpr char kShowSurvey[] = "ShowSurvey";
constexpr char kShowSurveyNow[] = "ShowSurveyNow";
// Seconds: 21 days, 2 days, 45 seconds and 7 days.
constexpr time_t kBuildYoungSeconds = 1814400;
constexpr time_t kLaterSeconds = 172800;
constexpr time_t kSoonSeconds = 45;
constexpr time_t kWeekSeconds = 604800;
constexpr char kLikeText[] =
    "We'd love to hear about your experience. Help us to improve our products by selecting one of "
    "the answers below.";
constexpr char kCommentNote[] =
    "This is entirely optional but we appreciate all information that helps us to improve our "
    "products.";
// OnInit creates only one of the last two, so showing and hiding this list relies on ShowControl
// accepting an id that has no control.
constexpr int kLikeControls[] = {kSurveyTextId, kSurveyLikedId, kSurveyNotLikedId,
                                 kSurveyRunAgainId, kSurveyAskNextTimeId};
constexpr int kCommentControls[] = {kSurveyCommentId, kSurveyCommentNoteId};

// A missing or empty value counts as unset, and so does one that begins with '0', which is how
// RunScheduledSurvey turns ShowSurvey off.
bool IsSet(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(key, name, "", value);
  return value[0] != '\0' && value[0] != '0';
}

int RoundSurvey(double value) {
  return static_cast<int>(std::lround(value));
}

// The pages' content width: 520 points less the side margins.
int PageWidth(LWizardPage& page) {
  // The margin is rounded before it is doubled, so it equals the x at which the pages place their
  // controls: at scale 1 with 6-pixel characters, 7.5 rounds to 8 and the width is 520 - 2 * 8 =
  // 504.
  return static_cast<int>(520 * page.BackingScale()) - 2 * RoundSurvey(1.25 * page.charWidthPixels);
}

void ShowPageControls(LWizardPage& page, const int* ids, size_t count, bool show) {
  for (size_t i = 0; i < count; ++i)
    ShowControl(&page, ids[i], show);
}

struct ButtonTitle {
  uint32_t command;
  const char* title;
};

// Gives the wizard's buttons the page's titles and lays out the button row again, so that each
// button is wide enough for its title.
void RetitleWizardButtons(LWizard& wizard, std::initializer_list<ButtonTitle> titles) {
  for (const ButtonTitle& each : titles)
    SetButtonText(&wizard, static_cast<int>(each.command), each.title);
  wizard.LayoutButtons(0, 0, static_cast<int>(wizard.totalWidth),
                       static_cast<int>(wizard.totalHeight));
}

}  // namespace

void ShowFirstRunThanksPage() {
  if (IsSet(kSettings, "Thanks"))
    return;
  // Marked before the page opens, so a failed opening is not tried again at the next call.
  SettingsRegistry::SetUserString(kSettings, "Thanks", "1");
  char url[kQueryBufferBytes];
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, SelectMakerHostByRefData(), "/software/thanks.html");
  query.AppendFormat("%s", start);
  query.AppendStandardQuery();
  query.AppendUsageParams();
  const int duration = SettingsRegistry::GetUserInt(kSettings, "FirstRunDurationSeconds", 0);
  if (duration > 0)
    query.AppendFormat("&secsfr=%d", duration);
  query.AppendFormat("&active10s=%d",
                     SettingsRegistry::GetUserInt(kSettings, "FirstRunActive10sec", 0));
  query.AppendRefData();
  query.Terminate();
  OpenOrTellWhereItIs(url, "the thanks page");
  (void)ScheduleLikeSurvey(MakerNow());
}

bool ScheduleLikeSurvey(time_t now) {
  if (!SplitTest::IsOn(kSurveySplitTest))
    return false;
  const time_t d = now - GetBuildDate() < kBuildYoungSeconds ? 2 : 10;
  if (now % d != 0)
    return false;
  time_t when = now + kLaterSeconds;
  // The quotient's parity picks the delay. With d = 10, now = 1000 gives 100, even, so 45 s; 1010
  // gives 101, odd, so two days; 1005 has already been turned away above.
  if ((now / d) % 2 == 0) {
    // With so short a delay, the mark set here makes the scheduled launch record a request instead
    // of opening the wizard itself.
    when = now + kSoonSeconds;
    SettingsRegistry::SetUserString(kSoftware, kShowSurveyNow, "1");
  }
  // The agent starts this executable by its absolute path, whatever argv[0] was.
  char program[kPathSize];
  if (!sys::GetExecutablePath(program, sizeof program))
    return false;
  (void)ScheduledLaunch::CreateSchedule(ScheduledLaunch::Schedule{}, kLikeSurveyJob, program,
                                        kSurveyScheduledArgument, when);
  return true;
}

void ShowThanksForTheWeekPage() {
  if (IsSet(kSettings, "ThanksWeekShown"))
    return;
  const int64_t installed = SettingsRegistry::GetUserInt64(kSettings, "InstallDate", 0);
  const int64_t now = MakerNow();
  // The range is half open: 604800 s after InstallDate the page opens, at 1209600 s it no longer
  // does. Without an InstallDate the default 0 puts any present-day time past the end, so nothing
  // opens.
  if (now < installed + kWeekSeconds || now >= installed + 2 * kWeekSeconds ||
      IsScheduledPromptLaunch())
    return;
  // Written only once the second week has been reached, so calls in the first week do not use up
  // the single showing.
  SettingsRegistry::SetUserString(kSettings, "ThanksWeekShown", "1");
  char url[kQueryBufferBytes];
  QueryBuffer query(url, kQueryBufferCapacity);
  char start[kMakerPageUrlSize];
  MakerUrl(start, sizeof start, GetMakerHosts().web, "/software/thanksfortheweek.html");
  query.AppendFormat("%s", start);
  query.AppendStandardQuery();
  query.AppendUsageParams();
  query.AppendRefData();
  query.Terminate();
  (void)OpenUrlOrPath(url);
}

bool RunScheduledSurvey(bool& surveyShown) {
  surveyShown = false;
  const int count = ArgumentCount();
  const char* const* arguments = ArgumentList();
  bool asked = false;
  for (int i = 1; i < count; ++i)
    asked = asked || strcmp(arguments[i], kSurveyScheduledArgument) == 0;
  if (count < 2 || !asked)
    return false;
  // Set for each launch that carries the argument, even one that goes on to run the program
  // normally.
  SetScheduledLaunchFlag(true);
  if (IsSet(kSoftware, kShowSurveyNow)) {
    // No wizard here: the request waits in the settings, and ShowSurveyNow stays set so that the
    // later wizard offers "Ask me next time."
    SettingsRegistry::SetUserString(kSoftware, kShowSurvey, "1");
    return true;
  }
  surveyShown = true;
  // A wish to run the program again lets this same process go on with its start, hence the false.
  if (RunLikeSurvey()) {
    RemoveArgument(1);
    return false;
  }
  SettingsRegistry::SetUserString(kSoftware, kShowSurvey, "0");
  return true;
}

bool RunLikeSurvey() {
  // The job is for one launch, so its schedule goes before the wizard opens, whatever the user
  // then answers.
  ScheduledLaunch::RemoveSchedule(kLikeSurveyJob);
  // The wizard is given pointers to both pages; declared after them, it is destroyed before them,
  // and likePage is still there for the result.
  SurveyLikePage likePage;
  SurveyCommentPage commentPage;
  LWizard wizard;
  wizard.AddPage(&likePage, "You recently downloaded the program Tarvel Transcription", "", 280,
                 162, false);
  wizard.AddPage(&commentPage,
                 "Please let us know what problems you found or why you didn't like it:", "", 280,
                 162, false);
  (void)wizard.Create(nullptr, "Rate Tarvel");
  if (wizard.IsWindowVisible())
    wizard.Destroy();
  return likePage.runAgainNow;
}

bool SendSurveyComment(const std::string& text) {
  if (text.size() < kShortestCommentSent)
    return false;
  SendCommentReport(text.c_str());
  return true;
}

void SurveyLikePage::OnInit() {
  // Read before the delete below, which uses up the mark; from then on askNextTime alone tells
  // which last button to offer.
  askNextTime = IsSet(kSoftware, kShowSurveyNow);
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, kSoftware, kShowSurveyNow);
  const int width = PageWidth(*this);
  const int x = RoundSurvey(1.25 * charWidthPixels);
  const int gap = RoundSurvey(0.59 * charHeightPixels);
  const int buttonHeight = static_cast<int>(50 * BackingScale());
  // Created with no size, because the wrapped height is measured from the existing control for the
  // page's width.
  CreateStaticText(this, kSurveyTextId, kLikeText, LStaticTextFormat{}, 0, 0, 0, 0);
  if (auto* label = GetControlView(kSurveyTextId)->AsControl())
    label->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  const int textHeight = MeasureControlTextHeight(this, kSurveyTextId, width);
  int y = gap;
  MoveControl(this, kSurveyTextId, x, y, width, textHeight);
  y += textHeight + gap;
  const struct {
    int id;
    const char* title;
  } buttons[] = {
      {kSurveyLikedId, "Yes, I liked Tarvel."},
      {kSurveyNotLikedId, "No, I did not like it or had problems."},
      askNextTime
          ? decltype(buttons[0]){kSurveyAskNextTimeId, "Ask me next time."}
          : decltype(buttons[0]){kSurveyRunAgainId, "I don't remember (run it for me again now)."},
  };
  for (const auto& button : buttons) {
    CreateCommandLinkButton(this, button.id, button.title, "");
    MoveControl(this, button.id, x, y, width, buttonHeight);
    y += buttonHeight + gap;
  }
}

void SurveyLikePage::ShowControls(bool show) {
  ShowPageControls(*this, kLikeControls, std::size(kLikeControls), show);
}

void SurveyLikePage::OnPageActivate() {
  // The first page is activated before the wizard's window shows: its buttons exist by then.
  if (wizard) {
    // With Cancel off, the button row offers Finish, titled "Ask Me Later", as the way out without
    // an answer.
    EnableControl(wizard, static_cast<int>(kCommandCancel), false);
    RetitleWizardButtons(*wizard, {{kCommandFinish, "Ask Me Later"}});
  }
  ShowFinishOnly();
  ShowControls(true);
}

void SurveyLikePage::OnPageDeactivate() {
  ShowControls(false);
}

void SurveyLikePage::CloseWizard() {
  if (wizard && wizard->IsLive())
    EnableControl(wizard, static_cast<int>(kCommandCancel), true);
  Close();
}

void SurveyLikePage::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kSurveyLikedId:
      unanswered = false;
      OpenLikeItPage();
      CloseWizard();
      break;
    case kSurveyNotLikedId:
      unanswered = false;
      EnableBackAndNext(true);
      // Without a live window the wizard cannot move on yet, so the step is left pending in
      // advancePending.
      if (wizard && wizard->IsLive())
        wizard->Next();
      else
        advancePending = true;
      break;
    case kSurveyRunAgainId:
      // unanswered stays true, as for "Ask me next time.", so a CanOK that follows still requests
      // another showing.
      runAgainNow = true;
      CloseWizard();
      break;
    case kSurveyAskNextTimeId:
      CloseWizard();
      break;
    default:
      LWizardPage::OnCommand(command, extraDetail);
  }
}

bool SurveyLikePage::CanOK() {
  // Covers "Ask Me Later" too. The result is true in either case, so this page never holds the
  // wizard open.
  if (unanswered)
    SettingsRegistry::SetUserString(kSoftware, kShowSurvey, "1");
  return true;
}

void SurveyCommentPage::OnInit() {
  const int width = PageWidth(*this);
  const int x = RoundSurvey(1.25 * charWidthPixels);
  const int gap = RoundSurvey(0.59 * charHeightPixels);
  const int editHeight = static_cast<int>(160 * BackingScale());
  CreateEditView(this, kSurveyCommentId, LEditFlags{}, x, gap, width, editHeight);
  CreateStaticText(this, kSurveyCommentNoteId, kCommentNote, LStaticTextFormat{}, 0, 0, 0, 0);
  if (auto* label = GetControlView(kSurveyCommentNoteId)->AsControl())
    label->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  MoveControl(this, kSurveyCommentNoteId, x, gap + editHeight + gap, width,
              MeasureControlTextHeight(this, kSurveyCommentNoteId, width));
}

void SurveyCommentPage::OnPageActivate() {
  if (wizard) {
    RetitleWizardButtons(
        *wizard, {{kCommandFinish, "Submit"}, {kCommandCancel, "I don't want to tell you"}});
    // The first page disabled Cancel, which here is the way to decline.
    EnableControl(wizard, static_cast<int>(kCommandCancel), true);
  }
  ShowPageControls(*this, kCommentControls, std::size(kCommentControls), true);
}

void SurveyCommentPage::OnPageDeactivate() {
  ShowPageControls(*this, kCommentControls, std::size(kCommentControls), false);
}

bool SurveyCommentPage::CanOK() {
  std::string text;
  GetTextInputText(this, kSurveyCommentId, &text);
  (void)SendSurveyComment(text);
  return true;
}
