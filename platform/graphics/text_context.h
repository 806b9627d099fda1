#pragma once

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;

namespace gfx {

// The text-layout context of the calling thread: one Pango font map and context per thread, made
// on first use and freed when the thread ends, so that any thread may measure and draw text into
// its own images without locks. Text is laid out at 72 units per inch (one point is one unit)
// without hinting, so measurements are the same for every surface, scale and run.
class TextContext {
 public:
  static PangoContext* ForThisThread();
  static PangoFontMap* FontMapForThisThread();
};

}  // namespace gfx
