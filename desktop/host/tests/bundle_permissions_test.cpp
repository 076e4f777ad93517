/*
 * Tests the permission set built for the page: which calls admit passes for which window and page
 * URL, which URLs count as the app's own origin, the shape of every grant, and how window-label
 * patterns match. The set is built once and shared by all tests through permissions(). Each admit
 * case passes its window label as both the window and the page-view label.
 */
#include <string>

#include <gtest/gtest.h>

#include "bundle/permissions.h"

using velmo::PermissionSet;

namespace {

const PermissionSet& permissions() {
  // The set is built on the first call and shared by every later test.
  static const PermissionSet set = [] {
    auto made = velmo::make_permission_set();
    EXPECT_TRUE(made.ok());
    return made.value();
  }();
  return set;
}

// This is the URL the cat window loads: the app's scheme, its own host and the desktop query.
constexpr const char* kPage = "velmo://localhost/index.html?desktop=1";

struct Case {
  const char* call;
  const char* window;
  const char* origin;
  // This records whether admit must succeed for this call, window and origin.
  bool admitted;
};

}  // namespace

TEST(Permissions, AdmitsWhatThePageUsesAndRefusesTheRest) {
  // A module call needs an exact grant for the cat window, so a trailing space or a changed case
  // in the module name gets none. Scheme comparison ignores case, but window labels and hosts are
  // compared exactly.
  const Case cases[] = {
      // What the page does.
      {"plugin:event|listen", "cat", kPage, true},
      {"set_interactive", "cat", kPage, true},
      {"plugin:window|scale_factor", "cat", kPage, true},
      {"VELMO://localhost/index.html", "cat", kPage, true},  // an app command; the table decides
      // Window, page-view and application changers are not granted.
      {"plugin:window|set_ignore_cursor_events", "cat", kPage, false},
      {"plugin:window|set_position", "cat", kPage, false},
      {"plugin:window|set_size", "cat", kPage, false},
      {"plugin:window|set_focus", "cat", kPage, false},
      {"plugin:window|set_visible_on_all_workspaces", "cat", kPage, false},
      {"plugin:window|show", "cat", kPage, false},
      {"plugin:window|hide", "cat", kPage, false},
      {"plugin:window|close", "cat", kPage, false},
      {"plugin:window|start_dragging", "cat", kPage, false},
      {"plugin:webview|set_webview_size", "cat", kPage, false},
      {"plugin:app|exit", "cat", kPage, false},
      {"plugin:app|hide", "cat", kPage, false},
      // Unknown or malformed module calls.
      {"plugin:nothing|here", "cat", kPage, false},
      {"plugin:event|listen ", "cat", kPage, false},
      {"plugin:EVENT|listen", "cat", kPage, false},
      {"plugin:", "cat", kPage, false},
      // Only the window labelled exactly "cat".
      {"plugin:event|listen", "Cat", kPage, false},
      {"plugin:event|listen", "cats", kPage, false},
      {"plugin:event|listen", "cat\n", kPage, false},
      {"plugin:event|listen", " cat", kPage, false},
      {"plugin:event|listen", "dog", kPage, false},
      {"plugin:event|listen", "", kPage, false},
      // Only pages of our own scheme.
      {"plugin:event|listen", "cat", "https://example.com/index.html", false},
      {"plugin:event|listen", "cat", "http://localhost/index.html", false},
      {"plugin:event|listen", "cat", "file:///work/web/index.html", false},
      {"plugin:event|listen", "cat", "velmox://localhost/index.html", false},
      {"plugin:event|listen", "cat", "about:blank", false},
      {"plugin:event|listen", "cat", "", false},
      {"plugin:event|listen", "cat", "VELMO://localhost/index.html", true},
      {"set_interactive", "cat", "https://example.com/", false},
      {"set_interactive", "cat", "", false},
      // Only our own host under our scheme.
      {"plugin:event|listen", "cat", "velmo://elsewhere/index.html", false},
      {"set_interactive", "cat", "velmo://elsewhere/index.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " from " + c.window + " at " + c.origin);
    auto result = permissions().admit(c.call, c.window, c.window, c.origin);
    EXPECT_EQ(result.ok(), c.admitted);
    if (!result.ok()) {
      // Each refusal must name the refused call in its message.
      EXPECT_NE(result.error().message.find(c.call), std::string::npos);
    }
  }
}

TEST(Permissions, OnlyOurOwnOriginIsLocal) {
  struct O {
    const char* uri;
    bool local;
  };
  const O cases[] = {
      {"velmo://localhost/index.html?desktop=1", true},
      {"velmo://localhost/", true},
      {"velmo://localhost", true},
      {"velmo://localhost?desktop=1", true},
      {"velmo://localhost#top", true},
      {"Velmo://localhost/src/main.js", true},
      // Other hosts under our scheme are other origins.
      {"velmo://elsewhere/index.html", false},
      {"velmo://localhost.evil/index.html", false},
      {"velmo://localhostx/", false},
      {"velmo://LOCALHOST/index.html", false},
      {"velmo://local%68ost/", false},
      {"velmo://localhost:8080/", false},
      {"velmo://user@localhost/", false},
      {"velmo://evil@localhost/", false},
      {"velmo:///index.html", false},
      {"velmo:localhost/index.html", false},
      {"velmo:/localhost/index.html", false},
      {"velmo://", false},
      {"velmo", false},
      {"http://localhost/", false},
      {"", false},
  };
  // A local origin has the app's scheme, in any case, and exactly the host localhost with nothing
  // else in the authority: no port, user, percent escape or upper-case host. Paths, queries and
  // fragments are allowed.
  for (const auto& c : cases) EXPECT_EQ(velmo::is_local_origin(c.uri), c.local) << c.uri;
}

TEST(Permissions, AnAppCommandIsAdmittedInAnyWindowOfALocalPage) {
  // App commands are not tied to the cat window or to a known name; only the origin decides.
  EXPECT_TRUE(permissions().admit("set_interactive", "dog", "dog", kPage).ok());
  EXPECT_TRUE(permissions().admit("no_such_command", "cat", "cat", kPage).ok());
}

TEST(Permissions, EveryGrantIsOneLocalRuleForCatAndNoneChangesAnything) {
  const PermissionSet& set = permissions();
  // Allowed maps each module call to its rules; nothing is denied or scoped, and the app declares
  // no permissions of its own.
  ASSERT_FALSE(set.allowed.empty());
  EXPECT_TRUE(set.allowed.contains("plugin:event|listen"));
  EXPECT_TRUE(set.denied.empty());
  EXPECT_TRUE(set.scopes.empty());
  EXPECT_TRUE(set.global_scopes.empty());
  EXPECT_FALSE(set.app_declares_permissions);
  // Operations that change something start with one of these.
  const char* changers[] = {"set", "show", "hide", "close", "focus", "minimize", "maximize",
                            "unmaximize", "toggle", "center", "start", "exit", "restart",
                            "create", "destroy", "emit", "request"};
  for (const auto& [call, rules] : set.allowed) {
    SCOPED_TRACE(call);
    EXPECT_TRUE(velmo::is_module_call(call));
    // The operation is the text after '|', for example listen for plugin:event|listen.
    const std::string operation = call.substr(call.find('|') + 1);
    // This is a prefix check, so set_position and show are caught by set and show.
    for (const char* verb : changers) EXPECT_FALSE(operation.starts_with(verb));
    // Each grant holds exactly one rule, for the window cat only, with no page-view labels, a
    // local origin and no scope.
    ASSERT_EQ(rules.size(), 1u);
    ASSERT_EQ(rules[0].windows.size(), 1u);
    EXPECT_EQ(rules[0].windows[0].text(), "cat");
    EXPECT_TRUE(rules[0].webviews.empty());
    EXPECT_EQ(rules[0].origin, velmo::OriginKind::local);
    EXPECT_FALSE(rules[0].has_scope);
  }
}

TEST(LabelPattern, WildcardsAndLiterals) {
  struct P {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // In a label pattern, ? matches one character and * matches any run of characters; every other
  // character, even . + ( [, is literal, so a+ does not match aa.
  const P cases[] = {
      {"cat", "cat", true},     {"cat", "ca", false},      {"c?t", "cot", true},
      {"c*", "cat-2", true},    {"c*", "dog", false},      {"a.b", "a.b", true},
      {"a.b", "axb", false},    {"(x)[y]", "(x)[y]", true}, {"a+", "aa", false},
  };
  for (const auto& c : cases) {
    auto p = velmo::LabelPattern::compile(c.pattern);
    // compile returns a Result, and every pattern here must compile.
    ASSERT_TRUE(p.ok()) << c.pattern;
    EXPECT_EQ(p->matches(c.label), c.matches) << c.pattern << " / " << c.label;
  }
}
