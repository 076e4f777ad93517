/*
 * Connects the application's hooks to the shell builder and drives start-up in a fixed order:
 * register the command, setup and page-load hooks, build the context on a dedicated thread with
 * the requested stack size, optionally claim the session, then run. StartupJob carries the build
 * function to that thread and brings its Status back, and any exception thrown by build becomes a
 * failed Status inside the thread. A failure at each stage is written to err and returns
 * STARTUP_FAILURE_STATUS, while a session already held by another instance ends with status 0.
 */
#include "app/run_main.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

#include "app/command.h"
#include "app/setup.h"

namespace velmo {

namespace {

// build points at the caller's Launch, which stays alive because the caller joins the thread
// before returning.
struct StartupJob {
  const std::function<Status()>* build;
  std::optional<Status> result;
};

// Catching everything here keeps an exception from leaving the thread function, so result is
// always set when the thread ran.
void* startup_thread(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  pthread_setname_np(pthread_self(), "velmo-context");
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->result = Status(fail(e.what()));
  } catch (...) {
    job->result = Status(fail("unknown error"));
  }
  return nullptr;
}

// Runs the build on its own thread and waits for it; the system's error when the thread
// cannot be made.
std::optional<std::string> run_on_startup_thread(StartupJob& job, std::size_t stack_bytes) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr)) return std::strerror(rc);
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // The thread is created only if the stack size was accepted; attr is destroyed on both paths,
  // and the join blocks so job, on the caller's stack, stays valid.
  if (rc == 0) rc = pthread_create(&thread, &attr, startup_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::strerror(rc);
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace

int run_main(shell::Builder& builder, Launch launch, std::ostream& err) {
  builder.on_command([](shell::App& app, shell::Invocation& call) {
    return dispatch_command(app, call);
  });
  builder.on_setup([](shell::App& app) { return setup(app); });
  builder.on_page_load([](shell::App&, shell::WindowHandle window) {
    if (window) on_page_loaded(*window);
  });

  StartupJob job{&launch.build, std::nullopt};
  if (auto error = run_on_startup_thread(job, launch.stack_bytes)) {
    err << "unable to create thread with 8MiB stack: " << *error << '\n';
    return STARTUP_FAILURE_STATUS;
  }
  // An empty result is treated like a failed build; the message then ends without an error text.
  if (!job.result || !job.result->ok()) {
    err << "building the application context failed during its creation";
    if (job.result) err << ": " << job.result->error().message;
    err << '\n';
    return STARTUP_FAILURE_STATUS;
  }

  // A second pet would overwrite the first one's stored look with its own: it leaves instead.
  if (launch.claim) {
    auto claimed = launch.claim(builder);
    // A claim that cannot be answered only warns and lets start-up continue; an answer of false
    // means another instance holds the session.
    if (!claimed) {
      err << "velmo: cannot tell whether Velmo already runs in this session ("
          << claimed.error().message << "); starting anyway\n";
    } else if (!claimed.value()) {
      err << "Velmo is already running in this session\n";
      return 0;
    }
  }

  auto run = launch.run(builder);
  if (!run) {
    err << "velmo: " << run.error().message << '\n';
    return STARTUP_FAILURE_STATUS;
  }
  return 0;
}

}  // namespace velmo
