// libFuzzer target: the page store's lookup on the compiled-in table, the brotli decoding of
// arbitrary streams, and lookups in a store made of fuzzed entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/page_store.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 3;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  if (mode == 0) {
    // Any request path: found only for a stored key, with or without its leading "/".
    static const velmo::PageStore store = velmo::PageStore::compiled();
    auto file = store.lookup(rest);
    if (file) {
      const std::string key = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
      bool stored = false;
      for (const auto& e : store.entries()) stored = stored || e.key == key;
      check(stored);
    }
  } else if (mode == 1) {
    // Any bytes as a stored value: decoded or refused, never a crash or a runaway.
    (void)velmo::brotli_decode({data + 1, size - 1});
  } else {
    // A table of fuzzed entries split at 0xff bytes: key, value, key, value, ...
    std::vector<std::string> parts;
    std::string current;
    for (char c : rest) {
      if (static_cast<uint8_t>(c) == 0xff) {
        parts.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    parts.push_back(current);
    std::vector<velmo::PageEntry> entries;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
      entries.push_back({parts[i], {reinterpret_cast<const uint8_t*>(parts[i + 1].data()),
                                    parts[i + 1].size()}});
    velmo::PageStore store(entries, {});
    for (const auto& e : entries) (void)store.lookup(e.key);
    (void)store.lookup(parts.back());
  }
  return 0;
}
