/*
 * Finds views by tag or by shown text, and turns view trees and windows into text or pictures. A
 * dump has one line per view, parents before children, and DumpWindow indents that same text under
 * a line for the window.
 */
#include "platform/appkit/view_tree_query.h"

#include <cstdio>

#include "platform/appkit/main_thread.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

// Six significant digits without trailing zeros: 100 gives "100" and 0.5 gives "0.5". The longest
// result fits easily in the buffer.
std::string Number(double v) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

std::string RectText(const gfx::Rect& r) {
  return "(" + Number(r.X()) + "," + Number(r.Y()) + "," + Number(r.Width()) + "," +
         Number(r.Height()) + ")";
}

// Newlines are escaped so that a view's text cannot break its line; DumpWindow relies on this when
// it splits the dump.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void Dump(const View* view, int depth, std::string* out) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  *out += view->ClassName();
  *out += " tag=" + std::to_string(view->Tag());
  *out += " frame=" + RectText(view->Frame());
  *out += view->IsHidden() ? " hidden=1" : " hidden=0";
  *out += view->IsEnabled() ? " enabled=1" : " enabled=0";
  std::string text = view->InspectionText();
  if (!text.empty())
    *out += " text=" + Quoted(text);
  // Tests whether there is a state, not its value, so a state of 0 is still printed.
  if (std::optional<int> state = view->InspectionState())
    *out += " state=" + std::to_string(*state);
  *out += "\n";
  for (const auto& subview : view->Subviews())
    Dump(subview.get(), depth + 1, out);
}

}  // namespace

View* FindViewWithTag(View* root, int64_t tag) {
  APPKIT_CHECK_MAIN_THREAD();
  return root ? root->ViewWithTag(tag) : nullptr;
}

// The text must match exactly, and a parent wins over its subviews. An empty text matches the
// first view that shows none, often the root.
View* FindViewWithText(View* root, std::string_view text) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!root)
    return nullptr;
  if (root->InspectionText() == text)
    return root;
  for (const auto& subview : root->Subviews())
    if (View* found = FindViewWithText(subview.get(), text))
      return found;
  return nullptr;
}

std::string DumpViewTree(const View* root) {
  APPKIT_CHECK_MAIN_THREAD();
  std::string out;
  if (root)
    Dump(root, 0, &out);
  return out;
}

std::string DumpWindow(const Window& window) {
  std::string out = std::string(window.ClassName()) + " #" + std::to_string(window.WindowNumber()) +
                    " title=" + Quoted(window.Title()) + " frame=" + RectText(window.Frame()) +
                    (window.IsVisible() ? " visible=1" : " visible=0") +
                    (window.IsKeyWindow() ? " key=1" : " key=0") +
                    " level=" + std::to_string(window.Level()) + "\n";
  std::string tree = DumpViewTree(window.ContentView());
  size_t start = 0;
  while (start < tree.size()) {  // indent the tree under the window line
    // A newline is always found, because Dump ends each line with one; the + 1 keeps it in the
    // copied piece. Without a content view the tree is empty and the loop is skipped.
    size_t end = tree.find('\n', start);
    out += "  " + tree.substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}

gfx::Image RenderWindow(Window& window) {
  APPKIT_CHECK_MAIN_THREAD();
  return window.RenderContent();
}

bool RenderWindowToPng(Window& window, const std::string& path) {
  return RenderWindow(window).WritePng(path);
}

}  // namespace appkit
