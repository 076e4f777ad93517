/*
 * Tests setup. The expected order is: set the accessory activation policy, find the "cat" window,
 * fit it, turn click-through on, show it on all desktops, show it, build the tray menu, create the
 * tray icon, then start the feed thread through the given Spawn. Failed window operations are
 * ignored. A missing cat window, a menu or tray failure, a missing icon or a spawn failure return
 * an error, and in every case no thread body is recorded.
 */
#include <gtest/gtest.h>

#include "app/setup.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;

// Records the feed thread's body instead of starting it.
struct SpawnRecorder {
  // Each body passed to spawn is stored here and is never started.
  std::vector<std::function<void()>> bodies;
  std::optional<std::string> error;
  // When error is set, the returned Spawn fails with that message and records nothing.
  Spawn spawn() {
    return [this](std::function<void()> body) -> Status {
      if (error) return fail(*error);
      bodies.push_back(std::move(body));
      return ok();
    };
  }
};

struct Fixture {
  fake::FakeApp app;
  std::shared_ptr<fake::FakeWindow> window = app.add_window();
  SpawnRecorder threads;
  // A primary work area lets fit produce visible set_position and set_size calls.
  Fixture() { window->primary = fake::monitor_with_work_area(0, 27, 1440, 846); }
  Status run() { return setup(app, threads.spawn()); }
};

const Calls kMenu = {"create_menu_item(feed)",  "create_menu_item(wand)",
                     "create_menu_item(settings)", "create_separator",
                     "create_menu_item(refit)", "create_menu_item(quit)",
                     "create_menu(6)"};

// The full call log of a setup run that succeeds, ending with the default icon and the tray icon.
Calls full_setup() {
  Calls c = {"set_activation_policy(accessory)", "window(cat)", "primary_monitor",
             "set_position(0,27)", "set_size(1440,846)", "set_click_through(on)",
             "set_all_desktops(on)", "show"};
  c.insert(c.end(), kMenu.begin(), kMenu.end());
  c.insert(c.end(), {"default_icon", "create_tray_icon(tray)"});
  return c;
}

TEST(Setup, StepsInOrderThenTheFeed) {
  Fixture f;
  ASSERT_TRUE(f.run().ok());
  EXPECT_EQ(f.app.calls(), full_setup());
  ASSERT_EQ(f.threads.bodies.size(), 1u);
  ASSERT_EQ(f.app.trays.size(), 1u);
  EXPECT_EQ(f.app.trays[0].menu.items.size(), 6u);
  // The feed thread holds its own handle of the window.
  EXPECT_GE(f.window.use_count(), 3);
}

TEST(Setup, FailedWindowOperationsDoNotStopIt) {
  Fixture f;
  // Failing current_monitor as well leaves fit with no monitor at all, yet setup still goes on to
  // the tray and the thread.
  f.app.log->failing = {"set_activation_policy", "primary_monitor", "current_monitor",
                        "set_click_through", "set_all_desktops", "show"};
  ASSERT_TRUE(f.run().ok());
  EXPECT_EQ(f.threads.bodies.size(), 1u);
  EXPECT_EQ(f.app.trays.size(), 1u);
}

TEST(Setup, NoCatWindow) {
  fake::FakeApp app;
  app.add_window("other");
  SpawnRecorder threads;
  auto s = setup(app, threads.spawn());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "cat window");
  // The run stops right after the failed window lookup.
  EXPECT_EQ(app.calls(), (Calls{"set_activation_policy(accessory)", "window(cat)"}));
  EXPECT_TRUE(threads.bodies.empty());
}

TEST(Setup, NoDefaultIconAfterTheMenu) {
  Fixture f;
  f.app.icon.reset();
  auto s = f.run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "icon");
  Calls expected = full_setup();
  // default_icon is still asked for; only the tray icon creation that would follow it is missing.
  expected.pop_back();  // no tray icon
  EXPECT_EQ(f.app.calls(), expected);
  EXPECT_TRUE(f.threads.bodies.empty());
}

TEST(Setup, MenuOrTrayFailureEndsIt) {
  {
    Fixture f;
    // failing_item makes creating that menu item fail, so the log ends at that item.
    f.app.failing_item = "refit";
    auto s = f.run();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "item refit failed");
    EXPECT_EQ(f.app.calls().back(), "create_menu_item(refit)");
    EXPECT_TRUE(f.threads.bodies.empty());
  }
  {
    Fixture f;
    f.app.log->failing = {"create_tray_icon"};
    auto s = f.run();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "create_tray_icon failed");
    EXPECT_TRUE(f.threads.bodies.empty());
  }
}

TEST(Setup, SpawnFailure) {
  Fixture f;
  f.threads.error = "Resource temporarily unavailable";
  auto s = f.run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "failed to spawn thread: Resource temporarily unavailable");
  // Spawning is the last step, so the whole call log is still recorded before the failure.
  EXPECT_EQ(f.app.calls(), full_setup());
}

}  // namespace
}  // namespace velmo
