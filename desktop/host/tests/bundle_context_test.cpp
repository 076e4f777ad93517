/*
 * Checks the context built from the compiled page store: its config fields, the package data
 * parsed from the version text, icons, permissions, pages and injected bridge scripts. It then
 * checks the single cat window's flags, which version texts the parser accepts and rejects, and
 * the built-in icon's pixels. Last, it checks that the compiled-in bridge script equals its source
 * file and posts to the handler the shell registers.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "bundle/bridge.h"
#include "bundle/context.h"

using velmo::SemVer;

TEST(Context, BuildContextGivesEveryField) {
  auto built = velmo::build_context(velmo::PageStore::compiled());
  // ASSERT ends the test here on failure, so value() below is only read from a successful build;
  // the error message is printed with the failure.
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
  // Plugins is a JSON value that must be an object, not null or an array, and must have no
  // members.
  EXPECT_TRUE(c.config.plugins.is_object() && c.config.plugins.empty());
  EXPECT_TRUE(c.config.global_bridge);
  EXPECT_FALSE(c.config.csp.has_value());
  EXPECT_FALSE(c.config.dev_csp.has_value());
  EXPECT_TRUE(c.config.capabilities.empty());
  EXPECT_EQ(c.config.scheme, velmo::kLocalScheme);

  EXPECT_EQ(c.package.name, "Velmo");
  // The fields are major, minor, patch, pre-release and build, in the order the parser tests below
  // also use; 0.1.0 has neither suffix.
  EXPECT_EQ(c.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(c.package.authors, "");
  EXPECT_EQ(c.package.description, "");
  EXPECT_EQ(c.package.package_name, "velmo");

  EXPECT_FALSE(c.app_icon.has_value());
  EXPECT_FALSE(c.tray_icon.has_value());
  EXPECT_EQ(c.default_icon.width, 32u);
  EXPECT_EQ(c.default_icon.height, 32u);
  EXPECT_EQ(c.default_icon.rgba.data(), velmo::default_icon().rgba.data()) << "copied, not referred to";

  // The arguments are the call, the window label, the page-view label and the page URL; a module
  // call from the cat window on the local host must pass.
  EXPECT_TRUE(c.permissions.admit("plugin:event|listen", "cat", "cat", "velmo://localhost/").ok());
  EXPECT_TRUE(c.pages.lookup("/index.html").has_value());

  ASSERT_EQ(c.bridge_scripts.size(), 1u);
  EXPECT_EQ(c.bridge_scripts[0], velmo::kBridgeScript);
  // The script must define the __velmoHost global that pages call listen and invoke on.
  EXPECT_NE(c.bridge_scripts[0].find("__velmoHost"), std::string_view::npos);
}

TEST(Context, TheCatWindowIsAHiddenTransparentOverlay) {
  const velmo::Config config = velmo::make_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const velmo::WindowConfig* w = velmo::find_window(config, "cat");
  ASSERT_NE(w, nullptr);
  // Label lookup is case-sensitive, so "Cat" finds nothing.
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
  // A hyphen after '+' belongs to the build text, so the pre-release part stays empty.
  EXPECT_EQ(velmo::parse_semver("1.0.0+x-y").value(), (SemVer{1, 0, 0, "", "x-y"}));
  EXPECT_NE(velmo::parse_semver("0.1.0").value(), (SemVer{0, 1, 1, "", ""}));
  // Each of these must be refused: too few or too many parts, a leading zero, non-digits, an empty
  // suffix after its sign, an empty identifier between dots, surrounding spaces, a sign, and a
  // number too large for the field.
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "a.b.c", "0.1.0-", "0.1.0+",
                          "0..1", " 0.1.0", "0.1.0 ", "-1.0.0", "0.1.0-a..b",
                          "99999999999999999999.0.0"}) {
    auto parsed = velmo::parse_semver(bad);
    EXPECT_FALSE(parsed.ok()) << bad;
    if (!parsed.ok()) {
      // Each refusal message must contain the word version.
      EXPECT_NE(parsed.error().message.find("version"), std::string::npos);
    }
  }
}

TEST(DefaultIcon, ThirtyTwoSquareRgbaWithTransparentCornersAndTheCatInside) {
  const velmo::IconView icon = velmo::default_icon();
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The RGBA bytes are row-major, four per pixel, with alpha last. Pixel (1,0) reads index
  // (0*32+1)*4+3 = 7, and 32*32*4 gives the 4096 bytes asserted above.
  auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0);

  int transparent = 0, opaque = 0, cream = 0;
  int left = 32, right = -1, top = 32, bottom = -1;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* p = &icon.rgba[(y * 32 + x) * 4];
      if (p[3] == 0) ++transparent;
      // Only fully opaque pixels count toward the bounding box and the colour count; partly
      // transparent pixels are skipped.
      if (p[3] != 255) continue;
      ++opaque;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
      if (p[0] == 252 && p[1] == 239 && p[2] == 226) ++cream;
    }
  // Every opaque pixel must fall within columns 1 to 28 and rows 6 to 25.
  EXPECT_GE(left, 1);
  EXPECT_LE(right, 28);
  EXPECT_GE(top, 6);
  EXPECT_LE(bottom, 25);
  EXPECT_GT(cream, 100) << "a cream cat";
  EXPECT_GT(transparent, 400);
  EXPECT_GT(opaque, 250);
}

TEST(BridgeScript, CompiledInTextIsTheFileByteForByte) {
  // VELMO_BRIDGE_JS is the path of the source file; binary mode keeps its line endings byte-exact.
  std::ifstream in(VELMO_BRIDGE_JS, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(velmo::kBridgeScript, file);
}

TEST(BridgeScript, PostsToTheHandlerTheShellRegisters) {
  // The handler name must appear as a property access followed by a semicolon, as in
  // messageHandlers.<name>;.
  const std::string channel = std::string("messageHandlers.") + velmo::kBridgeHandler + ";";
  EXPECT_NE(velmo::kBridgeScript.find(channel), std::string_view::npos);
}
