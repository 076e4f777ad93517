// Lookup and decompression time of every file in the compiled-in page store, and the size of the
// host executable. Prints figures only.
//   page_store_bench [PATH_OF_EXECUTABLE]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bundle/page_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// One table row: stored is the entry's size in the store, decoded is the size lookup returns for
// it, and both times are in microseconds over runs lookups of the same key.
struct Figure {
  std::string key;
  size_t stored = 0;
  size_t decoded = 0;
  double median_us = 0;
  double min_us = 0;
  int runs = 0;
};

// Repeats the lookup until 50 ms or 200 runs have passed (at least 5 runs); median and best.
Figure time_lookup(const velmo::PageStore& store, const velmo::PageEntry& entry) {
  // Only key and stored are set here; decoded is overwritten by every run, so it holds the last
  // run's size.
  Figure f{std::string(entry.key), entry.value.size()};
  std::vector<double> us;
  const auto budget = Clock::now() + std::chrono::milliseconds(50);
  // At least 5 samples are taken even after the budget is spent; past that, sampling stops at 200
  // samples or once 50 ms have gone by, whichever comes first.
  while (us.size() < 5 || (us.size() < 200 && Clock::now() < budget)) {
    const auto t0 = Clock::now();
    auto file = store.lookup(entry.key);
    const auto t1 = Clock::now();
    // Each key comes from store.entries(), so an empty result means the stored bytes did not
    // decode; the bench exits with status 1 rather than print a partial table.
    if (!file) {
      std::fprintf(stderr, "page_store_bench: %s did not decode\n", f.key.c_str());
      std::exit(1);
    }
    f.decoded = file->bytes.size();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  // The upper median: with 6 samples this takes index 3, the fourth smallest.
  f.median_us = us[us.size() / 2];
  f.min_us = us.front();
  f.runs = int(us.size());
  return f;
}

// The files the page asks for at start: the document, its modules and the part images.
bool loaded_by_page(const std::string& key) {
  return key == "/index.html" || key.starts_with("/src/") || key.starts_with("/assets/");
}

}  // namespace

int main(int argc, char** argv) {
  const velmo::PageStore store = velmo::PageStore::compiled();
  std::vector<Figure> figures;
  for (const auto& entry : store.entries()) figures.push_back(time_lookup(store, entry));
  // Sorting by key keeps the table's order independent of the store's entry order.
  std::sort(figures.begin(), figures.end(),
            [](const Figure& a, const Figure& b) { return a.key < b.key; });

  std::printf("%-48s %10s %10s %10s %10s %8s\n", "key", "stored B", "decoded B", "median us",
              "best us", "MB/s");
  size_t stored = 0, decoded = 0, page_stored = 0, page_decoded = 0, page_files = 0;
  double total_us = 0, page_us = 0;
  for (const auto& f : figures) {
    // Decoded bytes per microsecond equal MB/s: 2,000,000 bytes in 1000 us prints 2000.
    std::printf("%-48s %10zu %10zu %10.1f %10.1f %8.0f\n", f.key.c_str(), f.stored, f.decoded,
                f.median_us, f.min_us, f.decoded / f.median_us);
    stored += f.stored;
    decoded += f.decoded;
    total_us += f.median_us;
    // Only the start-up files feed the second total line; every file still counts in the first.
    if (loaded_by_page(f.key)) {
      page_stored += f.stored;
      page_decoded += f.decoded;
      page_us += f.median_us;
      ++page_files;
    }
  }
  std::printf("\nall %zu files: %zu bytes stored, %zu decoded; one lookup of each: %.2f ms\n",
              figures.size(), stored, decoded, total_us / 1000);
  std::printf("the page's own %zu files (document, modules, parts): %zu stored, %zu decoded; "
              "one lookup of each: %.2f ms\n",
              page_files, page_stored, page_decoded, page_us / 1000);

  // A missing key costs only the search.
  const auto t0 = Clock::now();
  constexpr int kMisses = 100000;
  int found = 0;
  // Summing the results keeps each lookup's answer in use; any hit makes the line print
  // "(FOUND?)", because that key is expected to be absent.
  for (int i = 0; i < kMisses; ++i) found += store.lookup("/src/missing.js").has_value();
  const double miss_ns =
      std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kMisses;
  std::printf("missing key: %.0f ns a lookup%s\n", miss_ns, found ? " (FOUND?)" : "");

  // The first argument wins; with none, VELMO_EXE is used when the build defines it, and with
  // neither the executable lines are skipped.
  std::string exe = argc > 1 ? argv[1] : "";
#ifdef VELMO_EXE
  if (exe.empty()) exe = VELMO_EXE;
#endif
  struct stat st {};
  if (!exe.empty() && stat(exe.c_str(), &st) == 0)
    std::printf("executable %s: %lld bytes (%.1f MiB); the store's data is %.1f MiB of it\n",
                exe.c_str(), static_cast<long long>(st.st_size), st.st_size / 1048576.0,
                stored / 1048576.0);
  if (!exe.empty() && stat(exe.c_str(), &st) == 0) {
    // What is loaded: code and read-only data (the rest of the file is debug information).
    const std::string command = "size -B '" + exe + "' 2>/dev/null";
    // popen runs the command through the shell; its error output goes to /dev/null, so if size is
    // absent no line parses and nothing is printed.
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[512];
      unsigned long long text = 0, data = 0, bss = 0;
      // Only lines that start with three numbers print, so the column header line of size's output
      // is skipped.
      while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, " %llu %llu %llu", &text, &data, &bss) == 3)
          std::printf("loaded: text (code + read-only data) %llu bytes, data %llu, bss %llu\n",
                      text, data, bss);
      pclose(pipe);
    }
  } else if (!exe.empty())
    std::printf("executable %s: not found\n", exe.c_str());
  return 0;
}
