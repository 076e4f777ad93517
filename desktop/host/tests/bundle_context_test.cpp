#include <string>

#include <gtest/gtest.h>

#include "bundle/bridge.h"
#include "bundle/context.h"

using velmo::SemVer;

TEST(Context, BuildContextGivesEveryField) {
  auto built = velmo::build_context(velmo::PageStore::compiled());
  ASSERT_TRUE(built.ok()) << built.error().message;
  const velmo::Context& c = built.value();

  EXPECT_EQ(c.config.product_name, "Velmo");
  EXPECT_EQ(c.config.version, "0.1.0");
  EXPECT_FALSE(c.config.identifier.empty());
  EXPECT_EQ(c.config.page_folder, "../../web");
  EXPECT_EQ(c.config.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_TRUE(c.config.plugins.is_object() && c.config.plugins.empty());
  EXPECT_TRUE(c.config.global_bridge);
  EXPECT_FALSE(c.config.csp.has_value());
  EXPECT_FALSE(c.config.dev_csp.has_value());
  EXPECT_TRUE(c.config.capabilities.empty());
  EXPECT_EQ(c.config.scheme, velmo::kLocalScheme);

  EXPECT_EQ(c.package.name, "Velmo");
  EXPECT_EQ(c.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(c.package.authors, "");
  EXPECT_EQ(c.package.description, "");
  EXPECT_EQ(c.package.package_name, "velmo");

  EXPECT_FALSE(c.app_icon.has_value());
  EXPECT_FALSE(c.tray_icon.has_value());
  EXPECT_EQ(c.default_icon.width, 32u);
  EXPECT_EQ(c.default_icon.height, 32u);
  EXPECT_EQ(c.default_icon.rgba.data(), velmo::default_icon().rgba.data()) << "copied, not referred to";

  EXPECT_TRUE(c.permissions.admit("plugin:event|listen", "cat", "cat", "velmo://localhost/").ok());
  EXPECT_TRUE(c.pages.lookup("/index.html").has_value());

  ASSERT_EQ(c.bridge_scripts.size(), 1u);
  EXPECT_EQ(c.bridge_scripts[0], velmo::kBridgeScript);
  EXPECT_NE(c.bridge_scripts[0].find("__velmoHost"), std::string_view::npos);
}

TEST(Context, TheCatWindowIsAHiddenTransparentOverlay) {
  const velmo::Config config = velmo::make_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const velmo::WindowConfig* w = velmo::find_window(config, "cat");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(velmo::find_window(config, "Cat"), nullptr);
  EXPECT_TRUE(w->create);
  EXPECT_EQ(w->url, "index.html?desktop=1");
  EXPECT_FALSE(w->title.has_value());
  EXPECT_EQ(w->width, 800);
  EXPECT_EQ(w->height, 600);
  EXPECT_FALSE(w->x.has_value() || w->y.has_value() || w->center);
  EXPECT_FALSE(w->resizable);
  EXPECT_FALSE(w->focus);
  EXPECT_TRUE(w->focusable);
  EXPECT_TRUE(w->transparent);
  EXPECT_FALSE(w->visible);
  EXPECT_FALSE(w->decorations);
  EXPECT_TRUE(w->always_on_top);
  EXPECT_TRUE(w->skip_taskbar);
  EXPECT_FALSE(w->shadow);
  EXPECT_FALSE(w->visible_on_all_workspaces);
  EXPECT_TRUE(w->maximizable && w->minimizable && w->closable);
  EXPECT_FALSE(w->fullscreen || w->maximized || w->always_on_bottom || w->content_protected);
  EXPECT_TRUE(w->drag_drop_enabled);
}

TEST(SemVerParse, AcceptsTheFormAndRejectsTheRest) {
  EXPECT_EQ(velmo::parse_semver("0.1.0").value(), (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(velmo::parse_semver("10.20.30-rc.1+build.5").value(),
            (SemVer{10, 20, 30, "rc.1", "build.5"}));
  EXPECT_EQ(velmo::parse_semver("1.0.0+x-y").value(), (SemVer{1, 0, 0, "", "x-y"}));
  EXPECT_NE(velmo::parse_semver("0.1.0").value(), (SemVer{0, 1, 1, "", ""}));
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "a.b.c", "0.1.0-", "0.1.0+",
                          "0..1", " 0.1.0", "0.1.0 ", "-1.0.0", "0.1.0-a..b",
                          "99999999999999999999.0.0"}) {
    auto parsed = velmo::parse_semver(bad);
    EXPECT_FALSE(parsed.ok()) << bad;
    if (!parsed.ok()) EXPECT_NE(parsed.error().message.find("version"), std::string::npos);
  }
}
