/*
 * Checks ComputeStandardLayout against numbers worked out by hand, without a window. The first
 * test compares complete frame lists for two window sizes; the second varies width, height and the
 * pane switches around the smallest notes width. A change to a metric or a rounding in the layout
 * shifts many of the expected frames at once.
 */
#include "app/mainwindow/chrome/standard_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Frames = std::vector<StandardLayoutFrame>;

// uw 7, uh 16, scale 1: g 2, r 20, e 1, m 18, q 2, hw 4, p 5, button height 58; the list and the
// panes worked out by hand from the rules for each case.
TEST(StandardLayoutTest, EveryControlFrameFollowsTheRowAndPaneRules) {
  // In the first case the panes' area ends at 420 and the divider stays at 200, so the notes start
  // at 207 and are 420 - 207 - 2 = 211 high. In the second the divider is raised from 100 to 128 +
  // 25 - 1 = 152; the area is 620 - 159 = 461 high, the video 3 * 461 / 2 = 691 wide, and the
  // notes keep 309.
  struct Case {
    const char* what;
    StandardLayoutInput in;
    int columnWidth;
    int edges[4];
    // In the order of placement, because the frames are compared index by index.
    Frames frames;
  } cases[] = {
      {"700 x 500 under a 40-pixel toolbar, notes only",
       {.top = 40,
        .width = 700,
        .height = 500,
        .uw = 7,
        .uh = 16,
        .scale = 1,
        .largeToolbarHeight = 40,
        .smallToolbarHeight = 25,
        .videoShown = false,
        .notesWanted = true,
        .dividerPosition = 200,
        .dividerThickness = 7},
       96,
       {430, 590, 630, 670},
       {{1001, 0, 40, 700, 25},
        {1006, 2, 424, 94, 18},
        {1054, 2, 442, 94, 58},
        {1059, 98, 442, 94, 58},
        {1005, 98, 424, 379, 18},
        {1060, 194, 442, 94, 58},
        {1061, 290, 442, 94, 58},
        {1062, 386, 442, 94, 58},
        {1003, 482, 424, 94, 19},
        {1063, 482, 442, 94, 58},
        {1007, 584, 419, 116, 20},
        {2001, 578, 422, 2, 76},
        {1008, 582, 437, 116, 19},
        {1009, 582, 461, 116, 19},
        {1013, 582, 480, 116, 18},
        {1015, 0, 207, 700, 211},
        {1000, 0, 65, 700, 135}}},
      {"1000 x 700, video and notes, the divider held below the toolbars",
       {.top = 0,
        .width = 1000,
        .height = 700,
        .uw = 7,
        .uh = 16,
        .scale = 1,
        .largeToolbarHeight = 0,
        .smallToolbarHeight = 25,
        .videoShown = true,
        .notesWanted = true,
        .dividerPosition = 100,
        .dividerThickness = 7},
       138,
       {730, 890, 930, 970},
       {{1001, 0, 0, 1000, 25},
        {1006, 2, 624, 136, 18},
        {1054, 2, 642, 136, 58},
        {1059, 140, 642, 136, 58},
        {1005, 140, 624, 547, 18},
        {1060, 278, 642, 136, 58},
        {1061, 416, 642, 136, 58},
        {1062, 554, 642, 136, 58},
        {1003, 692, 624, 136, 19},
        {1063, 692, 642, 136, 58},
        {1007, 836, 619, 164, 20},
        {2001, 830, 622, 2, 76},
        {1008, 834, 637, 164, 19},
        {1009, 834, 661, 164, 19},
        {1013, 834, 680, 164, 18},
        {1016, 0, 159, 691, 459},
        {1015, 691, 159, 309, 459},
        {1000, 0, 25, 1000, 127}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StandardLayout layout = ComputeStandardLayout(c.in);
    EXPECT_EQ(c.columnWidth, layout.columnWidth);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(c.edges[i], layout.statusEdges[i]) << i;
    EXPECT_EQ(-1, layout.statusEdges[4]);
    // Stops here on a different count, since the loop below indexes both lists.
    ASSERT_EQ(c.frames.size(), layout.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const StandardLayoutFrame& want = c.frames[i];
      const StandardLayoutFrame& got = layout.frames[i];
      EXPECT_EQ(want, got) << "control " << want.id << " got " << got.id << " (" << got.x << ", "
                           << got.y << ", " << got.width << ", " << got.height << ")";
    }
  }
}

TEST(StandardLayoutTest, NotesPaneNeedsTwentyOnePixelsAndTheSetting) {
  // uh 16: the panes' area ends at height - 80; the divider at 127 (its lowest place without
  // toolbars) with thickness 7 leaves height - 214 for the panes.
  struct Case {
    // The height sets the video's width, and the window's width then decides what remains for the
    // notes: 668 leaves 454 for the panes and 681 for the video, so widths of 701 and 700 give 20
    // and 19.
    int width, height;
    bool video, notes;
    // Worked out even when the notes are switched off, as long as the video is laid out.
    int notesWidth;
    // Shown needs more than 19 pixels and placed at least 21, so 20 is the one width where they
    // differ.
    bool shown, placed;
  } cases[] = {
      {700, 667, true, true, 21, true, true},     // video 3 x 453 / 2 = 679
      {701, 668, true, true, 20, true, false},    // video 681: the pane is hidden
      {700, 668, true, true, 19, false, false},   // video 681
      {700, 667, true, false, 21, false, false},  // "showtypepad" off
      {700, 667, false, false, 0, false, false},  // neither pane: no divider
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " x " << c.height << " video " << c.video << " notes " << c.notes);
    StandardLayoutInput in{.width = c.width,
                           .height = c.height,
                           .uw = 7,
                           .uh = 16,
                           .videoShown = c.video,
                           .notesWanted = c.notes,
                           .dividerPosition = 0,
                           .dividerThickness = 7};
    const StandardLayout layout = ComputeStandardLayout(in);
    EXPECT_EQ(c.video || c.notes, layout.dividerUsed);
    // With neither pane the layout leaves these two fields at their defaults, so there is nothing
    // to compare.
    if (layout.dividerUsed) {
      EXPECT_EQ(127, layout.dividerPosition);
      EXPECT_EQ(c.notesWidth, layout.notesWidth);
    }
    EXPECT_EQ(c.shown, layout.notesShown);
    EXPECT_EQ(c.placed, layout.notesPlaced);
    bool notesFrame = false;
    // 1015 is the id of the notes pane. Its frame must be in the list exactly when notesPlaced is
    // set, so the flag and the frames cannot drift apart.
    for (const StandardLayoutFrame& f : layout.frames)
      notesFrame = notesFrame || f.id == 1015;
    EXPECT_EQ(c.placed, notesFrame);
  }
}

}  // namespace
