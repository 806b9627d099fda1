/*
 * Exercises split-test decisions from the random bit to the stored text and back. The fixture
 * swaps the random source for one that hands out gWord, so a test picks its bits by setting the
 * word before its first draw, then checks the answers, the stored text and the number of refills.
 * SetUp resets the counter, the word and the bit pool, but not the stored settings value. The last
 * test leaves the fixture aside and calls Random31 directly.
 */
#include "core/settings/split_test_flags.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "platform/prefs/preferences.h"
#include "platform/testing/scoped_restore.h"

namespace {

int gDraws = 0;
int32_t gWord = 0;

// A pool source that counts its refills and hands out a known word.
int32_t CountingSource() {
  ++gDraws;
  return gWord;
}

std::string Decisions() {
  LLongString text;
  SplitTest::ReadDecisions(text);
  return text.c_str();
}

class SplitTestTest : public testing::Test {
 protected:
  void SetUp() override {
    gDraws = 0;
    gWord = 0;
    // Installing the source also empties the pool, so no bits left by an earlier test are used.
    // The word is fetched only at the first draw, which is why a test can still set gWord in its
    // body.
    counting_ = SplitTest::SetRandomSourceForTesting(CountingSource);
  }
  void TearDown() override { counting_.Restore(); }
  ScopedRestore counting_;
};

TEST_F(SplitTestTest, FourCharacterTestStoresNameOrRaisedNameAndKeepsIt) {
  gWord = 0b10;  // first bit 0 (off), then 1 (on)
  EXPECT_FALSE(SplitTest::IsOn("Tlte"));
  EXPECT_EQ(Decisions(), "Tltq") << "e + 12 is q";
  EXPECT_TRUE(SplitTest::IsOn("Cigj"));
  EXPECT_EQ(Decisions(), "TltqCigj");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(SplitTest::IsOnThunk("Tlte"));
    EXPECT_TRUE(SplitTest::IsOn("Cigj"));
  }
  EXPECT_EQ(Decisions(), "TltqCigj") << "decided tests draw no more";
  EXPECT_EQ(gDraws, 1);
}

TEST_F(SplitTestTest, DecisionsStoredAfterANulByteAreKept) {
  // A damaged settings file: the stored decisions hold a NUL byte, after it text that is not read.
  const std::string path = prefs::DomainFilePath(prefs::kApplicationDomain);
  (void)mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
  const std::string text = std::string("Software/SVar=Bf6w") + '\0' + "Tltq\n";
  const std::string fresh = path + ".new";  // a new file under the name, which is read afresh
  FILE* file = fopen(fresh.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fwrite(text.data(), 1, text.size(), file), text.size());
  ASSERT_EQ(fclose(file), 0);
  ASSERT_EQ(rename(fresh.c_str(), path.c_str()), 0);
  ASSERT_EQ(Decisions(), "Bf6w");

  // The second ask for "Cigj" is the real check: had the decision been stored behind the NUL byte,
  // it would not be found, the next bit (0) would be drawn and the answer would turn to off.
  gWord = 0b01;  // on, then off were it drawn again
  EXPECT_FALSE(SplitTest::IsDecided("Tlte")) << "nothing after the NUL byte counts";
  EXPECT_TRUE(SplitTest::IsOn("Cigj"));
  EXPECT_TRUE(SplitTest::IsOn("Cigj"));
  EXPECT_TRUE(SplitTest::IsDecided("Cigj"));
  EXPECT_EQ(Decisions(), "Bf6wCigj");
  EXPECT_EQ(gDraws, 1);
}

TEST_F(SplitTestTest, ADecisionAfterAValueEndingInAnUpperCaseLetterStartsATokenOfItsOwn) {
  // Damaged values: appended straight after the capital, the decision would lengthen the last token
  // and be lost, and the test drawn again at every ask.
  const struct {
    const char* stored;
    const char* name;
    const char* after;
  } cases[] = {
      {"Bf6wTltqFh6lTA", "Cigj", "Bf6wTltqFh6lTA Cigj"},
      {"Bf6wXY", "Delta", "Bf6wXY Deltaon"},
      {"Bf6wTAB", "Cigj", "Bf6wTAB Cigj"},  // "TAB " is 4 characters, yet decides no test
  };
  gWord = 0x7FFFFFFF;  // every bit drawn is 1: on
  // Without the blank, "Bf6wXY" and "Deltaon" would join into the token "XYDeltaon", since a
  // capital after a capital starts no token. Its stem "XYDelta" does not match "Delta", so the
  // test would stay undecided.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, c.stored);
    EXPECT_TRUE(SplitTest::IsOn(c.name));
    EXPECT_TRUE(SplitTest::IsDecided(c.name));
    EXPECT_TRUE(SplitTest::IsOn(c.name));
    EXPECT_EQ(Decisions(), c.after) << "drawn and stored once";
    // "Bf6w" is the off form of "Bf6k", as k + 12 is w. The answer is false although every bit is
    // 1, which shows that it was read and not drawn.
    EXPECT_FALSE(SplitTest::IsOn("Bf6k")) << "the earlier decisions read as before";
  }
  const char* on = "TARVELAltspeechtotextplacementon";
  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, "Bf6wRV");
  EXPECT_TRUE(SplitTest::GetVariant(on, "TARVELAltspeechtotextplacementoff"));
  EXPECT_EQ(Decisions(), std::string("Bf6wRV ") + on);
  EXPECT_FALSE(SplitTest::IsOn("Bf6k"));
  // The three cases and the variant take four bits in all, well within the 31 of one word.
  EXPECT_EQ(gDraws, 1);
}

TEST_F(SplitTestTest, OnAndOffSuffixesDecideLongerNames) {
  const struct {
    const char* stored;
    const char* name;
    bool on;
  } cases[] = {
      {"Gammaon", "Gamma", true},
      {"Gammaoff", "Gamma", false},
      {"CigjGammaoffBf6k", "Gamma", false},
      {"Gamon", "Gamma", true},  // a stored stem decides every name that begins with it
      {"Tltq", "Tlte", false},
  };
  // The suffix is cut off and the rest compared as a prefix of the name: "Gammaoff" leaves 5
  // characters, "Gammaoff" minus "off", and "Gamon" leaves "Gam", which "Gamma" begins with.
  for (const auto& c : cases) {
    SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, c.stored);
    EXPECT_EQ(SplitTest::IsOn(c.name), c.on) << c.stored;
    EXPECT_EQ(Decisions(), c.stored) << "nothing drawn or stored";
  }
  EXPECT_EQ(gDraws, 0);

  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, "Cigj");
  // Nothing has been drawn in this test so far, so this word is the one the pool takes; its lowest
  // bit turns "Delta" on.
  gWord = 1;
  EXPECT_TRUE(SplitTest::IsOn("Delta"));
  EXPECT_EQ(Decisions(), "CigjDeltaon");
}

TEST_F(SplitTestTest, VariantAppendsExactlyOneNameAndThenAnswersFromIt) {
  const char* on = "TARVELAltspeechtotextplacementon";
  const char* off = "TARVELAltspeechtotextplacementoff";
  gWord = 0;
  // Bit 0 picks the second name, which is stored whole, with no suffix added. The first name is
  // searched for first, so it must not occur inside the second; these two differ in their last
  // letters.
  EXPECT_FALSE(SplitTest::GetVariant(on, off));
  EXPECT_EQ(Decisions(), off);
  EXPECT_FALSE(SplitTest::GetVariantForward(on, off));
  EXPECT_EQ(Decisions(), off);
  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, on);
  EXPECT_TRUE(SplitTest::GetVariant(on, off));
  EXPECT_EQ(gDraws, 1);
}

TEST_F(SplitTestTest, DecidedAnswersFromTheStoredDecisionsAndDrawsNothing) {
  const char* on = "TARVELAltspeechtotextplacementon";
  const char* off = "TARVELAltspeechtotextplacementoff";
  const struct {
    const char* stored;
    bool cigj;     // IsDecided("Cigj")
    bool gamma;    // IsDecided("Gamma")
    bool variant;  // IsVariantDecided(on, off)
  } cases[] = {
      {"", false, false, false},
      {"Cigj", true, false, false},
      {"Cigv", true, false, false},  // off: j + 12
      {"Cigk", false, false, false},
      {"TltqGammaoff", false, true, false},
      {"CigvTARVELAltspeechtotextplacementoff", true, false, true},
      {"TARVELAltspeechtotextplacementonP4vc", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, c.stored);
    EXPECT_EQ(c.cigj, SplitTest::IsDecided("Cigj"));
    EXPECT_EQ(c.gamma, SplitTest::IsDecided("Gamma"));
    EXPECT_EQ(c.variant, SplitTest::IsVariantDecided(on, off));
    EXPECT_EQ(Decisions(), c.stored) << "nothing stored";
  }
  EXPECT_FALSE(SplitTest::IsDecided(""));
  // An empty name would be found in any text by strstr, so empty and null names are turned away
  // before the search.
  EXPECT_FALSE(SplitTest::IsVariantDecided("", nullptr));
  EXPECT_EQ(gDraws, 0);

  // What a draw stores is decided from then on.
  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName, "");
  (void)SplitTest::IsOn("Cigj");
  (void)SplitTest::GetVariant(on, off);
  // The word is 0 here, so both draws come out off and "Cigv" is stored for "Cigj". Being decided
  // does not depend on which way the draw went.
  EXPECT_TRUE(SplitTest::IsDecided("Cigj"));
  EXPECT_TRUE(SplitTest::IsVariantDecided(on, off));
}

TEST_F(SplitTestTest, PoolGivesLowBitsFirstAndRefillsAfter31Draws) {
  gWord = 0x55555555 & 0x7FFFFFFF;  // bits 1, 0, 1, 0, ...
  for (int i = 0; i < 31; ++i) {
    // The number between a letter and the closing "x" keeps any name from occurring inside
    // another, so each call finds nothing stored and takes a fresh bit.
    std::string name =
        "T" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + "x";
    EXPECT_EQ(SplitTest::GetVariant((name + "on").c_str(), (name + "off").c_str()), i % 2 == 0)
        << i;
  }
  EXPECT_EQ(gDraws, 1);
  // This is the 32nd bit. After 31 shifts the pool is 0, not negative, so only the count of bits
  // taken brings about the refill.
  SplitTest::GetVariant("Lastyes", "Lastno");
  EXPECT_EQ(gDraws, 2);
}

TEST(Random31Test, StaysWithin31Bits) {
  int32_t mixed = 0;
  for (int i = 0; i < 64; ++i) {
    int32_t value = Random31();
    // The pool treats a negative word as empty, so a negative number here would make it refill at
    // every draw.
    EXPECT_GE(value, 0);
    mixed |= value;
  }
  EXPECT_GT(mixed, 0xFFFF) << "high bits are used too";
}

}  // namespace
