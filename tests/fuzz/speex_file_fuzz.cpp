// The Speex decoder component over arbitrary files: the Ogg pages, the stream header and the
// packets of the input are decoded into a WAV file, as the sound file opener has it done.
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_temp_folder.h"

extern "C" int DecodeSpeex(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = WriteFuzzFile("input.spx", data, size);
  std::string output = FuzzTempFolder() + "/output.wav";
  std::string name = "speexdec";
  char* argv[] = {name.data(), input.data(), output.data()};
  (void)DecodeSpeex(3, argv);
  remove(output.c_str());
  return 0;
}
