#pragma once
// Every GTK call happens on the main thread. Other threads queue work there; a query waits for
// its answer. The main thread itself never waits for another thread.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace velmo::shell::gtk {

// Called once by run() on the thread that will run the loop.
void mark_main_thread();
bool on_main_thread();

// Queues f to the main loop (runs it at once when already on the main thread).
void run_on_main(std::function<void()> f);

// Runs f on the main thread and gives its result to the caller, waiting when called elsewhere.
template <class F>
auto query_on_main(F f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return f();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  run_on_main([promise, f = std::move(f)]() mutable { promise->set_value(f()); });
  return future.get();
}

}  // namespace velmo::shell::gtk
