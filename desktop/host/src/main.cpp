// The process entry: the shell's builder, the context from the compiled-in page store, and run.
#include <iostream>

#include "app/run_main.h"
#include "bundle/context.h"
#include "bundle/page_store.h"
#include "shell/shell.h"

int main() {
  auto builder = velmo::shell::make_builder();
  return velmo::run_main(*builder, velmo::build_context, velmo::PageStore::compiled(), std::cerr);
}
