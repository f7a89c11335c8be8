// Both forms run whole while each of their allocations fails in turn: a run ends with
// status 2 and says so, or does all it does with memory; it never crashes, never writes half
// a view or report and never leaves a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/program_options.h"
#include "driver/program_state.h"
#include "program/failing_allocation_test.h"

namespace zekra {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How a run in a child process ended.
struct Ended {
  bool exited = false;  // by exit, not by a signal
  int status = -1;      // its exit status
  bool failed = false;  // the allocation chosen to fail came
  std::string said;     // its standard error
};

// Runs a form's main with args in a child whose n-th allocation on the running thread fails
// (none for n = 0); standard output goes to /dev/null, standard error to the file said.
Ended run_child(int (*form_main)(int, char**), std::vector<std::string> args, long n,
                const fs::path& said,
                program::testing::FailingAllocation::Threads counted =
                    program::testing::FailingAllocation::Threads::kThis) {
  constexpr int kCame = 64;  // added to the status when the allocation came
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || dup2(err, STDERR_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0)
      _exit(127);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const program::testing::FailingAllocation failing_at(n == 0 ? -1 : n, counted);
    // As in main: what escapes the form's main ends the process (std::terminate).
    const int status = [&]() noexcept {
      return form_main(static_cast<int>(argv.size() - 1), argv.data());
    }();
    _exit(status + (failing_at.came() ? kCame : 0));
  }
  int w = 0;
  Ended e;
  if (child < 0 || waitpid(child, &w, 0) != child) return e;
  e.exited = WIFEXITED(w);
  e.status = e.exited ? WEXITSTATUS(w) % kCame : -WTERMSIG(w);
  e.failed = e.exited && WEXITSTATUS(w) >= kCame;
  e.said = contents(said);
  return e;
}

// A scratch directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "zekra-memory-XXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;  // the directory
};

// No temporary file is left in dir.
void expect_no_temporary_file(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string().rfind(".zekra-", 0), 0u) << entry.path();
}

TEST(OutOfMemoryTest, ProgramFormWithEachAllocationFailingInTurn) {
  const ScratchDir scratch;
  const fs::path& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  fs::create_directory(dir / "src");
  std::ofstream(dir / "src" / "a.pli") << " A: PROC OPTIONS(MAIN);\n"
                                          "   DCL EXT ENTRY, V FIXED;\n"
                                          "   CALL INNER; CALL EXT; CALL B; X = F(1) + V;\n"
                                          "   INNER: PROC; CALL OUTSIDE; END INNER;\n"
                                          " END A;\n";
  std::ofstream(dir / "src" / "b.pli") << "b: proc; call c; end;\nf: proc(p); return(p); end;\n";
  std::ofstream(dir / "src" / "c.pli") << "c: proc; call b; end;\nb: proc; end;\n";
  const fs::path view = dir / "view.json";
  const fs::path said = dir / "said.txt";
  using Threads = program::testing::FailingAllocation::Threads;
  // A view made by one job, the allocations of the thread that runs it counted; then by
  // four, and by the default jobs (whose threads are started by a thread of their own),
  // those of every thread.
  struct Setting {
    const char* format;  // the view
    const char* jobs;    // -j, or null for the default
    Threads counted;     // whose allocations
  };
  for (const Setting& t :
       {Setting{"--format=json", "1", Threads::kThis},
        Setting{"--format=text", "1", Threads::kThis}, Setting{"--format=json", "4", Threads::kAll},
        Setting{"--format=json", nullptr, Threads::kAll}}) {
    SCOPED_TRACE(std::string(t.format) + " -j " + (t.jobs ? t.jobs : "(default)"));
    const Threads counted = t.counted;
    std::vector<std::string> args = {"zekra", t.format, "-o", view.string(),
                                     (dir / "src").string()};
    if (t.jobs != nullptr) args.insert(args.begin() + 2, {"-j", t.jobs});
    const Ended whole = run_child(program_main, args, 0, said);
    ASSERT_TRUE(whole.exited && whole.status == 0) << whole.status << ": " << whole.said;
    const std::string want = contents(view);
    ASSERT_NE(want.find("OUTSIDE"), std::string::npos) << want;

    for (long n = 1;; ++n) {
      std::ofstream(view, std::ios::binary) << want;  // the view of the run before
      const Ended e = run_child(program_main, args, n, said, counted);
      SCOPED_TRACE("allocation " + std::to_string(n) + " failed; standard error: " + e.said);
      ASSERT_TRUE(e.exited) << "ended by signal " << -e.status;
      expect_no_temporary_file(dir);
      if (!e.failed) {  // past the run's last allocation
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.said, whole.said);
        break;
      }
      // A failure the run works around leaves the whole view; one it cannot, status 2 and a
      // word about memory. A source left out for it makes a smaller view; else the view is
      // the whole one, or the one before, which is the same, as it was.
      if (e.status != 0) {
        ASSERT_EQ(e.status, 2);
        EXPECT_NE(e.said.find("not enough memory"), std::string::npos);
      }
      if (e.said.find("not enough memory to read it") == std::string::npos) {
        EXPECT_EQ(contents(view), want);
      }
    }
  }
}

TEST(OutOfMemoryTest, ReportFormWithEachAllocationFailingInTurn) {
  const ScratchDir scratch;
  const fs::path& dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir / "A.PLI") << " A: PROC;\n   CALL B;\n B: PROC;\n   CALL C;\n";
  std::ofstream(dir / "B.PLI") << " X: PROC;\n   CALL Y;\n";
  const fs::path said = dir / "said.txt";
  const std::vector<std::string> args = {"zekra", (dir / "*.PLI").string(), "/T"};
  const Ended whole = run_child(zekra_main, args, 0, said);
  ASSERT_TRUE(whole.exited && whole.status == 0) << whole.status << ": " << whole.said;
  const std::string want_a = contents(dir / "A.ZKT");
  const std::string want_b = contents(dir / "B.ZKT");
  ASSERT_FALSE(want_a.empty());

  for (long n = 1;; ++n) {
    fs::remove(dir / "A.ZKT");
    fs::remove(dir / "B.ZKT");
    const Ended e = run_child(zekra_main, args, n, said);
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed; standard error: " + e.said);
    ASSERT_TRUE(e.exited) << "ended by signal " << -e.status;
    expect_no_temporary_file(dir);
    // Each report is whole, or not there.
    for (const auto& [name, want] : {std::pair{"A.ZKT", want_a}, std::pair{"B.ZKT", want_b}}) {
      if (fs::exists(dir / name)) {
        EXPECT_EQ(contents(dir / name), want) << name;
      }
    }
    if (!e.failed) {
      EXPECT_EQ(e.status, 0);
      EXPECT_EQ(e.said, "");
      break;
    }
    if (e.status != 0) {
      EXPECT_EQ(e.status, 2);
      EXPECT_EQ(e.said, "zekra: not enough memory\n");
    }
  }
}

}  // namespace
}  // namespace zekra
