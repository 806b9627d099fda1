/*
 * Keeps one Pango font map and one context per thread in a thread-local object, which the first
 * call of either accessor builds and the thread's exit releases.
 */
#include "platform/graphics/text_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace gfx {
namespace {

struct ThreadText {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;

  ThreadText() {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  ~ThreadText() {
    g_object_unref(context);
    g_object_unref(fontMap);
  }
};

ThreadText& ThisThread() {
  thread_local ThreadText text;
  return text;
}

}  // namespace

PangoContext* TextContext::ForThisThread() {
  // The pointer is borrowed: the thread's ThreadText holds the reference, so a caller must not
  // unref it or use it once the thread has ended.
  return ThisThread().context;
}

PangoFontMap* TextContext::FontMapForThisThread() {
  return ThisThread().fontMap;
}

}  // namespace gfx
