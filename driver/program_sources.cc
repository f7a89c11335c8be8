// A small pool of threads over the list of sources: each takes the next index not yet taken,
// reads that file whole, analyses it and keeps only the analysis; no thread shares anything
// else with another.
#include "driver/program_sources.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/whole_file.h"

namespace zekra {
namespace {

void work(const std::vector<std::string>& paths, const program::MarginsSetting& margins,
          std::atomic<std::size_t>& next, std::vector<SourceResult>& results) {
  std::string bytes;  // reused from one source to the next
  for (;;) {
    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= paths.size()) return;
    SourceResult& r = results[i];
    r.read = read_whole_file(paths[i], bytes, r.reason);
    if (r.read) r.parsed = program::read_source(bytes, margins, r.diagnostics);
    // A very large source should not keep its memory while the rest are read.
    if (bytes.capacity() > (std::size_t{1} << 24)) std::string().swap(bytes);
  }
}

}  // namespace

int job_count(int jobs) {
  if (jobs > 0) return jobs;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

std::vector<SourceResult> read_sources(const std::vector<std::string>& paths,
                                       const program::MarginsSetting& margins, int jobs) {
  std::vector<SourceResult> results(paths.size());
  std::atomic<std::size_t> next{0};
  // More threads than sources would have nothing to do; the calling thread is one of them.
  std::size_t threads = static_cast<std::size_t>(jobs > 0 ? jobs : 1);
  if (threads > paths.size()) threads = paths.size();
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work, std::cref(paths), std::cref(margins), std::ref(next),
                        std::ref(results));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running do the rest
    }
  }
  work(paths, margins, next, results);
  for (std::thread& t : pool) t.join();
  return results;
}

}  // namespace zekra
