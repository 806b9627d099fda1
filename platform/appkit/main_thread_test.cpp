/*
 * Checks that creating a view and ordering a window front stop the process off the main thread and
 * work on it.
 */
#include "platform/appkit/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

TEST(MainThreadDeathTest, ViewsAndWindowsRefuseOtherThreads) {
  // The statements start threads, so this style runs each in a freshly executed child process
  // instead of a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([] { View view; }).join(), "off the main thread");
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 10, 10), kWindowStyleTitled);
  EXPECT_DEATH(std::thread([&] { window->OrderFront(); }).join(), "off the main thread");
  // On the main thread the same calls are fine.
  View view;
  window->OrderFront();
  EXPECT_TRUE(window->IsVisible());
}

}  // namespace
}  // namespace appkit
