/*
 * Tests dispatch_command and on_page_loaded against a fake app that records each window operation
 * as a string in calls(). The tests expect set_interactive to take a JSON boolean "on": true turns
 * click-through off and focuses, false turns click-through back on and checks storage. Bad
 * arguments or a missing window get an error reply and record no calls, while failed window
 * operations are swallowed and the reply still succeeds. Any name other than exactly
 * "set_interactive" makes dispatch return false and leaves the invocation unanswered.
 */
#include <gtest/gtest.h>

#include "app/command.h"
#include "app/tray.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;
using nlohmann::json;

// Each test builds a fresh app with one window, so the recorded calls start empty.
struct Fixture {
  fake::FakeApp app;
  std::shared_ptr<fake::FakeWindow> window = app.add_window();
};

// Off is the look editor closing: its edits are being stored, so the shell checks the disk.
TEST(SetInteractive, OnTakesClicksAndFocusOffLeavesFocusAndChecksStorage) {
  Fixture f;
  fake::FakeInvocation on("set_interactive", {{"on", true}}, f.window);
  EXPECT_TRUE(dispatch_command(f.app, on));
  // The extra key shows that unknown arguments are tolerated alongside "on".
  fake::FakeInvocation off("set_interactive", {{"on", false}, {"extra", "ignored"}}, f.window);
  EXPECT_TRUE(dispatch_command(f.app, off));
  EXPECT_EQ(f.app.calls(),
            (Calls{"set_click_through(off)", "focus", "set_click_through(on)", "check_storage"}));
  // Each invocation must be answered exactly once, with a success that carries a JSON null.
  for (auto* call : {&on, &off}) {
    ASSERT_EQ(call->replies.size(), 1u);
    ASSERT_TRUE(call->replies[0].ok());
    EXPECT_TRUE(call->replies[0]->is_null());
  }
}

TEST(PageLoaded, AFreshPageLetsClicksThroughAgainAndLeavesTheFocus) {
  Fixture f;
  on_tray_menu(f.app, "settings");  // the editor opens and the window takes clicks
  f.app.calls().clear();
  on_page_loaded(*f.window);  // its web process died and the page came back without the editor
  EXPECT_EQ(f.app.calls(), Calls{"set_click_through(on)"});
  f.app.log->failing = {"set_click_through"};
  on_page_loaded(*f.window);  // ignored, like every window failure after start
}

TEST(SetInteractive, WindowFailuresAreIgnoredAndTheCallSucceeds) {
  Fixture f;
  f.app.log->failing = {"set_click_through", "focus"};
  fake::FakeInvocation call("set_interactive", {{"on", true}}, f.window);
  EXPECT_TRUE(dispatch_command(f.app, call));
  // Focus is still attempted after click-through fails, and the calls keep their order.
  EXPECT_EQ(f.app.calls(), (Calls{"set_click_through(off)", "focus"}));
  ASSERT_EQ(call.replies.size(), 1u);
  EXPECT_TRUE(call.replies[0].ok());
}

TEST(SetInteractive, BadOnIsRejectedWithNoEffect) {
  // None of these is a JSON boolean under the lowercase key "on": a missing key, a string, the
  // numbers 0 and 1, null, an array, or the key spelled with a capital letter.
  const json bad_args[] = {
      json::object(),         {{"on", "false"}}, {{"on", 0}},          {{"on", 1}},
      {{"on", nullptr}},      {{"on", json::array({false})}},          {{"On", false}},
  };
  for (const json& args : bad_args) {
    SCOPED_TRACE(args.dump());
    Fixture f;
    fake::FakeInvocation call("set_interactive", args, f.window);
    // The name is still handled, so dispatch returns true even though the arguments are rejected.
    EXPECT_TRUE(dispatch_command(f.app, call));
    EXPECT_TRUE(f.app.calls().empty());
    ASSERT_EQ(call.replies.size(), 1u);
    ASSERT_FALSE(call.replies[0].ok());
    EXPECT_FALSE(call.replies[0].error().message.empty());
  }
}

TEST(SetInteractive, NoWindowIsRejectedWithTheShellsError) {
  Fixture f;
  // A null window stands for an invocation that has no window, and the exact error text is
  // checked.
  fake::FakeInvocation call("set_interactive", {{"on", false}}, nullptr);
  EXPECT_TRUE(dispatch_command(f.app, call));
  EXPECT_TRUE(f.app.calls().empty());
  ASSERT_EQ(call.replies.size(), 1u);
  ASSERT_FALSE(call.replies[0].ok());
  EXPECT_EQ(call.replies[0].error().message, "not a one-page-view window");
}

TEST(DispatchCommand, OtherNamesAreNotHandled) {
  // A trailing space, other casing, camel case, an empty name and another command all miss, so the
  // match must be exact.
  for (const char* name : {"set_interactive ", "Set_Interactive", "setInteractive", "", "feed"}) {
    Fixture f;
    fake::FakeInvocation call(name, {{"on", true}}, f.window);
    EXPECT_FALSE(dispatch_command(f.app, call)) << name;
    EXPECT_TRUE(call.replies.empty());
    EXPECT_TRUE(f.app.calls().empty());
  }
}

}  // namespace
}  // namespace velmo
