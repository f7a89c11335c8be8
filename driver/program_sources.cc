// The run's workers: threads that wait for each phase and run its work; reading takes each
// file whole, analyses it and keeps only the analysis. No thread shares anything else with
// another.
#include "driver/program_sources.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "platform/process_limits.h"
#include "platform/whole_file.h"

namespace zekra {

int jobs_within(std::uint64_t wanted, const ProcessLimits& limits) {
  std::uint64_t n = std::max<std::uint64_t>(wanted, 1);
  // Each worker beyond the first sets aside far more address space than it uses: its
  // thread's stack (8 MB on most systems) and the C library's own part of the heap for the
  // thread (64 MB, mapped at twice that while it is made). Under a limit, the workers take
  // at most half of it, so that what the sources need still fits.
  constexpr std::uint64_t kRoomPerWorker = std::uint64_t{96} << 20;
  if (limits.address_space) n = std::min(n, 1 + *limits.address_space / 2 / kRoomPerWorker);
  // Each worker holds one source open at a time; the run itself holds a few files more (the
  // standard ones, the view's file and its temporary one). The workers take at most half
  // of what is left.
  constexpr std::uint64_t kRunDescriptors = 8;
  if (limits.descriptors) {
    const std::uint64_t d = *limits.descriptors;
    n = std::min(n,
                 std::max<std::uint64_t>(1, d > kRunDescriptors ? (d - kRunDescriptors) / 2 : 0));
  }
  return static_cast<int>(n);
}

int job_count(int jobs) {
  const std::uint64_t wanted =
      jobs > 0 ? static_cast<std::uint64_t>(jobs) : std::thread::hardware_concurrency();
  return jobs_within(wanted, process_limits());
}

void Workers::add_threads(std::size_t wanted) {
  for (std::size_t t = threads_.size() + 1; t < wanted; ++t) {
    try {
      threads_.emplace_back(&Workers::serve, this, t);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those running do the rest
    } catch (const std::bad_alloc&) {
      break;  // no memory for one more: the same (this may run on a thread of its own)
    }
  }
}

void Workers::start_in_background(std::size_t wanted) {
  try {
    starter_ = std::thread(&Workers::add_threads, this, wanted);
  } catch (const std::system_error&) {
    // start makes them then
  } catch (const std::bad_alloc&) {
    // the same
  }
}

void Workers::start(std::size_t wanted) {
  if (starter_.joinable()) starter_.join();
  add_threads(wanted);
}

Workers::~Workers() {
  if (starter_.joinable()) starter_.join();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Workers::serve(std::size_t worker) {
  std::size_t seen = 0;  // the last phase this worker took part in
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || phase_ != seen; });
    if (stop_) return;
    seen = phase_;
    const std::function<void(std::size_t)>& work = *work_;
    lock.unlock();
    // What the work throws (running out of memory, say) goes to the caller of each.
    std::exception_ptr failure;
    try {
      work(worker);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--running_ == 0) done_.notify_one();
  }
}

void Workers::each(const std::function<void(std::size_t worker)>& work) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    ++phase_;
    running_ = threads_.size();
  }
  wake_.notify_all();
  // The other workers use work until they are done with it, even when the caller's part
  // of it fails.
  const auto wait_for_all = [&] {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    work_ = nullptr;
    return std::exchange(failure_, nullptr);
  };
  try {
    work(0);
  } catch (...) {
    wait_for_all();
    throw;
  }
  if (const std::exception_ptr failure = wait_for_all()) std::rethrow_exception(failure);
}

void Workers::share(std::size_t count,
                    const std::function<void(std::size_t i, std::size_t worker)>& task) {
  std::atomic<std::size_t> next{0};
  each([&](std::size_t worker) {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      task(i, worker);
    }
  });
}

SourceResults read_sources(const SourceList& list, const program::MarginsSetting& margins,
                           Workers& workers) {
  const std::vector<std::string>& paths = list.paths;
  SourceResults read;
  read.results.resize(paths.size());
  read.analyses.resize(paths.size());
  // Each worker's buffer, reused from one of its sources to the next.
  std::vector<FileBuffer> buffers(workers.count());
  workers.share(paths.size(), [&](std::size_t i, std::size_t worker) {
    FileBuffer& buffer = buffers[worker];
    SourceResult& r = read.results[i];
    r.reader = worker;
    const bool learn_id = list.ids_unknown && list.id_unknown[i];
    try {
      r.read = read_whole_file(paths[i], buffer, r.reason, learn_id ? &r.id : nullptr);
      // The bytes are not needed after: the analysis may copy the lines' text over them.
      if (r.read)
        read.analyses[i] = program::read_source(buffer.data(), buffer.bytes().size(),
                                                buffer.capacity(), margins, r.diagnostics);
    } catch (const std::bad_alloc&) {
      // A source too large for the memory there is is left out, as one that cannot be read
      // is; the run goes on with the others.
      read.analyses[i] = {};
      r.diagnostics.clear();
      r.read = false;
      r.reason = "not enough memory to read it";
      buffer.release();
    }
    // A file that could not be read still has an id, unless it is gone.
    if (learn_id) r.has_id = r.read || file_id_of(paths[i], r.id);
    // A large source should not keep its memory while the rest are read.
    if (buffer.capacity() > (std::size_t{1} << 24)) buffer.release();
  });
  return read;
}

void keep_first_paths(SourceList& list, SourceResults& read) {
  std::vector<SourceResult>& results = read.results;
  if (!list.ids_unknown) return;
  std::unordered_set<FileId, FileIdHash> seen;  // the ids of the sources kept so far
  seen.reserve(list.paths.size());
  // The paths of those kept that could not be read, and so have no id: each is told once.
  std::unordered_set<std::string> unread;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.paths.size(); ++i) {
    FileId id = list.ids[i];
    if (list.id_unknown[i]) {
      if (results[i].has_id) {
        id = results[i].id;
      } else if (!unread.insert(list.paths[i]).second) {
        continue;
      }
    }
    if (id != FileId{} && !seen.insert(id).second) continue;
    if (kept != i) {
      list.paths[kept] = std::move(list.paths[i]);
      results[kept] = std::move(results[i]);
      read.analyses[kept] = std::move(read.analyses[i]);
    }
    list.ids[kept] = id;
    ++kept;
  }
  list.paths.resize(kept);
  list.ids.resize(kept);
  results.resize(kept);
  read.analyses.resize(kept);
  list.id_unknown.assign(kept, false);
  list.ids_unknown = false;
}

}  // namespace zekra
