#pragma once

// Gives the windows' bubble tips (gui/messages/bubble_tips.h) their real services: the tip panel
// is an LCocoaTooltipImpl. Called once at start-up, on
// the main thread.
void InstallTooltipBubbleTips();
