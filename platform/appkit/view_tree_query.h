#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/image.h"

namespace appkit {

class View;
class Window;

// Test and diagnostics access to the view model: find views, describe trees, take pictures.
// Main thread.

// The first view of the tree (the root included, depth first, subviews in order) with the tag.
View* FindViewWithTag(View* root, int64_t tag);
// The first view of the tree whose inspection text equals `text`.
View* FindViewWithText(View* root, std::string_view text);

// One line per view, indented two spaces per level:
//   ClassName tag=N frame=(x,y,w,h) hidden=0|1 enabled=0|1[ text="..."][ state=N]
std::string DumpViewTree(const View* root);
// A line for the window (class, number, title, frame, visible, key, level) and its content tree.
std::string DumpWindow(const Window& window);

// The window's content as drawn, in device pixels.
gfx::Image RenderWindow(Window& window);
[[nodiscard]] bool RenderWindowToPng(Window& window, const std::string& path);

}  // namespace appkit
