/*
 * Checks the GTK store-twin helpers: read_twin_switch maps setting text to a TwinSwitch, and
 * twin_checked_on accepts one number pair. PaintWitness judges whether a draw after an update set
 * the store as its source. move_into_twin copies a rectangle of store pixels into the twin, zeroes
 * them in the store and records the rows it took.
 */
#include <gtest/gtest.h>

#include "shell/gtk/store_twin.h"

namespace velmo::shell::gtk {
namespace {

TEST(StoreTwin, SwitchReadsAutoOnOffAndFlagsAnythingElse) {
  struct Case {
    const char* value;
    TwinSwitch want;
  };
  // Unset and empty read as Auto; matching is exact, so a change of case or a trailing space gives
  // Unknown.
  for (const Case& c : {Case{nullptr, TwinSwitch::Auto}, Case{"", TwinSwitch::Auto},
                        Case{"auto", TwinSwitch::Auto}, Case{"on", TwinSwitch::On},
                        Case{"off", TwinSwitch::Off}, Case{"0", TwinSwitch::Unknown},
                        Case{"OFF", TwinSwitch::Unknown}, Case{"off ", TwinSwitch::Unknown}})
    EXPECT_EQ(read_twin_switch(c.value), c.want) << (c.value ? c.value : "(unset)");
}

TEST(StoreTwin, CheckedOnlyOnTheMeasuredRelease) {
  // Of the pairs tried, only (2, 50) passes.
  EXPECT_TRUE(twin_checked_on(2, 50));
  EXPECT_FALSE(twin_checked_on(2, 48));
  EXPECT_FALSE(twin_checked_on(2, 52));
  EXPECT_FALSE(twin_checked_on(3, 50));
}

// end() reports a miss only for a draw begun after updated() in which the store source was not set
// to the context given to begin(); each draw is judged once.
TEST(StoreTwin, WitnessMissesOnlyADrawAfterAnUpdateThatSetNoStore) {
  int a = 0, b = 0;
  PaintWitness w;
  EXPECT_FALSE(w.end()) << "no draw begun";

  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.store_source(&a);
  EXPECT_FALSE(w.end()) << "painted through the store";

  EXPECT_FALSE(w.begin(&a));
  EXPECT_FALSE(w.end()) << "no update since the last draw: not judged";

  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.store_source(&b);
  EXPECT_TRUE(w.end()) << "the store went to another context";
  EXPECT_FALSE(w.end()) << "a draw is judged once";

  w.updated();
  w.store_source(&a);
  EXPECT_FALSE(w.begin(&a));
  EXPECT_TRUE(w.end()) << "a source set between draws counts for none";
}

TEST(StoreTwin, ADrawLeftOpenIsJudgedWhenTheNextBegins) {
  int a = 0;
  PaintWitness w;
  w.updated();
  EXPECT_FALSE(w.begin(&a));
  w.updated();
  // begin() judges a draw still open before starting the next, reporting its miss.
  EXPECT_TRUE(w.begin(&a)) << "the last draw never ended and set no store";
  w.store_source(&a);
  EXPECT_FALSE(w.begin(&a)) << "the second draw set the store";
}

// A store and its twin of 4 x 3 pixels; a pixel is one uint32_t, 0 transparent.
struct Pair {
  uint32_t store[3][4] = {};
  uint32_t twin[3][4] = {};
  Written written;

  // Corners are x0, y0 inclusive and x1, y1 exclusive, so (0, 0, 4, 3) spans the grid.
  void move(int x0, int y0, int x1, int y1) {
    // A row of 4 pixels takes 16 bytes, the width passed with each buffer.
    move_into_twin({reinterpret_cast<unsigned char*>(store), 16},
                   {reinterpret_cast<unsigned char*>(twin), 16}, written, x0, y0, x1, y1);
  }
};

TEST(StoreTwin, MovesUpdatesIntoTheTwinAndWipesTheStore) {
  Pair p;
  p.store[1][1] = 0x80402010;
  p.store[1][2] = 0xff000000;
  p.move(0, 0, 4, 3);
  EXPECT_EQ(p.twin[1][1], 0x80402010u);
  EXPECT_EQ(p.twin[1][2], 0xff000000u);
  EXPECT_EQ(p.store[1][1], 0u);
  EXPECT_EQ(p.store[1][2], 0u);
  EXPECT_EQ(p.twin[0][0], 0u);
  // Only the row that held pixels was taken.
  EXPECT_EQ(p.written.y0, 1);
  EXPECT_EQ(p.written.y1, 2);
  EXPECT_EQ(p.written.x0, 0);
  // The written range spans the rect's full width, 0 to 4, though only columns 1 and 2 held
  // pixels.
  EXPECT_EQ(p.written.x1, 4);
}

TEST(StoreTwin, AnUpdateOfNothingTouchesNoFreshRow) {
  Pair p;
  p.move(0, 0, 4, 3);
  EXPECT_TRUE(p.written.empty());
}

TEST(StoreTwin, PixelsTurningTransparentAreWipedFromTheTwin) {
  // Without this a pet that moves leaves trails: the update is all zero where it was.
  Pair p;
  p.store[0][0] = 0xffffffff;
  p.store[2][3] = 0xff00ff00;
  p.move(0, 0, 4, 3);
  p.move(0, 0, 1, 1);  // the pixel at (0, 0) turned transparent
  EXPECT_EQ(p.twin[0][0], 0u);
  EXPECT_EQ(p.twin[2][3], 0xff00ff00u) << "outside the update";
  // This covers (3, 2), now zero in the store, so the twin loses it there.
  p.move(2, 1, 4, 3);  // the rows the twin took, in part
  EXPECT_EQ(p.twin[2][3], 0u);
}

TEST(StoreTwin, OnlyTheUpdatedRectMoves) {
  Pair p;
  p.store[0][0] = 1;
  p.store[0][3] = 2;
  p.move(2, 0, 4, 1);
  EXPECT_EQ(p.twin[0][3], 2u);
  EXPECT_EQ(p.twin[0][0], 0u);
  EXPECT_EQ(p.store[0][0], 1u) << "outside the update, the store keeps it";
  EXPECT_EQ(p.written.x0, 2);
}

}  // namespace
}  // namespace velmo::shell::gtk
