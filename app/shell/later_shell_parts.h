#pragma once

// The start-up's calls into parts of the application shell that come later: the surveys. Until
// they land each does the least that lets the start go on, as stated below. Main thread.

// The survey's scheduled launch; true when this launch only served the survey (it then ends). Until
// it lands: false. RunLikeSurvey shows the survey now; until it lands: nothing.
[[nodiscard]] bool RunScheduledSurvey();
void RunLikeSurvey();
