#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class LGUILayoutCell;
class LGUILayoutTable;
class LMacWindow;
class LWaitInterface;
struct LStatusBar;

// Small window services that dialog code calls in the style of the operations by id. Main thread
// only.

// The text of a status strip part 0..7 (the strip holds 8): copied up to 260 bytes, the part count
// raised to part + 1 when needed, a redraw when the strip is shown. Nothing for another part, a
// null text or a strip without view.
void SetStatusPartText(LStatusBar* bar, const char* text, int part);
// Unhides the application when hidden and activates it.
void BringApplicationToFront();
// Pixels of the text in the label font at the system size, times the backing scale, rounded up.
int MeasureLabelWidth(LMacWindow* window, const char* text);
// A one-button ("OK") message box over the window, the caption as heading and the text as body;
// a warning, or a critical message when asked. Returns when dismissed.
void ShowMessageOK(LMacWindow* window,
                   const char* text,
                   const char* caption,
                   bool critical = false);
// Formats into 8192 bytes and hands the text to the reporter's ReportMessage. The format is the
// program's own: file names, settings and server texts go in as arguments ("%s"), never as the
// format (the compiler checks the arguments against it).
void ReportF(LWaitInterface* reporter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The window's client area becomes `width` x `height` pixels: a window placed in another one's
// view (a scroll window with its owner) through its own client size, any other through its native
// window's content size.
void SetClientSizeAuto(LMacWindow* window, int width, int height);

// The player window's setter of a button's tool tip.
class LButtonToolTipSetter {
 public:
  virtual void SetButtonToolTip(uint32_t id, const char* text) = 0;

 protected:
  ~LButtonToolTipSetter() = default;
};
struct LButtonToolTipEntry {
  uint32_t id;
  const char* text;
};
// The setter for every entry in order.
void SetButtonToolTipsFromTable(const LButtonToolTipEntry* table,
                                size_t count,
                                LButtonToolTipSetter* setter);

// Layout tables: a row holding one cell; a cell bound to a control id with the default record
// (no maximum size, weight 2 both ways).
void AddLayoutRow(LGUILayoutTable* table, std::unique_ptr<LGUILayoutCell> cell);
LGUILayoutCell* AddLayoutControlCell(LGUILayoutTable* table, int id);
