#pragma once

#include <ctime>
#include <string>

#include "gui/wizard/wizard_page.h"

// The maker's thanks pages (once after the first run, once in the second week after
// installation) and the like-survey: a two-page wizard "Rate Tarvel" that a one-time scheduled
// launch of the program shows, or that a later close of the main window runs when the scheduled
// launch found the program running. Main thread.

inline constexpr char kLikeSurveyJob[] = "LikeSurvey";
inline constexpr char kSurveyScheduledArgument[] = "-surveysched";
// The split test that decides whether a survey is scheduled at all.
inline constexpr char kSurveySplitTest[] = "FG5h";

// Control ids of the survey pages.
inline constexpr int kSurveyTextId = 111;
inline constexpr int kSurveyLikedId = 112;
inline constexpr int kSurveyNotLikedId = 113;
inline constexpr int kSurveyRunAgainId = 114;
inline constexpr int kSurveyAskNextTimeId = 115;
inline constexpr int kSurveyCommentId = 202;
inline constexpr int kSurveyCommentNoteId = 203;

// Opens the thanks page once ("Settings"/"Thanks"), then, with the split test on, may schedule
// the survey's launch.
void ShowFirstRunThanksPage();
// Schedules the one-time "LikeSurvey" launch for `now` when the split test is on and `now` is a
// multiple of d (2 in the build's first three weeks, else 10): 45 s later with "ShowSurveyNow"
// set when now / d is even, two days later when odd. True when a launch was scheduled.
bool ScheduleLikeSurvey(time_t now);
// Opens the week thanks page once, in days 7 to 13 after "Settings"/"InstallDate", unless this is
// a scheduled prompt launch.
void ShowThanksForTheWeekPage();
// The scheduled launch's step at start: true when this launch only served the survey (the
// process then quits). `surveyShown` tells whether the wizard ran.
[[nodiscard]] bool RunScheduledSurvey(bool& surveyShown);
// Removes the survey's agent and runs the wizard; true when the user asked to run the program
// now.
bool RunLikeSurvey();

// Sends the survey's comment as a COMMENT report when it is at least 11 bytes long; true when it
// was sent.
bool SendSurveyComment(const std::string& text);

// The first page: liked, did not like, and "Ask me next time." (when the survey was taken up by
// a running program) or "run it for me again now".
class SurveyLikePage : public LWizardPage {
 public:
  void OnInit() override;
  void OnPageActivate() override;
  void OnPageDeactivate() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  bool CanOK() override;

  bool runAgainNow = false;
  bool unanswered = true;
  bool askNextTime = false;

 private:
  void ShowControls(bool show);
  void CloseWizard();
};

// The second page: an optional comment, sent as a COMMENT report by "Submit".
class SurveyCommentPage : public LWizardPage {
 public:
  void OnInit() override;
  void OnPageActivate() override;
  void OnPageDeactivate() override;
  bool CanOK() override;
};
