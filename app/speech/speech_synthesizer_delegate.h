#pragma once

class LSignalObject;

// What the speech synthesizer tells when it has finished speaking: the delegate sets the signal
// object it was made with (one byte of value 1 into its pipe), so that a thread waiting on the
// signal wakes. The signal is the caller's and must outlive the delegate. Called on any thread.
class LSpeechSynthesizerDelegate {
 public:
  explicit LSpeechSynthesizerDelegate(LSignalObject* signal) : signal_(signal) {}

  // The synthesizer finished, whether it spoke to the end or was stopped.
  void SpeechSynthesizerDidFinishSpeaking(bool finishedSpeaking);

 private:
  LSignalObject* signal_;
};
