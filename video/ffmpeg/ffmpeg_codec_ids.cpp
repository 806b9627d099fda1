/*
 * Translates codec numbers between the FFmpeg 2.x numbering and the AVCodecID values of the FFmpeg
 * being compiled against. Both directions scan the same constant table from the top and stop at
 * the first match, so a single row serves both. No number and no id appears twice, which makes a
 * translation there and back return the starting value.
 */
#include "video/ffmpeg/ffmpeg_codec_ids.h"

namespace {

struct CodecRow {
  int64_t number;  // FFmpeg 2.x
  AVCodecID id;    // FFmpeg 5.1
};

// Packs the first character into the highest byte: 'H', '2', '6', '5' gives 0x48323635. That lies
// far above 0x17004, the largest plain number in the table, so the two kinds cannot collide.
constexpr int64_t FourCharacters(char a, char b, char c, char d) {
  return (static_cast<int64_t>(a) << 24) | (b << 16) | (c << 8) | d;
}

// A new row must repeat neither a number nor an id, since a later duplicate would never be reached
// in that direction.
constexpr CodecRow kRows[] = {
    {0, AV_CODEC_ID_NONE},
    // video
    {1, AV_CODEC_ID_MPEG1VIDEO},
    {2, AV_CODEC_ID_MPEG2VIDEO},
    {5, AV_CODEC_ID_H263},
    {6, AV_CODEC_ID_RV10},
    {7, AV_CODEC_ID_RV20},
    {13, AV_CODEC_ID_MPEG4},
    {14, AV_CODEC_ID_RAWVIDEO},
    {19, AV_CODEC_ID_WMV2},
    {20, AV_CODEC_ID_H263P},
    {22, AV_CODEC_ID_FLV1},
    {25, AV_CODEC_ID_DVVIDEO},
    {26, AV_CODEC_ID_HUFFYUV},
    {28, AV_CODEC_ID_H264},
    {31, AV_CODEC_ID_THEORA},
    {98, AV_CODEC_ID_GIF},
    {108, AV_CODEC_ID_AMV},
    {141, AV_CODEC_ID_VP8},
    {169, AV_CODEC_ID_VP9},
    {FourCharacters('H', '2', '6', '5'), AV_CODEC_ID_HEVC},
    {FourCharacters('A', 'V', '0', '1'), AV_CODEC_ID_AV1},
    // PCM
    {0x10000, AV_CODEC_ID_PCM_S16LE},
    {0x10001, AV_CODEC_ID_PCM_S16BE},
    {0x10004, AV_CODEC_ID_PCM_S8},
    {0x10005, AV_CODEC_ID_PCM_U8},
    {0x10006, AV_CODEC_ID_PCM_MULAW},
    {0x10007, AV_CODEC_ID_PCM_ALAW},
    {0x10008, AV_CODEC_ID_PCM_S32LE},
    {0x10009, AV_CODEC_ID_PCM_S32BE},
    {0x1000C, AV_CODEC_ID_PCM_S24LE},
    {0x1000D, AV_CODEC_ID_PCM_S24BE},
    {0x10014, AV_CODEC_ID_PCM_F32BE},
    {0x10015, AV_CODEC_ID_PCM_F32LE},
    {0x10016, AV_CODEC_ID_PCM_F64BE},
    {0x10017, AV_CODEC_ID_PCM_F64LE},
    {0x10018, AV_CODEC_ID_PCM_BLURAY},
    // ADPCM, AMR
    {0x11013, AV_CODEC_ID_ADPCM_IMA_AMV},
    {0x12000, AV_CODEC_ID_AMR_NB},
    {0x12001, AV_CODEC_ID_AMR_WB},
    // other audio
    {0x15000, AV_CODEC_ID_MP2},
    {0x15001, AV_CODEC_ID_MP3},
    {0x15002, AV_CODEC_ID_AAC},
    {0x15003, AV_CODEC_ID_AC3},
    {0x15004, AV_CODEC_ID_DTS},
    {0x15005, AV_CODEC_ID_VORBIS},
    {0x15007, AV_CODEC_ID_WMAV1},
    {0x15008, AV_CODEC_ID_WMAV2},
    // subtitles
    {0x17000, AV_CODEC_ID_DVD_SUBTITLE},
    {0x17002, AV_CODEC_ID_TEXT},
    {0x17004, AV_CODEC_ID_SSA},
};

}  // namespace

AVCodecID AvCodecIdFromFfmpeg2Number(int64_t number) {
  for (const CodecRow& row : kRows)
    if (row.number == number)
      return row.id;
  return AV_CODEC_ID_NONE;
}

// AV_CODEC_ID_NONE has a row of its own and gives 0, so only an id absent from the table gives -1.
int64_t Ffmpeg2NumberFromAvCodecId(AVCodecID id) {
  for (const CodecRow& row : kRows)
    if (row.id == id)
      return row.number;
  return -1;
}
