#pragma once

#include <cstdint>

class LMainWindow;

// The start-up's calls into parts of the application shell that come later: crash handling and
// the surveys. Until they land each does the least that lets the start go on,
// as stated below. Main thread.

// The crash handling: the exception port that starts the handler when a thread crashes, the
// handler's own process ("-crashhandler") and the question about a crash of the last run. Until
// they land: no port, the handler process has nothing to report, and no question.
void InstallCrashExceptionPort();
void RunCrashHandlerProcess();
void AskAboutLastRunCrash(LMainWindow& window);

// The survey's scheduled launch; true when this launch only served the survey (it then ends). Until
// it lands: false. RunLikeSurvey shows the survey now; until it lands: nothing.
[[nodiscard]] bool RunScheduledSurvey();
void RunLikeSurvey();
