/*
 * Tests run_main. The tests expect it to register the command, setup and page-load handlers on the
 * builder, run Launch.build on a new thread with a stack of STARTUP_STACK_BYTES, optionally claim
 * the session, and then run the event loop. A thread that cannot be created, a build that fails or
 * throws, a failed run and a setup-hook error each write one line to the error stream and return
 * 101. A lost claim returns 0 without running, and a claim that cannot be decided is reported and
 * the program runs anyway. The last suite drives the overload that takes a context builder and a
 * page store.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <sstream>

#include "app/run_main.h"
#include "fake_shell.h"

namespace velmo {
namespace {

using Calls = std::vector<std::string>;

// The Launch built here copies the builder's calls so far into order before "build", which shows
// that handler registration comes before the build.
struct Fixture {
  fake::FakeBuilder builder;
  std::ostringstream err;
  std::vector<std::string> order;  // builder calls and the build, interleaved

  // build_result is what the build step returns, so a test can make the build fail without
  // throwing.
  Launch launch(Status build_result) {
    return Launch{
        [this, build_result] {
          order.insert(order.end(), builder.calls.begin(), builder.calls.end());
          order.push_back("build");
          return build_result;
        },
        [this](shell::Builder&) {
          order.push_back("run");
          return builder.run_loop();
        },
        {},  // no claim unless a test sets one
    };
  }
};

TEST(RunMain, BuildsOnAnEightMebibyteThreadThenRuns) {
  Fixture f;
  size_t stack = 0;
  bool other_thread = false;
  pthread_t main_thread = pthread_self();
  Launch l = f.launch(ok());
  auto build = l.build;
  // Wraps the build to record its own thread's stack size and whether it runs off the main thread,
  // then hands over to the original build.
  l.build = [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    other_thread = !pthread_equal(pthread_self(), main_thread);
    return build();
  };
  EXPECT_EQ(run_main(f.builder, std::move(l), f.err), 0);
  EXPECT_EQ(stack, STARTUP_STACK_BYTES);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(f.order, (Calls{"on_command", "on_setup", "on_page_load", "build", "run"}));
  EXPECT_TRUE(f.builder.command);
  EXPECT_TRUE(f.builder.setup_hook);
  EXPECT_EQ(f.err.str(), "");
}

TEST(RunMain, NoStartupThreadNoBuild) {
  Fixture f;
  Launch l = f.launch(ok());
  // A stack this large cannot be mapped, so thread creation fails and the build never runs.
  l.stack_bytes = std::numeric_limits<std::size_t>::max() / 2;  // no such mapping
  EXPECT_EQ(run_main(f.builder, std::move(l), f.err), 101);
  // rfind(…, 0) == 0 is a starts-with check; the next line makes sure the system's reason follows
  // the colon.
  EXPECT_EQ(f.err.str().rfind("unable to create thread with 8MiB stack: ", 0), 0u) << f.err.str();
  EXPECT_GT(f.err.str().size(), std::string("unable to create thread with 8MiB stack: \n").size());
  EXPECT_EQ(f.order, Calls{});
}

TEST(RunMain, FailedBuildWritesOneLineAndDoesNotRun) {
  Fixture f;
  EXPECT_EQ(run_main(f.builder, f.launch(fail("no page store")), f.err), 101);
  EXPECT_EQ(f.err.str(),
            "building the application context failed during its creation: no page store\n");
  EXPECT_EQ(f.order, (Calls{"on_command", "on_setup", "on_page_load", "build"}));
}

TEST(RunMain, ThrowingBuildIsAFailedBuild) {
  Fixture f;
  Launch l = f.launch(ok());
  // A thrown exception's message becomes the reason in the same line a failed build writes.
  l.build = []() -> Status { throw std::runtime_error("bad table"); };
  EXPECT_EQ(run_main(f.builder, std::move(l), f.err), 101);
  EXPECT_EQ(f.err.str(),
            "building the application context failed during its creation: bad table\n");
}

TEST(RunMain, FailedRunAndFatalSetupFailures) {
  {
    Fixture f;
    // run_error makes the fake loop fail, and its message is printed after a "velmo: " prefix.
    f.builder.run_error = Error{"no display"};
    EXPECT_EQ(run_main(f.builder, f.launch(ok()), f.err), 101);
    EXPECT_EQ(f.err.str(), "velmo: no display\n");
  }
  {
    // The setup hook that run_main registers ends the run with "cat window".
    Fixture f;
    fake::FakeApp app;
    // This app has no windows, so the registered setup hook cannot find the cat window.
    f.builder.app = &app;
    EXPECT_EQ(run_main(f.builder, f.launch(ok()), f.err), 101);
    EXPECT_EQ(f.err.str(), "velmo: cat window\n");
  }
  {
    Fixture f;
    fake::FakeApp app;
    app.add_window();
    // Removing the default icon makes setup fail at the tray step, after default_icon was asked
    // for.
    app.icon.reset();
    f.builder.app = &app;
    EXPECT_EQ(run_main(f.builder, f.launch(ok()), f.err), 101);
    EXPECT_EQ(f.err.str(), "velmo: icon\n");
    EXPECT_EQ(app.calls().back(), "default_icon");
  }
}

TEST(RunMain, OnePetPerSession) {
  // The claim comes after the build and before the run.
  const Calls before_claim{"on_command", "on_setup", "on_page_load", "build", "claim"};
  auto then = [&](std::vector<std::string> more) {
    Calls all = before_claim;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* what;
    // true means this start claimed the session, false means another already holds it, and an
    // error means it cannot be told.
    Result<bool> claimed;
    Calls order;
    std::string err;
  };
  const Case cases[] = {
      {"the first in the session runs", true, then({"run"}), ""},
      {"a second start leaves at once with 0", false, then({}),
       "Velmo is already running in this session\n"},
      {"one that cannot tell runs, and says so", fail("cannot lock /run/velmo.lock: No locks"),
       then({"run"}),
       "velmo: cannot tell whether Velmo already runs in this session (cannot lock "
       "/run/velmo.lock: No locks); starting anyway\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    fake::FakeApp app;
    app.add_window();
    f.builder.app = &app;
    Launch l = f.launch(ok());
    l.claim = [&](shell::Builder& b) {
      EXPECT_EQ(&b, &f.builder);
      f.order.push_back("claim");
      return c.claimed;
    };
    // All three cases exit with 0, including the one that leaves without running.
    EXPECT_EQ(run_main(f.builder, std::move(l), f.err), 0);
    EXPECT_EQ(f.order, c.order);
    EXPECT_EQ(f.err.str(), c.err);
    // Only a pet that runs puts up its window and tray.
    EXPECT_EQ(app.calls().empty(), c.order.back() != "run");
  }
}

TEST(RunMain, AFailedBuildClaimsNothing) {
  Fixture f;
  Launch l = f.launch(fail("no page store"));
  // This claim would succeed, but a failed build must end before it is asked.
  l.claim = [&](shell::Builder&) -> Result<bool> {
    f.order.push_back("claim");
    return true;
  };
  EXPECT_EQ(run_main(f.builder, std::move(l), f.err), 101);
  EXPECT_EQ(f.order, (Calls{"on_command", "on_setup", "on_page_load", "build"}));
}

TEST(RunMain, RegisteredCommandHandlerIsDispatchCommand) {
  Fixture f;
  ASSERT_EQ(run_main(f.builder, f.launch(ok()), f.err), 0);
  fake::FakeApp app;
  auto w = app.add_window();
  fake::FakeInvocation call("set_interactive", {{"on", false}}, w);
  // The stored handler acts like dispatch_command: "on" false turns click-through on and checks
  // storage, and an unknown name returns false.
  EXPECT_TRUE(f.builder.command(app, call));
  EXPECT_EQ(app.calls(), (Calls{"set_click_through(on)", "check_storage"}));
  fake::FakeInvocation other("nope", nlohmann::json::object(), w);
  EXPECT_FALSE(f.builder.command(app, other));
}

TEST(RunMain, RegisteredPageLoadHandlerLetsClicksThrough) {
  Fixture f;
  ASSERT_EQ(run_main(f.builder, f.launch(ok()), f.err), 0);
  fake::FakeApp app;
  f.builder.page_load(app, app.add_window());
  // A page load with no window of its own records nothing.
  f.builder.page_load(app, nullptr);  // a page view without a window of its own
  EXPECT_EQ(app.calls(), Calls{"set_click_through(on)"});
}

}  // namespace
}  // namespace velmo

#include "bundle/context.h"

namespace velmo {
namespace {

TEST(RunMainWithBundle, TheBuiltContextReachesTheRun) {
  fake::FakeBuilder builder;
  std::ostringstream err;
  bool has_index = false;
  // took_context is run with the context the run receives; finding /index.html shows the compiled
  // page store reached it.
  builder.took_context = [&](Context& c) { has_index = c.pages.lookup("/index.html").has_value(); };
  EXPECT_EQ(run_main(builder, build_context, PageStore::compiled(), err), 0);
  EXPECT_TRUE(has_index);
  // Here claim_session is recorded by the builder itself, between the handler registrations and
  // the run.
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"on_command", "on_setup", "on_page_load",
                                                     "claim_session", "run"}));
  EXPECT_EQ(err.str(), "");
}

TEST(RunMainWithBundle, ASecondPetNeverRuns) {
  fake::FakeBuilder builder;
  // The builder reports that the session is already claimed.
  builder.claimed = false;
  std::ostringstream err;
  bool ran = false;
  builder.took_context = [&](Context&) { ran = true; };
  EXPECT_EQ(run_main(builder, build_context, PageStore::compiled(), err), 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"on_command", "on_setup", "on_page_load",
                                                     "claim_session"}));
  EXPECT_NE(err.str().find("Velmo is already running"), std::string::npos) << err.str();
}

TEST(RunMainWithBundle, AFailedBuildNeverRuns) {
  fake::FakeBuilder builder;
  std::ostringstream err;
  auto broken = [](const PageStore&) -> Result<Context> { return fail("bad configuration"); };
  EXPECT_EQ(run_main(builder, broken, PageStore::compiled(), err), 101);
  EXPECT_EQ(err.str(),
            "building the application context failed during its creation: bad configuration\n");
  // When the build fails, neither claim_session nor the run is recorded.
  EXPECT_EQ(builder.calls, (std::vector<std::string>{"on_command", "on_setup", "on_page_load"}));
}

}  // namespace
}  // namespace velmo
