#pragma once

class LWindow;

// "Incoming Source Properties": the property sheet that edits the receive source of `section`
// ("Incoming%d") over `owner` (may be null), with the pages "Receive Method" (the transfer
// subsystem's option pages, ReceiveMethodPages), "Loading Mode" and "File Types". The last two
// write their values when the sheet is confirmed; the source record is written after the sheet
// closed with OK. True when confirmed. Main thread only.
bool ShowIncomingSourceDialog(LWindow* owner, const char* section);
