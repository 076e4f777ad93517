/*
 * Tests the store of compressed web pages. The compiled table must hold each file under web/
 * except the browser-mode server, and each entry must decompress to the file's exact bytes with a
 * type chosen by extension. Lookups match keys exactly, except that the leading slash is optional,
 * and script hashes are the sorted SHA-256 digests of the scripts. Stores built from hand-made
 * tables show that corrupt streams are missing while good ones still serve, that each lookup
 * returns its own buffer, and that copies keep working after the original is freed.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "bundle/page_store.h"

namespace fs = std::filesystem;
using velmo::PageEntry;
using velmo::PageStore;

namespace {

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> compress(std::string_view text) {
  // This is the bound from BrotliEncoderMaxCompressedSize plus 16 bytes of slack; on return, size
  // holds the real compressed length, which the resize keeps.
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<uint8_t> out(size);
  // The arguments are quality 11 and lgwin 22, which gives a 2^22-byte window, the window the
  // compiled entries are checked for below.
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

std::string text_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The browser mode's own server lives in web/ but is no part of the page.
constexpr std::string_view kBrowserServer = "/serve.mjs";

// Every file of web/ that the page serves, keyed as the store keys it.
std::vector<std::pair<std::string, fs::path>> web_files() {
  std::vector<std::pair<std::string, fs::path>> files;
  const fs::path web = VELMO_WEB_DIR;
  for (const auto& e : fs::recursive_directory_iterator(web)) {
    if (!e.is_regular_file()) continue;
    // A file at web/src/main.js becomes the key /src/main.js; generic_string gives forward slashes
    // on every platform.
    std::string key = "/" + e.path().lexically_relative(web).generic_string();
    if (key != kBrowserServer) files.emplace_back(std::move(key), e.path());
  }
  // Sorting makes the result independent of the directory iteration order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string sha256_base64(const std::vector<uint8_t>& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, bytes.data(), bytes.size());
  guint8 digest[32];
  gsize len = sizeof digest;
  // The digest is 32 bytes, so its base64 text is 44 characters ending in one '='.
  g_checksum_get_digest(sum, digest, &len);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, len);
  std::string text = b64;
  g_free(b64);
  return text;
}

}  // namespace

TEST(PageStoreCompiled, EveryWebFileRoundTripsToItsExactBytes) {
  const PageStore store = PageStore::compiled();
  const auto files = web_files();
  ASSERT_FALSE(files.empty());
  // The counts must match too, so the store holds no key without a file on disk.
  ASSERT_EQ(store.entries().size(), files.size());
  for (const auto& [key, path] : files) {
    SCOPED_TRACE(key);
    auto file = store.lookup(key);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->bytes, read_bytes(path));
    EXPECT_EQ(file->content_type, PageStore::content_type(key));
  }
  for (const auto& entry : store.entries()) {
    SCOPED_TRACE(entry.key);
    ASSERT_FALSE(entry.value.empty());
    // In a Brotli stream, the low four bits of the first byte carry the window-size header; a 2^22
    // window writes 0x0b there.
    EXPECT_EQ(entry.value[0] & 0x0f, 0x0b) << "not a 2^22 window";
  }
}

TEST(PageStoreCompiled, TheBrowserModeServerIsNotCompiledIn) {
  // The server file must exist on disk, so its absence from the store does not come from a missing
  // file.
  ASSERT_TRUE(fs::is_regular_file(fs::path(VELMO_WEB_DIR) / kBrowserServer.substr(1)));
  EXPECT_FALSE(PageStore::compiled().lookup(kBrowserServer).has_value());
}

TEST(PageStoreCompiled, KeysWithAndWithoutLeadingSlashAreTheSame) {
  const PageStore store = PageStore::compiled();
  auto with = store.lookup("/index.html");
  auto without = store.lookup("index.html");
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->bytes, without->bytes);
  EXPECT_EQ(with->content_type, "text/html");
  auto module = store.lookup("src/main.js");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->content_type, "text/javascript");
}

TEST(PageStoreCompiled, PathsThatAreNotExactKeysAreMissing) {
  const PageStore store = PageStore::compiled();
  // No normalisation is done, so each of these misses: changed case, a query, trailing or doubled
  // slashes, dot segments, percent escapes, embedded NUL bytes, very long paths, the empty path
  // and bare directories.
  const std::string cases[] = {
      "/INDEX.HTML",
      "/Index.html",
      "/src/Main.js",
      "/index.html?desktop=1",
      "/index.html/",
      "//index.html",
      "/./index.html",
      "/src/../index.html",
      "/../web/index.html",
      "..",
      "/%2e%2e/index.html",
      "/src%2fmain.js",
      std::string("/index.html\0.png", 16),
      std::string("\0/index.html", 12),
      "/" + std::string(100000, 'a'),
      "/src/" + std::string(5000, '/') + "main.js",
      "",
      "/",
      "/src",
      "/src/",
  };
  for (const auto& path : cases) {
    // Long cases are cut to 60 characters to keep the trace readable.
    SCOPED_TRACE(path.size() > 60 ? path.substr(0, 60) + "…" : path);
    EXPECT_FALSE(store.lookup(path).has_value());
  }
}

TEST(PageStoreCompiled, ScriptHashesAreSortedSha256OfEachScript) {
  const PageStore store = PageStore::compiled();
  std::vector<std::string> expected;
  // Only .js and .mjs files are hashed, and the server is absent from web_files, so its hash is
  // not expected.
  for (const auto& [key, path] : web_files())
    if (key.ends_with(".js") || key.ends_with(".mjs"))
      expected.push_back("'sha256-" + sha256_base64(read_bytes(path)) + "'");
  std::sort(expected.begin(), expected.end());

  // Each entry is 8 characters of "'sha256-" prefix, 44 of base64 and a closing quote, which is 53
  // in all.
  const auto hashes = store.script_hashes("/index.html");
  EXPECT_EQ(hashes, expected);
  const std::regex form("'sha256-[A-Za-z0-9+/]{43}='");
  for (const auto& h : hashes) {
    EXPECT_EQ(h.size(), 53u);
    EXPECT_TRUE(std::regex_match(h, form)) << h;
  }
  EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
}

TEST(PageStoreInjected, CorruptStreamsAreMissingAndGoodOnesStillServe) {
  const auto good = compress("<p>hello</p>");
  auto truncated = compress(std::string(3000, 'x') + "tail of a longer file");
  // Halving the stream cuts off its end, so decompression cannot finish.
  truncated.resize(truncated.size() / 2);
  auto trailing = compress("body");
  // These are two bytes after a complete stream; the entry must count as corrupt rather than have
  // the extra bytes ignored.
  trailing.push_back(0x00);
  trailing.push_back(0x42);
  const std::vector<uint8_t> garbage = {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02};
  const std::vector<uint8_t> empty;

  const PageEntry table[] = {
      {"/z.html", good},       {"/truncated.js", truncated}, {"/trailing.css", trailing},
      {"/garbage.png", garbage}, {"/empty.json", empty},
  };
  // The injected hashes are handed back as given, without being checked against the table.
  const std::string_view hashes[] = {"'sha256-x'"};
  const PageStore store(table, hashes);

  auto page = store.lookup("z.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(text_of(page->bytes), "<p>hello</p>");
  for (const char* key : {"/truncated.js", "/trailing.css", "/garbage.png", "/empty.json"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(store.lookup(key).has_value());
  }
  // Table order is kept; lookup does not depend on it.
  ASSERT_EQ(store.entries().size(), 5u);
  EXPECT_EQ(store.entries()[0].key, "/z.html");
  EXPECT_EQ(store.script_hashes("/z.html"), std::vector<std::string>{"'sha256-x'"});
}

TEST(PageStoreInjected, EachLookupDecompressesIntoAFreshBuffer) {
  const std::string big(1 << 20, 'q');
  const auto packed = compress(big);
  const PageEntry table[] = {{"/big.js", packed}};
  const PageStore store(table, {});
  auto first = store.lookup("/big.js");
  ASSERT_TRUE(first);
  // Writing into the first result must not reach the second lookup's bytes.
  first->bytes[0] = 'X';
  auto second = store.lookup("/big.js");
  ASSERT_TRUE(second);
  EXPECT_EQ(text_of(second->bytes), big);
}

// Copies are stores of their own: each outlives the store it came from, and the original's
// freed memory, taken over by a table of other keys, changes none of their answers.
TEST(PageStoreInjected, CopiesOutliveTheOriginal) {
  const auto a = compress("a"), b = compress("b"), c = compress("c");
  const PageEntry table[] = {{"/c.js", c}, {"/a.html", a}, {"/b.css", b}};
  const PageEntry other_table[] = {{"/other.js", a}};
  auto original = std::make_unique<PageStore>(table, std::span<const std::string_view>{});
  PageStore copy = *original;
  PageStore assigned(other_table, {});
  assigned = *original;
  original.reset();
  // This table has the same entry count as the freed one and points at other data, so it can take
  // over that memory.
  const std::vector<PageEntry> reuse(std::size(table), PageEntry{"/zz", a});

  for (const PageStore* store : {&copy, &assigned}) {
    // The key c.js, without its slash, also finds /c.js.
    for (const auto& [key, text] : {std::pair{"/a.html", "a"}, {"/b.css", "b"}, {"c.js", "c"}}) {
      SCOPED_TRACE(key);
      auto file = store->lookup(key);
      ASSERT_TRUE(file);
      EXPECT_EQ(text_of(file->bytes), text);
    }
    EXPECT_FALSE(store->lookup("/zz").has_value());
    EXPECT_FALSE(store->lookup("/other.js").has_value());
  }
  EXPECT_EQ(reuse.size(), std::size(table));
}

TEST(PageStore, ContentTypeByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/src/main.js", "text/javascript"},
      {"/serve.mjs", "text/javascript"},
      {"/assets/parts/anchors.json", "application/json"},
      {"/assets/parts/long/body.png", "image/png"},
      {"/style.css", "text/css"},
      {"/notes.txt", "application/octet-stream"},
      {"/js", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(PageStore::content_type(path), type) << path;
}
