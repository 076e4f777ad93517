#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>

#include "shell/shell.h"

namespace velmo {

inline constexpr int STARTUP_FAILURE_STATUS = 101;
inline constexpr std::size_t STARTUP_STACK_BYTES = 8 * 1024 * 1024;

// The context's two stages: built on the start-up thread, then handed to the run.
struct Launch {
  std::function<Status()> build;
  std::function<Status(shell::Builder&)> run;
  // Between the two: the session's one instance (none: not asked).
  std::function<Result<bool>(shell::Builder&)> claim;
  std::size_t stack_bytes = STARTUP_STACK_BYTES;  // of the start-up thread
};

// Registers dispatch_command, setup and on_page_loaded, builds the context on a thread with an
// 8 MiB stack, then runs. Returns the process's exit status; failures are written to err.
int run_main(shell::Builder& builder, Launch launch, std::ostream& err);

// The same with a context-building function and its page store:
// build_context(store) gives a Result<Context> that the run takes over.
template <class BuildContext, class Store>
int run_main(shell::Builder& builder, BuildContext build_context, const Store& store,
             std::ostream& err) {
  using Built = decltype(build_context(store));
  std::optional<Built> built;
  Launch launch{
      [&]() -> Status {
        built.emplace(build_context(store));
        if (!built->ok()) return built->error();
        return ok();
      },
      [&](shell::Builder& b) { return b.run(std::move(built->value())); },
      [&](shell::Builder& b) { return b.claim_session(built->value()); },
  };
  return run_main(builder, std::move(launch), err);
}

}  // namespace velmo
