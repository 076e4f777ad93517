/*
 * Tests cursor_pass. Each pass queries the cursor, the window's outer position and its scale
 * factor, turns the cursor into window-relative coordinates divided by the scale, and emits a
 * "cursor" event only when these differ from the last values kept in FeedState. FeedState also
 * counts passes in tick, and a pass whose tick lands on a multiple of 100 refits the window to the
 * primary monitor before querying. cursor_payload writes the pair as compact JSON that reads back
 * to the same doubles and writes non-finite values as null.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/cursor_feed.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;
using Emitted = std::vector<std::pair<std::string, std::string>>;

struct Feed {
  fake::FakeApp app;
  std::shared_ptr<fake::FakeWindow> window = app.add_window();
  FeedState state;

  // Every pass reuses the same state, so change detection can be seen across calls.
  void pass() { cursor_pass(app, *window, state); }
  size_t sent() const { return app.emitted.size(); }
};

TEST(CursorFeed, FirstPassSendsThenOnlyChanges) {
  Feed f;
  f.app.cursor = {10, 20};
  f.pass();
  // The two later passes see the same cursor and send nothing.
  f.pass();
  f.pass();
  EXPECT_EQ(f.app.emitted, (Emitted{{"cursor", R"({"x":10,"y":20})"}}));
  f.app.cursor = {11, 20};
  f.pass();
  EXPECT_EQ(f.app.emitted.back().second, R"({"x":11,"y":20})");
  EXPECT_EQ(f.sent(), 2u);
}

TEST(CursorFeed, WindowMoveWithStillPointerSendsOnce) {
  Feed f;
  f.app.cursor = {500, 400};
  f.pass();
  f.window->position = {100, 50};
  f.pass();
  f.pass();
  // The pointer stays at (500,400) while the window moves to (100,50), so the second payload is
  // (500-100, 400-50) = (400,350).
  EXPECT_EQ(f.app.emitted, (Emitted{{"cursor", R"({"x":500,"y":400})"},
                                    {"cursor", R"({"x":400,"y":350})"}}));
}

TEST(CursorFeed, ScaleAndNegativePositions) {
  struct Case {
    double cx, cy;
    int32_t wx, wy;
    double scale;
    const char* payload;
  };
  // Worked cases: (1100-1000)/2 = 50 and (650-600)/2 = 25; -300-0 = -300 and 10-40 = -30 at scale
  // 1; 1/1.5 = 0.666….
  const Case cases[] = {
      {1000, 600, 1000, 600, 2, R"({"x":0,"y":0})"},
      {1100, 650, 1000, 600, 2, R"({"x":50,"y":25})"},
      {-300, 10, 0, 40, 1, R"({"x":-300,"y":-30})"},
      {1, 0, 0, 0, 1.5, R"({"x":0.6666666666666666,"y":0})"},
  };
  for (const Case& c : cases) {
    Feed f;
    f.app.cursor = {c.cx, c.cy};
    f.window->position = {c.wx, c.wy};
    f.window->scale = c.scale;
    f.pass();
    ASSERT_EQ(f.sent(), 1u);
    EXPECT_EQ(f.app.emitted[0].second, c.payload);
  }
}

TEST(CursorFeed, AFailedQuerySkipsThePassButAllThreeAreAsked) {
  for (const char* op : {"cursor_position", "outer_position", "scale_factor"}) {
    SCOPED_TRACE(op);
    Feed f;
    f.app.cursor = {5, 5};
    f.pass();
    f.app.calls().clear();

    // With one query failing, all three queries are still made, nothing is emitted, and last_x
    // keeps the 5 that was sent.
    f.app.log->failing = {op};
    f.app.cursor = {6, 6};
    f.pass();
    EXPECT_EQ(f.app.calls(), (Calls{"cursor_position", "outer_position", "scale_factor"}));
    EXPECT_EQ(f.sent(), 1u);
    EXPECT_EQ(f.state.last_x, 5);

    // The next good pass compares with what was really sent.
    f.app.log->failing.clear();
    // Because the state still holds (5,5), going back there sends nothing, and (6,6) then counts
    // as a change.
    f.app.cursor = {5, 5};
    f.pass();
    EXPECT_EQ(f.sent(), 1u);
    f.app.cursor = {6, 6};
    f.pass();
    EXPECT_EQ(f.sent(), 2u);
  }
}

TEST(CursorFeed, AFailedEmitCountsAsSent) {
  Feed f;
  // The emit fails, but the state is still updated, so the next pass with the same cursor does not
  // try again.
  f.app.log->failing = {"emit"};
  f.app.cursor = {3, 4};
  f.pass();
  f.pass();
  EXPECT_EQ(f.sent(), 1u);
  EXPECT_EQ(f.state.last_x, 3);
  EXPECT_EQ(f.state.last_y, 4);
}

// NaN compares unequal to every coordinate, so the first pass always sends, whatever the cursor
// is.
TEST(CursorFeed, StartsUnsentAndAtTickZero) {
  FeedState s;
  EXPECT_EQ(s.tick, 0u);
  EXPECT_TRUE(std::isnan(s.last_x));
  EXPECT_TRUE(std::isnan(s.last_y));
}

TEST(CursorFeed, RefitsOnEveryHundredthPassIncludingTheWrap) {
  Feed f;
  // A refit needs a primary monitor with a work area to size the window to.
  f.window->primary = fake::monitor_with_work_area(0, 0, 640, 480);
  auto refits = [&] {
    int n = 0;
    for (const auto& c : f.app.calls()) n += c == "primary_monitor";
    return n;
  };
  // tick is advanced before it is tested, so passes 1 to 99 leave it at 1 to 99 and only the
  // hundredth pass reaches 100.
  for (int i = 0; i < 99; ++i) f.pass();
  EXPECT_EQ(refits(), 0);
  f.app.calls().clear();
  f.pass();  // pass 100: the refit comes before the queries
  EXPECT_EQ(f.app.calls(), (Calls{"primary_monitor", "set_position(0,0)", "set_size(640,480)",
                                  "cursor_position", "outer_position", "scale_factor"}));
  for (int i = 0; i < 100; ++i) f.pass();
  EXPECT_EQ(refits(), 2);

  f.app.calls().clear();
  // Starting just below the 32-bit maximum checks that the increment wraps to 0 and that 0 counts
  // as a multiple of 100.
  f.state.tick = 4294967294u;
  f.pass();  // 4294967295: not a multiple of 100
  EXPECT_EQ(refits(), 0);
  f.pass();  // wraps to 0
  EXPECT_EQ(f.state.tick, 0u);
  EXPECT_EQ(refits(), 1);
  f.pass();
  EXPECT_EQ(refits(), 1);
}

TEST(CursorPayload, NumbersReadBackToTheSameDoubles) {
  // The values include the smallest subnormal, the largest double, a third and a signed zero case,
  // so the output must be the shortest text that reads back exactly.
  const double values[] = {0.1, 1e-300, -1e-300, 1.0 / 3, 123456789.125, -0.5, 5e-324,
                           1.7976931348623157e308, 0};
  for (double v : values) {
    std::string text = cursor_payload(v, -v);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(' '), std::string::npos);
    auto parsed = nlohmann::json::parse(text);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed["x"].get<double>(), v);
    EXPECT_EQ(parsed["y"].get<double>(), -v);
    // The x key must come before the y key.
    EXPECT_LT(text.find("\"x\""), text.find("\"y\""));
  }
  // This pins the exact text, not just a value that parses back the same.
  EXPECT_EQ(cursor_payload(0.1, 1e-300), R"({"x":0.1,"y":1e-300})");
}

TEST(CursorPayload, NonFiniteIsNull) {
  EXPECT_EQ(cursor_payload(NAN, INFINITY), R"({"x":null,"y":null})");
  EXPECT_EQ(cursor_payload(-INFINITY, 2), R"({"x":null,"y":2})");
}

}  // namespace
}  // namespace velmo
