/*
 * Checks take_call, which parses one bridge message from a page view, asks the permission callback
 * of CallRules, then runs a shell-handled call (event listening, window queries) or passes it to
 * the app's command handler, reporting through a reply callback. The Bridge fixture binds a
 * FakePage to the FakeApp window "cat", logs each admission request, refuses listed calls and
 * foreign origins, and echoes what its handler read. Its call helper expects one reply per
 * message.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_shell.h"
#include "shell/bridge_call.h"

namespace {

using nlohmann::json;
using velmo::Result;
using velmo::Status;
using velmo::fake::FakeApp;
using velmo::fake::FakeWindow;
using namespace velmo::shell;

constexpr const char* kPage = "velmo://localhost/index.html?desktop=1";

// Every answer the bridge can ask of the calling page is a public field, so a test changes label,
// origin, window, size, visibility or focus just by assigning before a call.
class FakePage : public CallingPage {
 public:
  std::string label_ = "cat";
  std::string origin_ = kPage;
  WindowHandle window_;
  Listeners listeners_;
  PhysicalSize size_{1920, 1032};
  bool visible_ = true;
  bool focused_ = false;

  std::string label() const override { return label_; }
  std::string origin() const override { return origin_; }
  WindowHandle window() const override { return window_; }
  Listeners& listeners() override { return listeners_; }
  PhysicalSize inner_size() override { return size_; }
  bool visible() override { return visible_; }
  bool focused() override { return focused_; }
};

// A page in the window "cat", a permission set that refuses what `refused` names and any page
// not of our own origin, and a command handler that knows "set_interactive" only.
struct Bridge : ::testing::Test {
  FakeApp app;
  std::shared_ptr<FakeWindow> window = app.add_window("cat");
  FakePage page;
  std::set<std::string> refused = {"plugin:window|set_position", "plugin:app|exit"};
  std::vector<std::string> asked;  // what admit was asked
  std::vector<std::string> commands;
  std::vector<Result<json>> answers;

  // The first callback is the permission check; the second marks names starting with "plugin:",
  // and by the tests such names are answered by the shell and never reach on_command.
  CallRules rules{
      [this](std::string_view call, std::string_view window_label, std::string_view view_label,
             std::string_view origin) -> Status {
        asked.push_back(std::string(call) + " " + std::string(window_label) + " " +
                        std::string(view_label) + " " + std::string(origin));
        if (refused.count(std::string(call)) || origin.rfind("velmo://localhost/", 0) != 0)
          return velmo::fail(std::string(call) + " not allowed");
        return velmo::ok();
      },
      [](std::string_view call) { return call.rfind("plugin:", 0) == 0; }};

  // Answers with what it got: each argument, or the error of reading it.
  CommandHandler on_command = [this](App&, Invocation& call) {
    commands.push_back(call.name());
    if (call.name() != "set_interactive") return false;
    auto on = call.arg("on");
    auto target = call.window();
    json reply = {{"on", on ? on.value() : json(on.error().message)},
                  {"window", target ? target.value()->label() : target.error().message}};
    call.respond(std::move(reply));
    return true;
  };

  Bridge() { page.window_ = window; }

  // The one answer of a call (every call is answered exactly once).
  Result<json> call(const std::string& message) {
    answers.clear();
    take_call(message, page, rules, app, on_command,
              [this](Result<json> reply) { answers.push_back(std::move(reply)); });
    // EXPECT rather than ASSERT lets the test go on; with no reply the helper still returns the
    // failure "no answer", so callers never read an empty vector.
    EXPECT_EQ(answers.size(), 1u) << message;
    return answers.empty() ? Result<json>(velmo::fail("no answer")) : answers.back();
  }
  // A success becomes "(answered …)" text, so a test expecting an error fails showing the
  // unexpected reply rather than reading the error of an ok result.
  std::string error_of(const std::string& message) {
    auto reply = call(message);
    return reply ? "(answered " + reply.value().dump() + ")" : reply.error().message;
  }
};

TEST_F(Bridge, AsksThePermissionSetWithThePageViewsLabelAndAddress) {
  call(R"({"cmd":"plugin:event|listen","args":{"event":"feed"}})");
  EXPECT_EQ(asked, std::vector<std::string>{std::string("plugin:event|listen cat cat ") + kPage});
}

// Each message fails at a different stage: parsing, permission, a shell call this shell lacks, or
// argument checks. A missing and a non-text event give the same message, and open_door passes
// permission but no handler takes it.
TEST_F(Bridge, AnswersWhatCannotRunWithTheReasonAndRunsNothing) {
  struct Case {
    const char* message;
    const char* error;
  } cases[] = {
      {"not json", "a bridge message needs {cmd, args}"},
      {R"({"cmd":"plugin:window|set_position","args":{"x":0}})",
       "plugin:window|set_position not allowed"},
      {R"({"cmd":"plugin:app|exit"})", "plugin:app|exit not allowed"},
      {R"({"cmd":"plugin:window|title"})", "plugin:window|title is not available in this shell"},
      {R"({"cmd":"plugin:event|listen","args":{}})",
       "plugin:event|listen: missing the text argument event"},
      {R"({"cmd":"plugin:event|listen","args":{"event":7}})",
       "plugin:event|listen: missing the text argument event"},
      {R"({"cmd":"plugin:event|listen","args":{"event":"no way"}})",
       "plugin:event|listen: invalid event name no way"},
      {R"({"cmd":"open_door"})", "command open_door not found"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.message), c.error) << c.message;
  EXPECT_TRUE(app.calls().empty()) << "the window was touched";
  EXPECT_FALSE(page.listeners_.hears("no way"));
  EXPECT_EQ(commands, std::vector<std::string>{"open_door"}) << "only the unknown command is a command";
}

// A foreign origin is refused before anything runs, for shell calls and app commands alike; the
// empty commands list shows the handler was never entered.
TEST_F(Bridge, AnotherOriginGetsNoCallAtAll) {
  page.origin_ = "https://example.org/";
  EXPECT_EQ(error_of(R"({"cmd":"plugin:event|listen","args":{"event":"feed"}})"),
            "plugin:event|listen not allowed");
  EXPECT_EQ(error_of(R"({"cmd":"set_interactive","args":{"on":false}})"),
            "set_interactive not allowed");
  EXPECT_FALSE(page.listeners_.hears("feed"));
  EXPECT_TRUE(commands.empty());
}

// Each listen returns a new unsigned id and counts once, so after two listens one unlisten, which
// answers null, leaves "feed" heard and a second removes it.
TEST_F(Bridge, ListenAndUnlistenKeepThePagesListeners) {
  auto first = call(R"({"cmd":"plugin:event|listen","args":{"event":"feed"}})");
  auto second = call(R"({"cmd":"plugin:event|listen","args":{"event":"feed"}})");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first.value().is_number_unsigned());
  EXPECT_NE(first.value(), second.value());
  EXPECT_TRUE(page.listeners_.hears("feed"));

  EXPECT_EQ(call(R"({"cmd":"plugin:event|unlisten","args":{"event":"feed"}})").value(), nullptr);
  EXPECT_TRUE(page.listeners_.hears("feed"));
  call(R"({"cmd":"plugin:event|unlisten","args":{"event":"feed"}})");
  EXPECT_FALSE(page.listeners_.hears("feed"));
}

// Position, scale and monitors come from the fake window; size, visibility and focus come from the
// calling page. With no current monitor set the answer is null.
TEST_F(Bridge, WindowQueriesReadTheCallingPagesWindow) {
  window->position = {-1920, 24};
  window->scale = 2;
  window->primary = velmo::fake::monitor_with_work_area(0, 0, 1920, 1032);
  page.focused_ = true;

  EXPECT_EQ(call(R"({"cmd":"plugin:window|outer_position"})").value(),
            json({{"x", -1920}, {"y", 24}}));
  EXPECT_EQ(call(R"({"cmd":"plugin:window|inner_size"})").value(),
            json({{"width", 1920}, {"height", 1032}}));
  EXPECT_EQ(call(R"({"cmd":"plugin:window|scale_factor"})").value(), 2.0);
  EXPECT_EQ(call(R"({"cmd":"plugin:window|is_visible"})").value(), true);
  EXPECT_EQ(call(R"({"cmd":"plugin:window|is_focused"})").value(), true);
  EXPECT_EQ(call(R"({"cmd":"plugin:window|current_monitor"})").value(), nullptr);
  const json primary = call(R"({"cmd":"plugin:window|primary_monitor"})").value();
  EXPECT_EQ(primary["workArea"], json::parse(R"({"position":{"x":0,"y":0},
                                                 "size":{"width":1920,"height":1032}})"));
  EXPECT_EQ(primary["name"], "fake");

  // Names listed in failing make the fake fail those calls, and the bridge passes "<name> failed"
  // on as the error.
  app.log->failing = {"scale_factor", "primary_monitor"};
  EXPECT_EQ(error_of(R"({"cmd":"plugin:window|scale_factor"})"), "scale_factor failed");
  EXPECT_EQ(error_of(R"({"cmd":"plugin:window|primary_monitor"})"), "primary_monitor failed");
}

TEST_F(Bridge, ACommandGetsItsArgumentsAndWindow) {
  EXPECT_EQ(call(R"({"cmd":"set_interactive","args":{"on":false}})").value(),
            json({{"on", false}, {"window", "cat"}}));
  EXPECT_EQ(call(R"({"cmd":"set_interactive"})").value()["on"],
            "command set_interactive missing required key on");
  EXPECT_EQ(commands, (std::vector<std::string>{"set_interactive", "set_interactive"}));

  on_command = nullptr;
  EXPECT_EQ(error_of(R"({"cmd":"set_interactive","args":{"on":false}})"),
            "command set_interactive not found");
}

// Listeners belong to the page view, so listening works without a window; window queries fail, and
// a command's call.window() reports the same reason prefixed with the command name.
TEST_F(Bridge, APageViewWithoutAWindowOfItsOwnStillListens) {
  page.window_ = nullptr;
  EXPECT_TRUE(call(R"({"cmd":"plugin:event|listen","args":{"event":"feed"}})"));
  EXPECT_EQ(error_of(R"({"cmd":"plugin:window|outer_position"})"),
            "plugin:window|outer_position: the calling page view has no window of its own");
  EXPECT_EQ(call(R"({"cmd":"set_interactive","args":{"on":false}})").value()["window"],
            "set_interactive: the calling page view has no window of its own");
}

}  // namespace
