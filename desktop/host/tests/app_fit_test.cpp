/*
 * Tests fit, which places and sizes a window to a monitor's work area. It expects the primary
 * monitor to be asked first and the current monitor only when the primary is absent or its query
 * fails; when neither gives a monitor, nothing is moved or sized. Parameterised cases cover each
 * combination, and a separate test expects a failed move still to be followed by the resize.
 */
#include <gtest/gtest.h>

#include "app/fit.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;

// "known" sets the monitor on the window, "fails" makes its query return an error, and expected is
// the full call log.
struct FitCase {
  const char* name;
  bool primary_known;
  bool primary_fails;
  bool current_known;
  bool current_fails;
  Calls expected;
};

// Lets gtest print a case by its monitor states; "fails" is shown in place of "known" when both
// are set.
void PrintTo(const FitCase& c, std::ostream* os) {
  const auto monitor = [](bool known, bool fails) {
    return fails ? "fails" : known ? "known" : "unknown";
  };
  *os << "primary " << monitor(c.primary_known, c.primary_fails) << ", current "
      << monitor(c.current_known, c.current_fails);
}

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FallsBackFromPrimaryToCurrentToNothing) {
  const FitCase& c = GetParam();
  fake::FakeApp app;
  auto w = app.add_window();
  // The two monitors have distinct work areas, so the set_position and set_size arguments show
  // which one was used.
  if (c.primary_known) w->primary = fake::monitor_with_work_area(0, 25, 1920, 1055);
  if (c.current_known) w->current = fake::monitor_with_work_area(1920, 0, 1280, 1000);
  if (c.primary_fails) app.log->failing.insert("primary_monitor");
  if (c.current_fails) app.log->failing.insert("current_monitor");
  fit(*w);
  EXPECT_EQ(app.calls(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, FitTest,
    ::testing::Values(
        FitCase{"primary", true, false, true, false,
                {"primary_monitor", "set_position(0,25)", "set_size(1920,1055)"}},
        FitCase{"no_primary", false, false, true, false,
                {"primary_monitor", "current_monitor", "set_position(1920,0)",
                 "set_size(1280,1000)"}},
        FitCase{"primary_error", true, true, true, false,
                {"primary_monitor", "current_monitor", "set_position(1920,0)",
                 "set_size(1280,1000)"}},
        FitCase{"neither", false, false, false, false, {"primary_monitor", "current_monitor"}},
        FitCase{"both_errors", true, true, true, true, {"primary_monitor", "current_monitor"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fit, FailedMoveStillSetsSize) {
  fake::FakeApp app;
  auto w = app.add_window();
  // A monitor left of the origin gives a negative x, which is passed on unchanged.
  w->primary = fake::monitor_with_work_area(-1280, 0, 1280, 984);
  app.log->failing.insert("set_position");
  fit(*w);
  EXPECT_EQ(app.calls(), (Calls{"primary_monitor", "set_position(-1280,0)", "set_size(1280,984)"}));
}

}  // namespace
}  // namespace velmo
