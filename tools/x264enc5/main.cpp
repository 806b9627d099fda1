// x264enc5: the H.264 encoder process that X264ComponentEncoder runs, on libx264.
//
// It takes no arguments and speaks little-endian request-reply messages on its standard input and
// output, each request a 32-bit command word and its record:
//   1 configuration (327 bytes)  -> header length, marker, the header's bytes
//   2 frame (56 bytes)           -> packet reply (29 bytes); the packet follows the frame's planes
//   3 drain (20 bytes)           -> packet reply; the packet lies at the start of the shared memory
//   4 close (the marker)         -> the marker; then the program ends
// Frames and packets pass through the shared-memory file whose path the configuration names.
//
// Packets and the header are Annex B (start codes), with the parameter sets before every key
// frame; there are no B-frames, so packets come in input order with dts = pts, in the frame
// numbers' units (milliseconds). Exit status 0 after the close message or at the end of the
// input, 1 on a malformed message, an encoder error or a packet that does not fit.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

extern "C" {
#include <x264.h>
}

#include "image/format/yuv_matrix.h"
#include "tools/tool_io/tool_io.h"

namespace {

constexpr uint32_t kMarker = 0x00012345;
constexpr size_t kConfigurationBytes = 327;
constexpr size_t kFrameRecordBytes = 56;
constexpr size_t kDrainRecordBytes = 20;
constexpr size_t kPacketReplyBytes = 29;
constexpr size_t kPathBytes = 256;
constexpr size_t kProfileBytes = 20;
constexpr float kDefaultRateFactor = 23.0f;
constexpr int kBt709Code = 1;  // the colour primaries, transfer and matrix of BT.709

template <typename T>
T Load(const uint8_t* at) {
  T value;
  memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Store(uint8_t* at, T value) {
  memcpy(at, &value, sizeof value);
}

struct Configuration {
  bool globalHeader = false;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t aspectNum = 0;
  uint32_t aspectDen = 0;
  double rateFactor = 0;
  uint32_t threads = 0;
  char path[kPathBytes + 1] = {};
  char profile[kProfileBytes + 1] = {};
  uint32_t bitRateKbps = 0;
};

Configuration ParseConfiguration(const uint8_t* record) {
  Configuration c;
  c.globalHeader = record[0] != 0;
  c.width = Load<uint32_t>(record + 1);
  c.height = Load<uint32_t>(record + 5);
  c.aspectNum = Load<uint32_t>(record + 9);
  c.aspectDen = Load<uint32_t>(record + 13);
  c.rateFactor = Load<double>(record + 25);
  c.threads = Load<uint32_t>(record + 33);
  memcpy(c.path, record + 37, kPathBytes);
  memcpy(c.profile, record + 294, kProfileBytes);
  c.bitRateKbps = Load<uint32_t>(record + 315);
  return c;
}

// The shared memory, mapped whole.
struct Mapping {
  uint8_t* data = nullptr;
  uint64_t size = 0;

  bool Map(const char* path) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
      return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
      close(fd);
      return false;
    }
    void* address = mmap(nullptr, size_t(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (address == MAP_FAILED)
      return false;
    data = static_cast<uint8_t*>(address);
    size = uint64_t(info.st_size);
    return true;
  }
  bool Holds(uint64_t offset, uint64_t bytes) const {
    return offset <= size && bytes <= size - offset;
  }
};

class Encoder {
 public:
  ~Encoder() {
    if (encoder_)
      x264_encoder_close(encoder_);
  }

  // Opens the encoder; the header (parameter sets) goes into `header` when asked for.
  bool Open(const Configuration& c, uint8_t** header, int* headerBytes) {
    x264_param_t param;
    if (x264_param_default_preset(&param, "veryfast", nullptr) < 0)
      return false;
    param.i_csp = X264_CSP_I420;
    param.i_width = int(c.width);
    param.i_height = int(c.height);
    param.i_threads = int(c.threads);
    param.i_bframe = 0;
    param.b_annexb = 1;
    param.b_repeat_headers = 1;
    param.b_vfr_input = 1;
    param.i_timebase_num = 1;
    param.i_timebase_den = 1000;
    param.i_log_level = X264_LOG_ERROR;
    // HD pictures come with BT.709 colour (as the image library converts them): the stream says so.
    if (int64_t(c.width) * int64_t(c.height) >= kHdYuvMatrixPixels) {
      param.vui.i_colorprim = kBt709Code;
      param.vui.i_transfer = kBt709Code;
      param.vui.i_colmatrix = kBt709Code;
    }
    if (c.aspectNum > 0 && c.aspectDen > 0) {
      param.vui.i_sar_width = int(c.aspectNum);
      param.vui.i_sar_height = int(c.aspectDen);
    }
    if (c.bitRateKbps > 0 && c.rateFactor <= 0) {
      param.rc.i_rc_method = X264_RC_ABR;
      param.rc.i_bitrate = int(c.bitRateKbps);
    } else {
      param.rc.i_rc_method = X264_RC_CRF;
      param.rc.f_rf_constant = c.rateFactor > 0 ? float(c.rateFactor) : kDefaultRateFactor;
    }
    if (c.profile[0] && x264_param_apply_profile(&param, c.profile) < 0)
      return false;
    encoder_ = x264_encoder_open(&param);
    if (!encoder_)
      return false;
    *headerBytes = 0;
    if (!c.globalHeader)
      return true;
    x264_nal_t* nals = nullptr;
    int count = 0;
    int bytes = x264_encoder_headers(encoder_, &nals, &count);
    if (bytes < 0 || count < 1)
      return false;
    // The NAL payloads of one call lie one after another in x264's buffer.
    *header = nals[0].p_payload;
    *headerBytes = bytes;
    return true;
  }

  // Encodes `picture` (null: a delayed frame) into `out` (`room` bytes); the reply's fields.
  bool Encode(x264_picture_t* picture, uint8_t* out, uint64_t room, uint8_t* reply) {
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t coded;
    int bytes = x264_encoder_encode(encoder_, &nals, &count, picture, &coded);
    if (bytes < 0 || uint64_t(bytes) > room)
      return false;
    if (bytes > 0)
      memcpy(out, nals[0].p_payload, size_t(bytes));
    Store<uint64_t>(reply, uint64_t(bytes));
    Store<int64_t>(reply + 8, bytes > 0 ? coded.i_pts : 0);
    Store<int64_t>(reply + 16, bytes > 0 ? coded.i_pts : 0);
    reply[24] = bytes > 0 && coded.b_keyframe ? 1 : 0;
    Store<uint32_t>(reply + 25, kMarker);
    return true;
  }

  bool HasDelayedFrames() const { return x264_encoder_delayed_frames(encoder_) > 0; }

 private:
  x264_t* encoder_ = nullptr;
};

bool HandleFrame(Encoder& encoder, const Mapping& mapping, const Configuration& c) {
  uint8_t record[kFrameRecordBytes];
  if (!ReadExactly(STDIN_FILENO, record, sizeof record))
    return false;
  x264_picture_t picture;
  x264_picture_init(&picture);
  picture.img.i_csp = X264_CSP_I420;
  picture.img.i_plane = 3;
  for (int plane = 0; plane < 3; ++plane) {
    const uint32_t offset = Load<uint32_t>(record + 4 * plane);
    const uint32_t size = Load<uint32_t>(record + 12 + 4 * plane);
    const uint32_t stride = Load<uint32_t>(record + 24 + 4 * plane);
    const uint64_t rows = plane == 0 ? c.height : c.height / 2;
    const uint64_t width = plane == 0 ? c.width : c.width / 2;
    if (!mapping.Holds(offset, size) || stride < width || uint64_t(stride) * rows > size)
      return false;
    picture.img.plane[plane] = mapping.data + offset;
    picture.img.i_stride[plane] = int(stride);
  }
  const uint32_t total = Load<uint32_t>(record + 36);
  picture.i_pts = Load<int64_t>(record + 44);
  if (!mapping.Holds(total, 0))
    return false;
  uint8_t reply[kPacketReplyBytes];
  return encoder.Encode(&picture, mapping.data + total, mapping.size - total, reply) &&
         WriteExactly(STDOUT_FILENO, reply, sizeof reply);
}

bool HandleDrain(Encoder& encoder, const Mapping& mapping) {
  uint8_t record[kDrainRecordBytes];
  if (!ReadExactly(STDIN_FILENO, record, sizeof record))
    return false;
  uint8_t reply[kPacketReplyBytes] = {};
  Store<uint32_t>(reply + 25, kMarker);
  // While frames are still in flight in the encoder's threads a call may give nothing: an empty
  // reply would end the caller's drain with those frames lost, so keep asking until a frame
  // comes out or none is left.
  while (encoder.HasDelayedFrames()) {
    if (!encoder.Encode(nullptr, mapping.data, mapping.size, reply))
      return false;
    if (Load<uint64_t>(reply) > 0)
      break;
  }
  return WriteExactly(STDOUT_FILENO, reply, sizeof reply);
}

int Run() {
  uint32_t command = 0;
  if (!ReadExactly(STDIN_FILENO, &command, sizeof command))
    return 0;
  uint8_t record[kConfigurationBytes];
  if (command != 1 || !ReadExactly(STDIN_FILENO, record, sizeof record))
    return 1;
  const Configuration c = ParseConfiguration(record);
  Mapping mapping;
  Encoder encoder;
  uint8_t* header = nullptr;
  int headerBytes = 0;
  if (c.width == 0 || c.height == 0 || (c.width | c.height) & 1 || !mapping.Map(c.path) ||
      !encoder.Open(c, &header, &headerBytes) || uint64_t(headerBytes) > mapping.size)
    return 1;
  const uint32_t reply[2] = {uint32_t(headerBytes), kMarker};
  if (!WriteExactly(STDOUT_FILENO, reply, sizeof reply) ||
      !WriteExactly(STDOUT_FILENO, header, size_t(headerBytes)))
    return 1;
  while (ReadExactly(STDIN_FILENO, &command, sizeof command)) {
    if (command == 2 && !HandleFrame(encoder, mapping, c))
      return 1;
    if (command == 3 && !HandleDrain(encoder, mapping))
      return 1;
    if (command == 4) {
      uint32_t marker = 0;
      return ReadExactly(STDIN_FILENO, &marker, sizeof marker) &&
                     WriteExactly(STDOUT_FILENO, &kMarker, sizeof kMarker)
                 ? 0
                 : 1;
    }
    if (command < 2 || command > 4)
      return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1)
    return 1;
  // A parent that is gone must not kill the program mid-write: the write fails instead.
  signal(SIGPIPE, SIG_IGN);
  return Run();
}
