/*
 * Tests build_menu, create_tray and on_tray_menu. build_menu is expected to create five items and
 * one separator in a fixed order and to stop at the first creation that fails. create_tray uses
 * the default icon, the id "tray", the tooltip "Velmo" and on_tray_menu as its handler.
 * on_tray_menu exits with 0 on "quit" without looking anything up; for other ids it looks up the
 * cat window, refits on "refit", emits an event with a null payload for ids like "feed", and on
 * "settings" also makes the window take clicks and focus. Ids with spaces, quotes, Hangul or
 * nothing at all are dropped.
 */
#include <gtest/gtest.h>

#include "app/tray.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;

TEST(TrayMenu, SixEntriesWithTheirLabelsInOrder) {
  fake::FakeApp app;
  auto menu = build_menu(app);
  ASSERT_TRUE(menu.ok());
  EXPECT_EQ(app.calls(), (Calls{"create_menu_item(feed)", "create_menu_item(wand)",
                                "create_menu_item(settings)", "create_separator",
                                "create_menu_item(refit)", "create_menu_item(quit)",
                                "create_menu(6)"}));
  // The separator is the fourth entry, with an empty id and label; every entry is enabled.
  const auto& items = menu->items;
  ASSERT_EQ(items.size(), 6u);
  const std::pair<const char*, const char*> expected[] = {
      {"feed", "밥 주기"},
      {"wand", "낚싯대 들기 / 내려놓기"},
      {"settings", "고양이 꾸미기\u2026"},
      {"", ""},
      {"refit", "제자리(화면 다시 맞추기)"},
      {"quit", "종료"},
  };
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].id, expected[i].first);
    EXPECT_EQ(items[i].label, expected[i].second);
    EXPECT_EQ(items[i].separator, i == 3);
    EXPECT_TRUE(items[i].enabled);
  }
}

TEST(TrayMenu, AFailingCreationStopsTheRest) {
  {
    fake::FakeApp app;
    // Only the item before the failing one was created, and nothing after it.
    app.failing_item = "wand";
    auto menu = build_menu(app);
    ASSERT_FALSE(menu.ok());
    EXPECT_EQ(menu.error().message, "item wand failed");
    EXPECT_EQ(app.calls(), (Calls{"create_menu_item(feed)", "create_menu_item(wand)"}));
  }
  {
    fake::FakeApp app;
    // A failing separator also ends the build at that point.
    app.log->failing.insert("create_separator");
    EXPECT_FALSE(build_menu(app).ok());
    EXPECT_EQ(app.calls().back(), "create_separator");
  }
  {
    fake::FakeApp app;
    app.log->failing.insert("create_menu");
    auto menu = build_menu(app);
    ASSERT_FALSE(menu.ok());
    EXPECT_EQ(menu.error().message, "menu failed");
  }
}

TEST(TrayIcon, DefaultIconTooltipAndHandler) {
  fake::FakeApp app;
  auto w = app.add_window();
  // A one-item menu checks that create_tray passes the given menu through unchanged.
  ASSERT_TRUE(create_tray(app, shell::Menu{{shell::MenuItem{"feed", "밥 주기"}}}).ok());
  ASSERT_EQ(app.trays.size(), 1u);
  const auto& tray = app.trays[0];
  EXPECT_EQ(tray.id, "tray");
  EXPECT_EQ(tray.tooltip, "Velmo");
  EXPECT_EQ(tray.picture.rgba, app.icon->rgba);
  EXPECT_EQ(tray.menu.items.size(), 1u);
  // The handler is on_tray_menu: a choice reaches the page.
  ASSERT_TRUE(tray.on_menu);
  tray.on_menu(app, "wand");
  // Each emitted entry is an event name paired with its payload text, here null.
  EXPECT_EQ(app.emitted.back(), (std::pair<std::string, std::string>{"wand", "null"}));
}

TEST(TrayIcon, NoDefaultIconIsIconAndCreationErrorsPassThrough) {
  fake::FakeApp app;
  app.icon.reset();
  // The icon is checked first, so no tray is created when it is missing.
  auto s = create_tray(app, {});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "icon");
  EXPECT_TRUE(app.trays.empty());

  fake::FakeApp broken;
  broken.log->failing.insert("create_tray_icon");
  auto t = create_tray(broken, {});
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message, "create_tray_icon failed");
}

struct ChoiceCase {
  const char* name;  // the case's name in test listings
  const char* id;
  Calls expected;
};

// Lets gtest print a case by its menu id.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << "menu id \"" << c.id << '"'; }

class TrayChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TrayChoice, Effect) {
  fake::FakeApp app;
  auto w = app.add_window();
  // The 800x560 work area gives the refit case its expected set_position and set_size arguments.
  w->primary = fake::monitor_with_work_area(0, 0, 800, 560);
  on_tray_menu(app, GetParam().id);
  EXPECT_EQ(app.calls(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, TrayChoice,
    ::testing::Values(
        ChoiceCase{"feed", "feed", {"window(cat)", "emit(feed,null)"}},
        ChoiceCase{"wand", "wand", {"window(cat)", "emit(wand,null)"}},
        ChoiceCase{"settings", "settings",
                   {"window(cat)", "emit(settings,null)", "set_click_through(off)", "focus"}},
        ChoiceCase{"refit", "refit",
                   {"window(cat)", "primary_monitor", "set_position(0,0)", "set_size(800,560)"}},
        ChoiceCase{"quit", "quit", {"exit(0)"}},
        // Exact comparison: these are only forwarded as events.
        ChoiceCase{"quit_capitalised", "Quit", {"window(cat)", "emit(Quit,null)"}},
        ChoiceCase{"refit_trailing_space", "refit ", {"window(cat)"}},
        ChoiceCase{"every_allowed_sign", "ns:x/y-z_1", {"window(cat)", "emit(ns:x/y-z_1,null)"}},
        ChoiceCase{"inner_space", "has space", {"window(cat)"}},
        ChoiceCase{"quote", "quote\"", {"window(cat)"}},
        ChoiceCase{"hangul", "밥", {"window(cat)"}},
        ChoiceCase{"empty", "", {"window(cat)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing keeps track of whether settings is open, so a second choice repeats every step.
TEST(TrayChoice, SettingsTwiceEmitsTwiceAndStaysInteractive) {
  fake::FakeApp app;
  app.add_window();
  on_tray_menu(app, "settings");
  on_tray_menu(app, "settings");
  EXPECT_EQ(app.calls(), (Calls{"window(cat)", "emit(settings,null)", "set_click_through(off)",
                                "focus", "window(cat)", "emit(settings,null)",
                                "set_click_through(off)", "focus"}));
}

TEST(TrayChoice, WithoutTheWindowOnlyQuitActs) {
  // Without the cat window, each of these ids records only the failed lookup.
  for (const char* id : {"feed", "wand", "settings", "refit"}) {
    fake::FakeApp app;
    on_tray_menu(app, id);
    EXPECT_EQ(app.calls(), Calls{"window(cat)"}) << id;
  }
  fake::FakeApp app;
  on_tray_menu(app, "quit");
  // quit still exits with 0, and its exit code is recorded in exits.
  EXPECT_EQ(app.exits, std::vector<int>{0});
}

TEST(TrayChoice, FailedEmitStillOpensSettings) {
  fake::FakeApp app;
  app.add_window();
  // Even with the emit and click-through failing, focus is still attempted.
  app.log->failing = {"emit", "set_click_through"};
  on_tray_menu(app, "settings");
  EXPECT_EQ(app.calls(), (Calls{"window(cat)", "emit(settings,null)", "set_click_through(off)",
                                "focus"}));
}

}  // namespace
}  // namespace velmo
