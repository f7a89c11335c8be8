// A small pool of threads over a list of tasks: each takes the next index not yet taken;
// reading takes a file whole, analyses it and keeps only the analysis. No thread shares
// anything else with another.
#include "driver/program_sources.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "platform/whole_file.h"

namespace zekra {
namespace {

// A task and the number of the thread that runs it (0 for the calling thread).
using WorkerTask = std::function<void(std::size_t task, std::size_t worker)>;

void take_tasks(std::size_t count, std::size_t worker, std::atomic<std::size_t>& next,
                const WorkerTask& task) {
  for (;;) {
    const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return;
    task(i, worker);
  }
}

// Runs every task on at most jobs threads; returns the number of threads it used.
std::size_t run_tasks(std::size_t count, int jobs, const WorkerTask& task) {
  std::atomic<std::size_t> next{0};
  // More threads than tasks would have nothing to do; the calling thread is one of them.
  std::size_t threads = static_cast<std::size_t>(jobs > 0 ? jobs : 1);
  if (threads > count) threads = count;
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(take_tasks, count, t, std::ref(next), std::cref(task));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running do the rest
    }
  }
  take_tasks(count, 0, next, task);
  for (std::thread& t : pool) t.join();
  return pool.size() + 1;
}

}  // namespace

int job_count(int jobs) {
  if (jobs > 0) return jobs;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

void for_each_index(std::size_t count, int jobs, const std::function<void(std::size_t)>& task) {
  run_tasks(count, jobs, [&](std::size_t i, std::size_t) { task(i); });
}

std::vector<SourceResult> read_sources(const SourceList& list,
                                       const program::MarginsSetting& margins, int jobs) {
  const std::vector<std::string>& paths = list.paths;
  std::vector<SourceResult> results(paths.size());
  // Each thread's buffer, reused from one of its sources to the next.
  std::vector<std::string> buffers(static_cast<std::size_t>(jobs > 0 ? jobs : 1));
  run_tasks(paths.size(), jobs, [&](std::size_t i, std::size_t worker) {
    std::string& bytes = buffers[worker];
    SourceResult& r = results[i];
    const bool learn_id = list.ids_unknown && list.id_unknown[i];
    r.read = read_whole_file(paths[i], bytes, r.reason, learn_id ? &r.id : nullptr);
    // A file that could not be opened still has an id, unless it is gone.
    if (learn_id) r.has_id = r.read || file_id_of(paths[i], r.id);
    if (r.read) r.parsed = program::read_source(bytes, margins, r.diagnostics);
    // A large source should not keep its memory while the rest are read.
    if (bytes.capacity() > (std::size_t{1} << 24)) std::string().swap(bytes);
  });
  return results;
}

void keep_first_paths(SourceList& list, std::vector<SourceResult>& results) {
  if (!list.ids_unknown) return;
  std::unordered_set<FileId, FileIdHash> seen;  // the ids of the sources kept so far
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.paths.size(); ++i) {
    FileId id = list.ids[i];
    if (list.id_unknown[i]) {
      if (!results[i].has_id) continue;
      id = results[i].id;
    }
    if (id != FileId{} && !seen.insert(id).second) continue;
    if (kept != i) {
      list.paths[kept] = std::move(list.paths[i]);
      results[kept] = std::move(results[i]);
    }
    list.ids[kept] = id;
    ++kept;
  }
  list.paths.resize(kept);
  list.ids.resize(kept);
  results.resize(kept);
  list.id_unknown.assign(kept, false);
  list.ids_unknown = false;
}

}  // namespace zekra
