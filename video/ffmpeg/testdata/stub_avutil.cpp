// A stand-in libavutil of another major version (56): the loader must refuse it.
extern "C" __attribute__((visibility("default"))) unsigned avutil_version() {
  return (56u << 16) | (70u << 8) | 100u;
}
