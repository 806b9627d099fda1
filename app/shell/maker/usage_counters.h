#pragma once

#include <cstddef>

class LWindow;

// The program's counters of its own use (runs, days used) and what the main window's close does
// with them: the thanks-for-using page after long use, the rating prompt at the ninth run, the
// offer of the maker's related programs at the fourth run counted for the computer. Also the
// like-it and rating pages, the COMMENT report and the choice of the maker's web host from the
// referral data. Main thread; nothing here is reported to the user when it fails.

// The rating prompt's choices; the rating sent is the id - 4999 (1 best, 4 worst).
inline constexpr int kRateLoveItId = 5000;
inline constexpr int kRateHateItId = 5003;
// The split test that gates the related-programs offer.
inline constexpr char kRelatedOfferSplitTest[] = "Relp";
// The time-out of the COMMENT report's post.
inline constexpr int kCommentReportTimeoutMs = 23194;
// Comments this long or shorter are not sent.
inline constexpr size_t kShortestCommentSent = 11;

class UsageCounters {
 public:
  // The closing sequence: days used, the long-term page, the first-run and week thanks pages, then
  // either a pending survey request is taken up (the run is not counted) or the run is counted,
  // and last the related-programs offer. `parent` is the window the rating prompt sits over (null:
  // none).
  static void OnClose(LWindow* parent);
};

// Counts the day when the stored "DayFirstRunDate" falls on another local date than now.
void UpdateDaysUsed();
// Opens the thanks-for-using page once after 180 days of installation and once more after 365;
// true when it opened.
bool ShowLongTermThanksPage();
// Adds one to "Runs" and "RunsSinceLastInstall"; the ninth run shows the rating prompt.
void CountRun(LWindow* parent);
// Adds one to the computer's "RelatedRuns" below 4; shows the related-programs page when
// ShouldOfferRelatedPrograms says so.
void OfferRelatedPrograms();
// Whether the offer shows for the "RelatedRuns" value read: 3, a related program not installed
// and the split test on.
bool ShouldOfferRelatedPrograms(int relatedRunsRead);
// The "Rate Tarvel" choice dialog over `parent`; a rating opens the rating page.
void ShowRatingPrompt(LWindow* parent);
// The rating page for the prompt's result: nothing for a result that is not a rating.
void OpenRatingPage(int choice);
// The rating page's address for `rating` (1..4) into `url` (kQueryBufferBytes bytes).
void BuildRatingPageUrl(char* url, int rating);
// The like-it page.
void OpenLikeItPage();
void BuildLikeItPageUrl(char* url);
// Posts `comment` as a COMMENT report with the usage parameters to the report host; the answer
// is not looked at. The report's form body into `body` (kQueryBufferBytes + 1 bytes) by
// BuildCommentReportBody.
void SendCommentReport(const char* comment);
void BuildCommentReportBody(char* body, const char* comment);
// The maker's web host for pages with referral data: the secure web host when "Software"/"RefData"
// holds a non-empty "ref" and a non-empty "refdate" value, else the web host.
const char* SelectMakerHostByRefData();
// The value of `key` in referral data `data` (after a leading "<key>=" or the first "&<key>=", up
// to the next '&'), at most 259 characters, into `out`.
void RefDataValue(const char* data, const char* key, char (&out)[260]);
