/*
 * Checks the Apple event that LCocoaAppleScript builds for a named handler, and what its loading
 * and running calls report. The first test inspects a descriptor in memory. The second writes a
 * script to a temporary path, loads it back through a file URL and expects each run to fail
 * without any effect on disk.
 */
#include "gui/scripting/cocoa_apple_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/temp_home.h"

namespace {

using appkit::AppleEventDescriptor;

TEST(CocoaAppleScriptTest, TheEventCallsTheLowerCasedHandlerOfThisProcess) {
  auto parameters = AppleEventDescriptor::List();
  parameters->items.push_back(AppleEventDescriptor::Text("/tmp/a.wav"));
  // The parameter list is optional: with nullptr the event must hold no direct object entry at
  // all, rather than an empty one.
  for (bool withParameters : {false, true}) {
    SCOPED_TRACE(withParameters);
    const AppleEventDescriptor event = LCocoaAppleScript::MakeSubroutineEvent(
        "OpenDictation", withParameters ? parameters : nullptr);
    EXPECT_EQ(event.eventClass, 0x61736372u);  // 'ascr'
    EXPECT_EQ(event.eventId, 0x70736272u);     // 'psbr'
    EXPECT_EQ(event.returnId, -1);
    EXPECT_EQ(event.transactionId, 0);
    ASSERT_TRUE(event.target);
    EXPECT_EQ(event.target->type, appkit::kProcessSerialNumberType);
    ASSERT_EQ(event.target->data.size(), 8u);
    // Copied out with memcpy because the byte buffer need not be aligned for uint32_t.
    uint32_t psn[2];
    std::memcpy(psn, event.target->data.data(), 8);
    EXPECT_EQ(psn[0], 0u);
    EXPECT_EQ(psn[1], 2u);
    EXPECT_EQ(event.parameters.at(LCocoaAppleScript::kHandlerNameKeyword)->StringValue(),
              "opendictation");
    EXPECT_EQ(event.parameters.count(appkit::kDirectObjectKeyword), withParameters ? 1u : 0u);
  }
}

TEST(CocoaAppleScriptTest, ScriptsNeverRunSoEveryCallReportsFailure) {
  const std::string path = tarvel::test::TempPath("handler.applescript");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the load
  // below. If the handler ran, it would create the ".ran" file that is looked for later.
  std::ofstream(path) << "on run_me()\n  do shell script \"touch " << path
                      << ".ran\"\nend run_me\n";
  std::string error;
  auto fromFile = LCocoaAppleScript::InitWithContentsOfUrl(("file://" + path).c_str(), &error);
  ASSERT_NE(fromFile, nullptr) << error;
  EXPECT_NE(fromFile->Source().find("run_me"), std::string::npos);
  EXPECT_FALSE(fromFile->Run("run_me", nullptr));
  EXPECT_EQ(fromFile->RunWithEventDescriptorReturn("run_me"), nullptr);
  EXPECT_FALSE(std::ifstream(path + ".ran").good());

  EXPECT_FALSE(
      LCocoaAppleScript::InitWithSource("return 1")->Run("x", AppleEventDescriptor::List()));
  EXPECT_EQ(LCocoaAppleScript::InitWithContentsOfUrl("file:///nonexistent/x.scpt", &error),
            nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
