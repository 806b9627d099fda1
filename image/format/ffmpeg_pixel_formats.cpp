#include "image/format/ffmpeg_pixel_formats.h"

namespace {

struct PixelFormatNumber {
  int ffmpeg2Number;
  AVPixelFormat format;
};

// The pixel formats the program names, by their FFmpeg 2.x numbers: those of the image formats, and
// those the video decoder treats specially (4:2:2 for deinterlacing, 10-bit 4:2:0 in its usage
// statistics).
constexpr PixelFormatNumber kPixelFormatNumbers[] = {
    {0, AV_PIX_FMT_YUV420P},      {1, AV_PIX_FMT_YUYV422},   {2, AV_PIX_FMT_RGB24},
    {3, AV_PIX_FMT_BGR24},        {4, AV_PIX_FMT_YUV422P},   {12, AV_PIX_FMT_YUVJ420P},
    {13, AV_PIX_FMT_YUVJ422P},    {25, AV_PIX_FMT_NV12},     {28, AV_PIX_FMT_RGBA},
    {30, AV_PIX_FMT_BGRA},        {44, AV_PIX_FMT_RGB565LE}, {46, AV_PIX_FMT_RGB555LE},
    {72, AV_PIX_FMT_YUV420P10LE},
};

}  // namespace

AVPixelFormat AvPixelFormatFromFfmpeg2Number(int number) {
  for (const PixelFormatNumber& row : kPixelFormatNumbers) {
    if (row.ffmpeg2Number == number)
      return row.format;
  }
  return AV_PIX_FMT_NONE;
}

int Ffmpeg2NumberFromAvPixelFormat(AVPixelFormat format) {
  for (const PixelFormatNumber& row : kPixelFormatNumbers) {
    if (row.format == format)
      return row.ffmpeg2Number;
  }
  return -1;
}
