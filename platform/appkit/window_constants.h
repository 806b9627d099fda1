#pragma once

#include <cstdint>

namespace appkit {

// Window style mask bits, with the platform's values.
constexpr uint64_t kWindowStyleBorderless = 0;
constexpr uint64_t kWindowStyleTitled = 1 << 0;
constexpr uint64_t kWindowStyleClosable = 1 << 1;
constexpr uint64_t kWindowStyleMiniaturizable = 1 << 2;
constexpr uint64_t kWindowStyleResizable = 1 << 3;
constexpr uint64_t kWindowStyleUtilityWindow = 1 << 4;
constexpr uint64_t kWindowStyleNonactivatingPanel = 1 << 7;
constexpr uint64_t kWindowStyleFullScreen = 1 << 14;
constexpr uint64_t kWindowStyleFullSizeContentView = 1 << 15;
static_assert(kWindowStyleFullScreen == 0x4000u);

// Window level keys and the levels they stand for.
constexpr int kNormalWindowLevelKey = 4;
constexpr int kFloatingWindowLevelKey = 5;
constexpr int kModalPanelWindowLevelKey = 10;
constexpr int kPopUpMenuWindowLevelKey = 11;
constexpr int kNormalWindowLevel = 0;
constexpr int kFloatingWindowLevel = 3;
constexpr int kModalPanelWindowLevel = 8;
constexpr int kPopUpMenuWindowLevel = 101;
// The level of a key; the normal level for keys without their own.
int WindowLevelForKey(int key);

// Collection behaviour bits.
constexpr uint64_t kWindowCollectionBehaviorDefault = 0;
constexpr uint64_t kWindowCollectionBehaviorMoveToActiveSpace = 1 << 1;
constexpr uint64_t kWindowCollectionBehaviorManaged = 1 << 2;
constexpr uint64_t kWindowCollectionBehaviorFullScreenPrimary = 1 << 7;
constexpr uint64_t kWindowCollectionBehaviorFullScreenAuxiliary = 1 << 8;

// Application presentation options.
constexpr uint64_t kPresentationOptionDefault = 0;
constexpr uint64_t kPresentationOptionAutoHideDock = 1 << 0;
constexpr uint64_t kPresentationOptionHideDock = 1 << 1;
constexpr uint64_t kPresentationOptionAutoHideMenuBar = 1 << 2;
constexpr uint64_t kPresentationOptionHideMenuBar = 1 << 3;
constexpr uint64_t kPresentationOptionFullScreen = 1 << 10;

// Occlusion state bit: some part of the window can be seen.
constexpr uint64_t kWindowOcclusionStateVisible = 1 << 1;

// Height of the title bar of a titled window, in points.
constexpr double kTitleBarHeight = 28;

}  // namespace appkit
