/*
 * Checks that the delegate's finish callback sets the signal it was built with. Two bytes are
 * asked for but one arrives, so the callback writes exactly one.
 */
#include "app/speech/speech_synthesizer_delegate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/threads/signal_object.h"

namespace {

TEST(SpeechSynthesizerDelegateTest, FinishingWritesOneByteOfOneToTheSignal) {
  LSignalObject signal;
  LSpeechSynthesizerDelegate delegate(&signal);
  EXPECT_FALSE(signal.IsSet());
  delegate.SpeechSynthesizerDidFinishSpeaking(true);
  EXPECT_TRUE(signal.Wait(0));
  char bytes[2] = {0, 0};
  EXPECT_EQ(read(signal.readFd, bytes, sizeof bytes), 1);
  EXPECT_EQ(bytes[0], 1);
}

}  // namespace
