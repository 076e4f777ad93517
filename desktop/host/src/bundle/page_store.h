#pragma once
// The page's files (every file of web/), compiled into the executable at build time, each a
// brotli stream under its path with a leading "/" ("/index.html", "/src/main.js").
//
//   PageStore store = PageStore::compiled();
//   if (auto file = store.lookup(path)) serve(file->bytes, file->content_type);
//
// `lookup` takes the request's path only (no query, no percent-decoding): "index.html" and
// "/index.html" name the same file; anything else must match a key exactly, letter case
// included. Every call decompresses afresh; a missing key or a corrupt stream gives none.
// Immutable and safe to use from any thread; copies and moves are independent stores.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

struct PageEntry {
  std::string_view key;               // "/src/main.js"
  std::span<const uint8_t> value;     // one brotli stream
};

struct PageFile {
  std::vector<uint8_t> bytes;
  std::string content_type;
};

class PageStore {
 public:
  // The table generated from web/ at build time.
  static PageStore compiled();

  // Any table (tests inject small ones); the entries and texts must outlive the store.
  PageStore(std::span<const PageEntry> entries, std::span<const std::string_view> script_hashes);

  std::optional<PageFile> lookup(std::string_view path) const;

  // The 'sha256-…' hashes of the scripts, sorted; the same for every document.
  std::vector<std::string> script_hashes(std::string_view document_path) const;

  // Every entry as (key, compressed bytes), in table order.
  std::span<const PageEntry> entries() const { return entries_; }

  // "text/html", "text/javascript" (.js, .mjs), "application/json", "image/png", "text/css",
  // else "application/octet-stream".
  static std::string content_type(std::string_view path);

 private:
  std::vector<PageEntry> entries_;  // in table order
  // Indices into entries_ by key, for the exact-match lookup: indices, not pointers, so that a
  // copy of the store reads its own entries.
  std::vector<size_t> sorted_;
  std::span<const std::string_view> hashes_;
};

// Decodes one whole brotli stream; none when it is not exactly one valid stream.
std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stream);

}  // namespace velmo
