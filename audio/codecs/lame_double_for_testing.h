#pragma once

#include <cstdio>
#include <string>
#include <type_traits>

#include "audio/codecs/lame_functions.h"

// A function table for the MP3 writer that records every call with its value ("name=value;") and
// encodes nothing real: each encode call gives one byte per ten frames, the flush 50 bytes. A
// fresh handle reports no bit rate (0), as the library's does.
namespace tarvel::test {

inline std::string& LameCallLog() {
  static std::string log;
  return log;
}

template <class F>
struct LameRecorder;

template <class R, class... A>
struct LameRecorder<R (*)(A...)> {
  template <const char* Name>
  static R Call(A... args) {
    std::string entry = Name;
    if constexpr (sizeof...(A) == 2) {
      auto value = std::get<1>(std::tuple<A...>(args...));
      char text[32];
      if constexpr (std::is_floating_point_v<decltype(value)>)
        snprintf(text, sizeof text, "=%g", double(value));
      else
        snprintf(text, sizeof text, "=%d", int(value));
      entry += text;
    }
    LameCallLog() += entry + ";";
    if constexpr (!std::is_void_v<R>)
      return R{};
  }
};

// The names of the table as static strings, for the recorders.
#define TARVEL_LAME_NAME(name) inline constexpr char kLameName_##name[] = #name;
TARVEL_LAME_ENTRY_POINTS(TARVEL_LAME_NAME)
#undef TARVEL_LAME_NAME

inline LameFunctions RecordingLameFunctions() {
  LameFunctions lame;
#define TARVEL_LAME_RECORD(name) \
  lame.name = &LameRecorder<decltype(lame.name)>::template Call<kLameName_##name>;
  TARVEL_LAME_ENTRY_POINTS(TARVEL_LAME_RECORD)
#undef TARVEL_LAME_RECORD
  lame.lame_init = []() -> lame_global_flags* {
    static char handle;
    LameCallLog() += "lame_init;";
    return reinterpret_cast<lame_global_flags*>(&handle);
  };
  lame.lame_encode_buffer_interleaved_ieee_float = [](lame_global_flags*, const float*, int frames,
                                                      unsigned char* out, int) {
    for (int i = 0; i < frames / 10; ++i)
      out[i] = uint8_t(i);
    return frames / 10;
  };
  lame.lame_encode_flush = [](lame_global_flags*, unsigned char* out, int) {
    for (int i = 0; i < 50; ++i)
      out[i] = 0xEE;
    return 50;
  };
  lame.loaded = true;
  return lame;
}

}  // namespace tarvel::test
