#pragma once

namespace appkit {
class View;
}
namespace gfx {
class Font;
}
class LGuiFont;
class LMacWindow;

// Text measurement and fonts on a window's controls by id. Results are device pixels of the
// window (its backing scale), rounded up. A control "without a font" uses the label font at the
// system size; a missing control, or a view that carries no font, measures 0. Main thread.

// The width of the text in the control's font (id 0 or less: the label font).
int MeasureTextWidth(LMacWindow* window, int id, const char* text);
// The height of the text wrapped at widthPixels: n line fragments of a font of size pt give
// ceil(scale x (n x pt + (n + 1) x floor(pt / 3))); no text gives 0.
int MeasureTextHeightForWidth(LMacWindow* window,
                              const gfx::Font& font,
                              const char* text,
                              int widthPixels);
// The same in the label font, in the control's font, and for the control's own text (its title,
// else its value).
int MeasureLabelTextHeight(LMacWindow* window, const char* text, int widthPixels);
int MeasureTextHeight(LMacWindow* window, int id, const char* text, int widthPixels);
int MeasureControlTextHeight(LMacWindow* window, int id, int widthPixels);
// The same for the text of a static text or hyperlink control; 0 for other kinds.
int GetControlTextHeight(LMacWindow* window, int id, int widthPixels);
// ceil(scale x ascender) and ceil(scale x descender) of the control's font; both 0 when the
// control is missing or carries no font.
void GetControlFontMetrics(LMacWindow* window, int id, int* ascent, int* descent);

// Gives the view the font at its point size / scale (its size is in device pixels). A static
// text also gets the font over its whole text with lines floor(size / 3) apart and at most
// `size` high. Underline, strikethrough, and for a control other than a static text an italic or
// bold face, restyle the control's title (or value) over its whole length. Nothing without a
// font or for a view that carries none.
void SetControlFont(appkit::View* view, const LGuiFont& font);
