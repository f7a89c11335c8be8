// Reading and analysing the sources of a program, up to N at once: each result is placed at
// its source's index, so the outcome does not depend on how many run side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/program_operands.h"
#include "platform/file_id.h"
#include "platform/process_limits.h"
#include "program/diagnostic.h"
#include "program/parsed_source.h"
#include "program/reader.h"

namespace zekra {

// What reading a source gave beside the analysis (kept apart, see read_sources).
struct SourceResult {
  bool read = false;                             // the file could be read
  std::string reason;                            // why not, when it could not
  std::vector<program::Diagnostic> diagnostics;  // the reader's warnings, in order
  bool has_id = false;                           // id was learnt (asked for by the list)
  FileId id{};                                   // the file's identity, learnt on reading
  std::size_t reader = 0;                        // the worker that read it
};

// The number of sources read at once for -j jobs (0: the number of processors); fewer where
// the process's limits (on its address space, on its open files) leave no room for that many.
int job_count(int jobs);
// How many of wanted workers (at least one) fit in the limits.
int jobs_within(std::uint64_t wanted, const ProcessLimits& limits);

// Threads kept for the whole run, the calling thread being worker 0: a phase of the run gives
// each of them the same work. A worker's memory comes from its own part of the heap, so what
// one worker made is best freed by that worker again.
class Workers {
 public:
  Workers() = default;  // the caller alone, until start
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Starts threads on a thread of its own while the caller goes on, up to wanted workers.
  void start_in_background(std::size_t wanted);
  // Waits for the threads started in the background, then starts more up to wanted workers;
  // fewer when the system gives no more threads. Called before the first phase.
  void start(std::size_t wanted);
  std::size_t count() const { return threads_.size() + 1; }
  // Runs work(worker) once on every worker; returns when all have done it. What work throws
  // on any worker is thrown here then (the first, when several throw).
  void each(const std::function<void(std::size_t worker)>& work);
  // Runs task(i, worker) for every i below count, each i on the first worker free for it.
  void share(std::size_t count, const std::function<void(std::size_t i, std::size_t worker)>& task);

 private:
  void serve(std::size_t worker);
  void add_threads(std::size_t wanted);

  std::mutex mutex_;                                        // guards what follows
  std::condition_variable wake_;                            // a phase begins, or the end
  std::condition_variable done_;                            // the last worker finished
  const std::function<void(std::size_t)>* work_ = nullptr;  // the phase's work
  std::size_t phase_ = 0;                                   // phases begun so far
  std::size_t running_ = 0;                                 // threads still in the phase
  bool stop_ = false;                                       // the threads are to end
  std::exception_ptr failure_;                              // what a thread's work threw
  std::vector<std::thread> threads_;                        // workers 1 and up
  std::thread starter_;                                     // starts threads in the background
};

// What reading the sources gave, per source of the list: its result, and its analysis
// apart, so that the analyses of sources that could all be read go to linking as they are.
struct SourceResults {
  std::vector<SourceResult> results;            // per source
  std::vector<program::ParsedSource> analyses;  // per source; empty for one not read
};

// Reads every source of the list and analyses it on the workers. The sources whose ids the
// list does not know learn them.
SourceResults read_sources(const SourceList& list, const program::MarginsSetting& margins,
                           Workers& workers);

// Once the ids are known: takes out each source that is a file taken before under another
// path (with its result), as the list would have without them, and every source that no
// longer names a file.
void keep_first_paths(SourceList& list, SourceResults& read);

}  // namespace zekra
