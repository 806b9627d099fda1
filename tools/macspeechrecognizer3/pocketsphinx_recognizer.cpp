// macspeechrecognizer3.so: the speech component library, on Debian's PocketSphinx with its US
// English model. It offers the one locale "en-US", needs no permission and runs on the device.
// Each task is one utterance: the audio fed is turned into 16 kHz 16-bit mono and decoded as it
// comes; ending the task's audio ends the utterance, and a task whose hypothesis is empty fails
// with the service's "no speech" code. Its one export is the class object (kRecognizerClassSymbol).

#include <pocketsphinx.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/speech/speech_recognizer.h"
#include "tools/macspeechrecognizer3/pcm_to_speech_rate.h"

namespace {

constexpr char kLocale[] = "en-US";
// The decoder's fast settings: every second frame scored, and a narrower search. A draft
// transcript does not need the last bit of accuracy, and full decoding takes most of the audio's
// own length.
constexpr char kFrameDownsampling[] = "2";
constexpr char kMaxActiveHmms[] = "3000";
constexpr char kMaxWordsPerFrame[] = "5";
// The partial text is worked out again after this much new audio (2 s at 16 kHz): each working out
// traces back through the whole utterance so far.
constexpr size_t kPartialTextSamples = 32000;
constexpr char kNoSpeechDescription[] = "No speech detected";
constexpr char kNoSpeechReason[] = "The decoder found no words in the audio.";
constexpr char kCancelledDescription[] = "Recognition request was canceled";

// The decoder's configuration and the decoder itself, freed together.
struct DecoderDeleter {
  void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
struct ConfigDeleter {
  void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};

class PocketSphinxRecognizer : public speech::Recognizer {
 public:
  PocketSphinxRecognizer() {
    const std::string model = TARVEL_POCKETSPHINX_MODELDIR "/en-us";
    const std::string hmm = model + "/en-us";
    const std::string lm = model + "/en-us.lm.bin";
    const std::string dict = model + "/cmudict-en-us.dict";
    config_.reset(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                              "-dict", dict.c_str(), "-logfn", "/dev/null", "-ds",
                              kFrameDownsampling, "-maxhmmpf", kMaxActiveHmms, "-maxwpf",
                              kMaxWordsPerFrame, nullptr));
    if (config_)
      decoder_.reset(ps_init(config_.get()));
  }

  bool IsAvailable() override { return decoder_ != nullptr; }
  bool SupportsOnDeviceRecognition() override { return true; }

  bool StartProcessing() override {
    if (!decoder_ || inUtterance_ || ps_start_utt(decoder_.get()) < 0)
      return false;
    inUtterance_ = true;
    state_ = speech::kTaskStarting;
    ClearTask();
    return true;
  }

  void Reset() override {
    EndUtterance();
    ClearTask();
    state_ = speech::kTaskStarting;
  }

  bool AppendPcmSamples(const void* samples,
                        int64_t frameCount,
                        double sampleRate,
                        bool isStereo,
                        bool isFloat) override {
    if (!inUtterance_ || !samples || frameCount < 0)
      return false;
    state_ = speech::kTaskRunning;
    pcm_.clear();
    converter_.Append(samples, frameCount, sampleRate, isStereo, isFloat, &pcm_);
    if (!Decode())
      return false;
    samplesSincePartial_ += pcm_.size();
    if (samplesSincePartial_ >= kPartialTextSamples) {
      samplesSincePartial_ = 0;
      const char* partial = ps_get_hyp(decoder_.get(), nullptr);
      text_ = partial ? partial : "";
    }
    return true;
  }

  void StopProcessing(bool cancel) override {
    if (!inUtterance_)
      return;
    if (cancel) {
      EndUtterance();
      Fail(speech::kErrorRequestCanceled, kCancelledDescription, "");
      return;
    }
    pcm_.clear();
    converter_.Flush(&pcm_);
    (void)Decode();
    EndUtterance();
    const char* hypothesis = ps_get_hyp(decoder_.get(), nullptr);
    text_ = hypothesis ? hypothesis : "";
    if (text_.empty()) {
      Fail(speech::kErrorNoSpeech, kNoSpeechDescription, kNoSpeechReason);
      return;
    }
    done_ = true;
    state_ = speech::kTaskCompleted;
  }

  speech::TaskState GetTaskState() override { return state_; }
  bool IsProcessingDone() override { return done_; }

  bool GetTaskError(speech::RecognitionError* error) override {
    if (!error_.code)
      return false;
    *error = error_;
    return true;
  }

  // While the task runs, the partial text as last worked out.
  std::string GetTranscription() override { return text_; }

 private:
  bool Decode() {
    return pcm_.empty() ||
           ps_process_raw(decoder_.get(), pcm_.data(), pcm_.size(), FALSE, FALSE) >= 0;
  }

  void EndUtterance() {
    if (inUtterance_)
      ps_end_utt(decoder_.get());
    inUtterance_ = false;
  }

  void ClearTask() {
    text_.clear();
    samplesSincePartial_ = 0;
    error_ = speech::RecognitionError{};
    done_ = false;
    pcm_.clear();
    converter_.Flush(&pcm_);
    pcm_.clear();
  }

  void Fail(int code, const char* description, const char* reason) {
    error_.code = code;
    error_.description = description;
    error_.failureReason = reason;
    state_ = speech::kTaskCompleted;
  }

  std::unique_ptr<cmd_ln_t, ConfigDeleter> config_;
  std::unique_ptr<ps_decoder_t, DecoderDeleter> decoder_;
  PcmToSpeechRate converter_;
  std::vector<int16_t> pcm_;
  size_t samplesSincePartial_ = 0;
  bool inUtterance_ = false;
  speech::TaskState state_ = speech::kTaskStarting;
  std::string text_;
  speech::RecognitionError error_;
  bool done_ = false;
};

class PocketSphinxRecognizerClass : public speech::RecognizerClass {
 public:
  std::vector<std::string> GetSupportedLocales() override { return {kLocale}; }
  speech::AuthorizationStatus GetAuthorizationStatus() override { return speech::kAuthorized; }
  void RequestAuthorization() override {}
  std::unique_ptr<speech::Recognizer> Create(const char* localeIdentifier) override {
    if (!localeIdentifier || std::strcmp(localeIdentifier, kLocale) != 0)
      return nullptr;
    return std::make_unique<PocketSphinxRecognizer>();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) speech::RecognizerClass* LMacSpeechRecognizer() {
  static PocketSphinxRecognizerClass recognizerClass;
  return &recognizerClass;
}
