/*
 * Holds the compressed page table and serves its files by exact path. The constructor copies the
 * entries and sorts a list of their indices by key. lookup normalises the path and binary-searches
 * that list. It then decompresses the match afresh with brotli_decode and labels it by its
 * extension.
 */
#include "bundle/page_store.h"

#include <algorithm>

#include <brotli/decode.h>

#include "bundle/page_store_data.h"

namespace velmo {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

}  // namespace

PageStore PageStore::compiled() {
  return PageStore(std::span(generated::kPageEntries, generated::kPageEntryCount),
                   std::span(generated::kScriptHashes, generated::kScriptHashCount));
}

PageStore::PageStore(std::span<const PageEntry> entries,
                     std::span<const std::string_view> script_hashes)
    : entries_(entries.begin(), entries.end()), hashes_(script_hashes) {
  // Only the indices are sorted, not the entries, so entries_ keeps table order for entries().
  sorted_.resize(entries_.size());
  for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::sort(sorted_.begin(), sorted_.end(),
            [this](size_t a, size_t b) { return entries_[a].key < entries_[b].key; });
}

std::optional<PageFile> PageStore::lookup(std::string_view path) const {
  std::string key;
  // Adds "/" only when it is missing: "index.html" and "/index.html" both become "/index.html",
  // and an empty path looks up "/".
  if (!path.starts_with('/')) key = "/";
  key.append(path);
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                             [this](size_t i, const std::string& k) { return entries_[i].key < k; });
  // lower_bound gives the first key that is not below the request, so an exact comparison is still
  // needed.
  if (it == sorted_.end() || entries_[*it].key != key) return std::nullopt;
  auto bytes = brotli_decode(entries_[*it].value);
  if (!bytes) return std::nullopt;
  return PageFile{std::move(*bytes), content_type(key)};
}

// The document path is not used; every document gets a copy of the whole hash list.
std::vector<std::string> PageStore::script_hashes(std::string_view) const {
  return {hashes_.begin(), hashes_.end()};
}

std::string PageStore::content_type(std::string_view path) {
  // Suffixes are compared with letter case, so "A.HTML" falls through to
  // "application/octet-stream".
  if (ends_with(path, ".html")) return "text/html";
  if (ends_with(path, ".js") || ends_with(path, ".mjs")) return "text/javascript";
  if (ends_with(path, ".json")) return "application/json";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".css")) return "text/css";
  return "application/octet-stream";
}

std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<uint8_t> out;
  size_t avail_in = stream.size();
  const uint8_t* next_in = stream.data();
  BrotliDecoderResult result;
  do {
    // Each pass adds as much room as is already used, with a minimum of 4096 bytes, so the buffer
    // roughly doubles. For a 10,000-byte file, the passes end at 4096 and 8192 bytes. The third
    // pass then trims the 16,384-byte buffer's unused tail, leaving 10,000 bytes.
    size_t chunk = std::max<size_t>(out.size(), 4096);
    size_t used = out.size();
    out.resize(used + chunk);
    size_t avail_out = chunk;
    uint8_t* next_out = out.data() + used;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out,
                                           nullptr);
    out.resize(used + chunk - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Truncated streams ask for more input; bytes after the stream's end are garbage too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace velmo
