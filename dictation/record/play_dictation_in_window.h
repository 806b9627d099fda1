#pragma once

class Dictation;
class DictationWindowOwner;

// Opens the record's media in a window of its own: the video player window for a video record
// ([file] mediatype 1) on its media file, otherwise the audio player window on "<base>.wav" with
// the record's name as its title, run as the modal dialog "PlayDlg" ("PlayDlgNowave" when the
// player window has no wave display). Main thread.
void PlayDictationInWindow(const Dictation& record, DictationWindowOwner& owner);
