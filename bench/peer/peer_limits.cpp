// The CPU-limit sweep: child processes with affinity masks, the busy load,
// the rows passed back as text, and the table.
#include "bench/peer/peer_limits.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

struct Limit {
  int cpus;
  bool busy;
};

// What one child run yielded. `error` concerns the run as a whole, while a scene that could not
// run carries its own error in its row; both can be present together.
struct LimitResult {
  Limit limit;
  std::vector<ReportRow> rows;
  int oursThreads = 0, peerThreads = 0;
  std::string error;
};

// CPU numbers in ascending order, with gaps where the mask has them; empty when the mask cannot be
// read, which RunLimitSweep treats as fatal.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Pins the calling process: with CPUs 0 to 7 allowed and a count of 2, it gets 7 and 6. A count
// above the list's size takes the whole list. Called only in forked children, so the parent keeps
// its full mask for the later limits.
void PinTo(const std::vector<int>& allowed, int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The last CPUs: on a shared machine the first ones are where other work
  // is pinned most often (taskset -c 0,1).
  const int n = int(allowed.size());
  for (int i = 0; i < count && i < n; ++i) CPU_SET(allowed[size_t(n - 1 - i)], &set);
  sched_setaffinity(0, sizeof set, &set);
}

// As many spinning processes as the limit has CPUs, on those CPUs.
std::vector<pid_t> StartLoad(const std::vector<int>& allowed, int cpus) {
  std::vector<pid_t> load;
  for (int i = 0; i < cpus; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
      // Each spinner may use the whole set rather than one CPU of its own; the scheduler spreads
      // them.
      PinTo(allowed, cpus);
      // The empty asm claims to change n, so the compiler has to keep a loop that otherwise has no
      // effect.
      for (unsigned long n = 0;; ++n) asm volatile("" : "+r"(n));
    }
    // A failed fork is left out: StopLoad would pass -1 to kill, which signals every process it
    // may reach.
    if (pid > 0) load.push_back(pid);
  }
  return load;
}

void StopLoad(const std::vector<pid_t>& load) {
  for (pid_t pid : load) kill(pid, SIGKILL);
  // Reaps the killed processes, so that no zombies pile up over the sweep; killing all of them
  // first lets them die in parallel.
  for (pid_t pid : load) waitpid(pid, nullptr, 0);
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

// Three fields, each with its tab in front, in the order GetSide reads them back. Doubles go out
// with the stream's default six significant digits.
void PutSide(std::ostream& out, const SideTiming& t) {
  out << '\t' << t.frames << '\t' << t.seconds << '\t' << t.cpuSeconds;
}

// `at` is the index of the side's first field; the caller has already checked that f reaches at +
// 2.
SideTiming GetSide(const std::vector<std::string>& f, size_t at) {
  SideTiming t;
  t.frames = std::atoll(f[at].c_str());
  t.seconds = std::atof(f[at + 1].c_str());
  t.cpuSeconds = std::atof(f[at + 2].c_str());
  return t;
}

// Reads back one line written by PrintChildRows. A line counts only when both its tag and its
// number of fields fit, so anything else the child prints to stdout is skipped. A row has 18
// fields: the tag, scene and detail, then five sides of three numbers, starting at 3, 6, 9, 12 and
// 15. An empty detail still takes up its field.
void ParseLine(const std::string& line, LimitResult* result) {
  const std::vector<std::string> f = Fields(line);
  if (f.size() == 3 && f[0] == "threads") {
    result->oursThreads = std::atoi(f[1].c_str());
    result->peerThreads = std::atoi(f[2].c_str());
  } else if (f.size() == 3 && f[0] == "error") {
    ReportRow row;
    row.scene = f[1];
    row.error = f[2];
    result->rows.push_back(row);
  } else if (f.size() == 18 && f[0] == "row") {
    ReportRow row;
    row.scene = f[1];
    row.detail = f[2];
    row.timing.ours = GetSide(f, 3);
    row.timing.oursSingle = GetSide(f, 6);
    row.timing.peer = GetSide(f, 9);
    row.paced = GetSide(f, 12);
    row.pacedSingle = GetSide(f, 15);
    result->rows.push_back(row);
  }
}

// Runs this program again as a child pinned to the limit's CPUs.
LimitResult RunChild(const Limit& limit, const std::vector<int>& allowed, double seconds) {
  LimitResult result;
  result.limit = limit;
  // The load first, so that it holds no end of the pipe.
  const std::vector<pid_t> load = limit.busy ? StartLoad(allowed, limit.cpus) : std::vector<pid_t>();
  int fds[2];
  // The load is already spinning here, so this early return has to stop it too.
  if (pipe(fds) != 0) return StopLoad(load), result.error = "no pipe", result;
  const std::string secondsText = std::to_string(seconds);
  const pid_t pid = fork();
  if (pid == 0) {
    // The affinity mask survives execv, so the new program starts out pinned, and so do the
    // threads it creates.
    PinTo(allowed, limit.cpus);
    // Makes the pipe the child's stdout, where its rows are expected; the two original descriptors
    // are then no longer needed.
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const char* argv[] = {"peer_bench", "--child", "--seconds", secondsText.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char**>(argv));
    // Reached only if execv failed. _exit skips the parent's buffered output and exit handlers
    // copied by fork, and the nonzero status is reported as a failed run.
    _exit(127);
  }
  // The parent must give up its own write end, or the read loop below would never see the end of
  // the stream.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  // Drained before waitpid: a child with more output than the pipe holds would block on writing
  // and never exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  // After a failed fork pid is -1, and waitpid would then wait for any child, such as a spinning
  // one that never ends.
  if (pid > 0) waitpid(pid, &status, 0);
  // Only now, so that the CPUs stay busy for the child's whole run.
  StopLoad(load);
  if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result.error = "the child run failed";
  // Parsed even after a failure, so rows that arrived before it still reach the table under the
  // error line.
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) ParseLine(line, &result);
  return result;
}

// With 8 CPUs in all, the limits read "2", "all 8" and "2, busy"; the load is marked because the
// same count can occur with and without it.
std::string LimitName(const LimitResult& r, int all) {
  std::string name = r.limit.cpus == all ? "all " + std::to_string(all) : std::to_string(r.limit.cpus);
  if (r.limit.busy) name += ", busy";
  return name;
}

// 0 stands for "no ratio" when the divisor was not measured, which keeps inf and nan out of the
// table.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Prints a line per limit and scene. The columns are kept in step by hand: `head` has three text
// columns followed by the numeric ones, and `values`, `formats` and the Markdown alignment row
// must follow the same order and count.
void PrintTable(const std::vector<LimitResult>& results, int all, bool markdown) {
  const char* head[] = {"CPUs",
                        "threads (ours/llvmpipe)",
                        "scene",
                        "ours fps",
                        "1 thread fps",
                        "llvmpipe fps",
                        "ours / 1 thread",
                        "ours / llvmpipe",
                        "ours CPU us/frame",
                        "1 thread CPU us/frame",
                        "llvmpipe CPU us/frame",
                        "CPU ours / 1 thread",
                        "CPU ours / llvmpipe",
                        "time / empty frame",
                        "60 Hz: % of one CPU",
                        "60 Hz CPU us/frame",
                        "60 Hz 1 thread CPU us/frame"};
  const char* sep = markdown ? " | " : "\t";
  if (markdown) std::printf("| ");
  for (size_t i = 0; i < std::size(head); ++i) std::printf("%s%s", head[i], i + 1 < std::size(head) ? sep : "");
  // The plain format has no %s, so the alignment string is passed but ignored there.
  std::printf(markdown ? " |\n|---|---|---|%s\n" : "\n",
              "---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
  for (const LimitResult& r : results) {
    const std::string name = LimitName(r, all);
    if (!r.error.empty()) std::printf("%s%s%s\n", markdown ? "| " : "", name.c_str(), (sep + r.error).c_str());
    // Reset for each limit, so a scene is compared with the empty frame under the same CPUs. That
    // row must come before the others; until it is seen, the ratio prints as 0.00.
    double emptyFps = 0;
    for (const ReportRow& row : r.rows) {
      const std::string threads = std::to_string(r.oursThreads) + "/" + std::to_string(r.peerThreads);
      const std::string scene = row.detail.empty() ? row.scene : row.scene + " (" + row.detail + ")";
      if (!row.error.empty()) {
        std::printf("%s%s%s%s%s%snot run: %s%s\n", markdown ? "| " : "", name.c_str(), sep, threads.c_str(), sep,
                    scene.c_str(), (std::string(sep)).c_str(), row.error.c_str());
        continue;
      }
      const SceneTiming& t = row.timing;
      if (row.scene == "empty frame") emptyFps = t.ours.FramesPerSecond();
      std::printf("%s%s%s%s%s%s", markdown ? "| " : "", name.c_str(), sep, threads.c_str(), sep, scene.c_str());
      // CPU times are scaled from seconds to microseconds. Time against the empty frame is the
      // inverse ratio of the rates: 2000 fps empty and 500 fps for the scene gives 4.00.
      const double values[] = {t.ours.FramesPerSecond(),
                               t.oursSingle.FramesPerSecond(),
                               t.peer.FramesPerSecond(),
                               Ratio(t.ours.FramesPerSecond(), t.oursSingle.FramesPerSecond()),
                               Ratio(t.ours.FramesPerSecond(), t.peer.FramesPerSecond()),
                               t.ours.CpuPerFrame() * 1e6,
                               t.oursSingle.CpuPerFrame() * 1e6,
                               t.peer.CpuPerFrame() * 1e6,
                               Ratio(t.ours.CpuPerFrame(), t.oursSingle.CpuPerFrame()),
                               Ratio(t.ours.CpuPerFrame(), t.peer.CpuPerFrame()),
                               Ratio(emptyFps, t.ours.FramesPerSecond()),
                               row.paced.CpuShare() * 100,
                               row.paced.CpuPerFrame() * 1e6,
                               row.pacedSingle.CpuPerFrame() * 1e6};
      const char* formats[] = {"%.0f", "%.0f", "%.0f", "%.2f", "%.2f", "%.0f", "%.0f",
                               "%.0f", "%.2f", "%.2f", "%.2f", "%.2f", "%.0f", "%.0f"};
      for (size_t i = 0; i < std::size(values); ++i) {
        std::printf("%s", sep);
        std::printf(formats[i], values[i]);
      }
      std::printf("%s\n", markdown ? " |" : "");
    }
  }
}

}  // namespace

// The sending half of ParseLine: the tags, the order of the sides and the field counts must change
// in both together. Scene, detail and error texts must hold no tab or newline, since those
// separate the fields and lines.
void PrintChildRows(std::FILE* out, const std::vector<ReportRow>& rows, int oursThreads, int peerThreads) {
  std::ostringstream text;
  text << "threads\t" << oursThreads << '\t' << peerThreads << '\n';
  for (const ReportRow& row : rows) {
    if (!row.error.empty()) {
      text << "error\t" << row.scene << '\t' << row.error << '\n';
      continue;
    }
    text << "row\t" << row.scene << '\t' << row.detail;
    PutSide(text, row.timing.ours);
    PutSide(text, row.timing.oursSingle);
    PutSide(text, row.timing.peer);
    PutSide(text, row.paced);
    PutSide(text, row.pacedSingle);
    text << '\n';
  }
  std::fputs(text.str().c_str(), out);
}

// Runs the limits one after another, never side by side, so that they do not compete for CPUs, and
// prints the table once all are done. A failed child becomes a line in the table and does not
// change the exit status.
int RunLimitSweep(double secondsPerSide, bool markdown, const std::vector<std::string>& notes) {
  const std::vector<int> allowed = AllowedCpus();
  const int all = int(allowed.size());
  if (all == 0) return std::fprintf(stderr, "peer_bench: no CPUs in the affinity mask\n"), 1;
  std::vector<Limit> limits;
  // Smaller limits only when they are below the full set, which is added once afterwards: 8 CPUs
  // give 1, 2, 4, 8, then 2 and 8 busy; 2 CPUs give 1, 2, then 2 busy.
  for (int cpus : {1, 2, 4})
    if (cpus < all) limits.push_back({cpus, false});
  limits.push_back({all, false});
  limits.push_back({std::min(2, all), true});
  if (all > 2) limits.push_back({all, true});
  std::vector<LimitResult> results;
  for (const Limit& limit : limits) {
    // Progress goes to stderr, so that stdout holds just the table and its notes.
    std::fprintf(stderr, "peer_bench: %d CPUs%s\n", limit.cpus, limit.busy ? ", busy" : "");
    results.push_back(RunChild(limit, allowed, secondsPerSide));
  }
  PrintTable(results, all, markdown);
  std::printf("\n");
  for (const std::string& note : notes) std::printf("- %s\n", note.c_str());
  std::printf(
      "- each limit runs in its own process, pinned to the last N of the %d CPUs this one may use; "
      "busy: as many spinning processes as the limit's CPUs, pinned to them\n",
      all);
  std::printf(
      "- CPU time: user + system of the whole process over each side's slices; 60 Hz: ours alone, "
      "sleeping until each frame's 16.7 ms slot is over\n");
  return 0;
}
