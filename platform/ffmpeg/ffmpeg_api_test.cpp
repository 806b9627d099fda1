/*
 * Exercises the entry-point table twice: against the FFmpeg installed on the machine, which must
 * be present for the first test to pass, and against a folder that does not exist.
 */
#include "platform/ffmpeg/ffmpeg_api.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ffmpeg {
namespace {

TEST(FfmpegApi, DebiansLibrariesOpenByNameAndAnswerEveryEntryPoint) {
  const Api& api = SystemApi();
  ASSERT_TRUE(api.IsComplete());
  EXPECT_EQ(&SystemApi(), &api);  // loaded once
  // 10 * 3 / 2 = 15, computed by libavutil through the looked-up pointer.
  EXPECT_EQ(api.av_rescale(10, 3, 2), 15);
  EXPECT_NE(api.avcodec_find_decoder(AV_CODEC_ID_H264), nullptr);
  // The file names follow the headers' major versions.
  EXPECT_STREQ(LibraryFileName(kAvCodec), "libavcodec.so.59");
  EXPECT_STREQ(LibraryFileName(kSwResample), "libswresample.so.4");
}

TEST(FfmpegApi, AFolderWithoutTheLibrariesOpensNothing) {
  const LibraryHandles handles = OpenLibraries("/nonexistent-folder");
  for (void* handle : handles.handles)
    EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(handles.HasRequired());
  Api api;
  // Fill skips a null handle, so the members keep their null initializers.
  api.Fill(handles);
  EXPECT_FALSE(api.IsComplete());
  EXPECT_EQ(api.av_read_frame, nullptr);
}

}  // namespace
}  // namespace ffmpeg
