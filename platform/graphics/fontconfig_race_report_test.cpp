// Fontconfig is not instrumented, and the ThreadSanitizer build's suppressions leave alone the
// strings it saves into its patterns on Pango's font-sorting thread. A race of ours on a string
// that Fontconfig reads must still be reported: a family name that one thread writes and hands
// over, joined by Fontconfig on another, once without order (a race of ours) and once with a
// release and an acquire (none). In the ThreadSanitizer build each runs as a child under the
// project's suppressions; in the other builds the ordered hand-over runs here.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/race_report_child_for_testing.h"

namespace {

constexpr char kHandedFamily[] = "Fontconfig reads this family";

// Our write of the family name, named in the report of a race on it.
__attribute__((noinline)) void WriteHandedFamily(char* family) {
  std::memcpy(family, kHandedFamily, sizeof kHandedFamily);
}

// A family name that another thread writes and hands over, joined here by Fontconfig with a style;
// what Fontconfig made of it (empty when none was handed over).
std::string JoinFamilyWrittenByAnotherThread(bool ordered) {
  std::vector<char> family(sizeof kHandedFamily);
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread writer([&] {
    WriteHandedFamily(family.data());
    handOver.Give(family.data());
  });
  auto* given = static_cast<const FcChar8*>(handOver.Take());
  std::string joined;
  if (given) {
    FcChar8* both = FcStrPlus(given, reinterpret_cast<const FcChar8*>(":bold"));
    joined = reinterpret_cast<const char*>(both);
    FcStrFree(both);
  }
  writer.join();
  return joined;
}

const std::string kJoined = std::string(kHandedFamily) + ":bold";

// The children that the test below runs, each on its own.
TEST(FontconfigRaceReportChild, DISABLED_ReadFamilyUnordered) {
  EXPECT_EQ(JoinFamilyWrittenByAnotherThread(false), kJoined);
}

TEST(FontconfigRaceReportChild, DISABLED_ReadFamilyOrdered) {
  EXPECT_EQ(JoinFamilyWrittenByAnotherThread(true), kJoined);
}

TEST(FontconfigRaceReport, OurWriteOfAStringWithoutOrderToFontconfigsReadOfItIsReported) {
#if defined(__SANITIZE_THREAD__)
  tarvel::test::ExpectOnlyTheUnorderedChildReported(
      "FontconfigRaceReportChild.DISABLED_ReadFamilyUnordered",
      "FontconfigRaceReportChild.DISABLED_ReadFamilyOrdered", "WriteHandedFamily");
#else
  EXPECT_EQ(JoinFamilyWrittenByAnotherThread(true), kJoined);
#endif
}

}  // namespace
