// The device's worker threads (internal).
//
//   WorkerPool pool(8);                        // the caller counts as one of the 8
//   pool.Run(jobCount, [&](int job) { ... });  // returns when every job is done
//   pool.Run(jobCount, fn, 3);                 // the caller and at most 2 workers
//   int from = pool.RunFromBothEnds(n, fn);    // the caller from job 0 up, one worker from n - 1 down
//
// The threads are started once and sleep (on a futex) between runs. A run
// wakes only as many as its width allows, hands out job indices from a
// shared counter (the caller takes jobs too) and waits for the last one.
// Nothing is allocated per run. Jobs must not throw. A run started from a
// job, or while another thread's run is under way, runs on its caller
// alone, so jobs may use the pool and any thread may call Run.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// What one kind of run has learnt about the threads that pay for it. After
// each run it compares the jobs the woken workers took with the caller's:
// when they arrive too late to take much (a busy machine, a slow wake-up),
// the next runs of that kind wake fewer, down to none; one run in 8 that is
// held back tries twice as many, plus one.
class RunBudget {
 public:
  int Allow(int wanted) {
    if (wanted <= cap_) return wanted;
    return ++heldBack_ % 8 == 0 ? std::min(wanted, 2 * cap_ + 1) : cap_;
  }
  // The next cap: one thread more than four times the caller-equivalents
  // the workers together gave (rounded), so waking goes on while they take
  // an eighth of the caller's share. Generous on purpose: on a loaded
  // machine some of many woken workers arrive in time, and a cap cut to the
  // average gave up 10-20 % of the speed to save as much CPU.
  void Learn(int threads, int jobs, int callerJobs) {
    const int helped = jobs - callerJobs;
    cap_ = callerJobs == 0 ? 2 * threads : 1 + (8 * helped + callerJobs) / (2 * callerJobs);
  }
  int Cap() const { return cap_; }

 private:
  int cap_ = INT_MAX;
  unsigned heldBack_ = 0;
};

class WorkerPool {
 public:
  // `threads` >= 1, counting the calling thread. When the system refuses a
  // thread the pool makes do with those it has.
  explicit WorkerPool(int threads = 1) { Start(threads); }
  ~WorkerPool() { Stop(); }
  // Ends the threads and starts `threads` - 1 new ones.
  void Resize(int threads) {
    Stop();
    Start(threads);
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return int(workers_.size()) + 1; }

  // Jobs 0 .. jobs - 1 on at most `width` threads, the caller included,
  // and fewer when `budget` has learnt that more do not pay.
  template <class Fn>
  void Run(int jobs, Fn&& fn, int width = INT_MAX, RunBudget* budget = nullptr) {
    if (jobs <= 0) return;
    int threads = std::min({width, jobs, Threads()});
    // The budget is read and taught only by the thread that holds the pool.
    if (threads > 1 && Enter()) {
      if (budget) threads = budget->Allow(threads);
      if (threads > 1) {
        const int callerJobs = RunErased(
            jobs, threads - 1, [](void* context, int job) { (*static_cast<Fn*>(context))(job); }, &fn);
        if (budget) budget->Learn(threads, jobs, callerJobs);
        Leave();
        return;
      }
      // Still held while the jobs run here, so that their own runs stay on
      // this thread as they would inside a shared run.
      for (int i = 0; i < jobs; ++i) fn(i);
      Leave();
      return;
    }
    for (int i = 0; i < jobs; ++i) fn(i);
  }

  // Jobs 0 .. jobs - 1 on the caller and at most one worker: the caller
  // takes them from the front, the worker from the back, so that each keeps
  // to its end of the work from run to run (jobs whose data then stays in
  // the cache of the thread that wrote it last time). Returns the first job
  // the worker ran, `jobs` when it ran none (it came too late, or none was
  // woken).
  template <class Fn>
  int RunFromBothEnds(int jobs, Fn&& fn, RunBudget* budget = nullptr) {
    std::atomic<int> front{0}, back{0};
    const int caller = ThreadIndex();
    Run(
        jobs,
        [&](int) {
          if (ThreadIndex() == caller)
            fn(front.fetch_add(1, std::memory_order_relaxed));
          else
            fn(jobs - 1 - back.fetch_add(1, std::memory_order_relaxed));
        },
        2, budget);
    return jobs - back.load(std::memory_order_relaxed);
  }

  // Runs come in bursts (a frame's draws, then its tiles): after a run the
  // workers it woke watch for the next one for a short while before they
  // sleep. Rest() ends that at once, for when no run is near (a frame has
  // been presented); the next run lifts it.
  void Rest() { resting_.store(true, std::memory_order_relaxed); }
  // Wakes the first worker ahead of a run expected soon (one that will want
  // it), so that its wake-up, tens of microseconds on a virtual machine,
  // passes while the caller prepares the run; it then watches for the run as
  // after a run of its own. Nothing happens while a run is under way.
  void WakeAhead();

  // The calling thread's place among this pool's threads: 1 + i for worker
  // i, 0 for any other (the caller), so that jobs can keep scratch per
  // thread, which stays in that thread's cache from run to run.
  int ThreadIndex() const;

  // Workers woken since the pool began: for tests and benchmarks.
  uint64_t Wakes() const { return wakes_.load(std::memory_order_relaxed); }

 private:
  using JobCall = void (*)(void* context, int job);
  // One per worker, on its own cache line: the word it sleeps on, and how
  // many workers the run it is woken for wants (it wakes its share).
  struct alignas(64) Slot {
    std::atomic<uint32_t> wake{0};
    std::atomic<int> helpers{0};
    std::atomic<uint64_t> run{0};
  };

  void Start(int threads);
  void Stop();
  bool Enter();
  void Leave();
  // Both return the number of jobs the caller ran itself.
  int RunErased(int jobs, int helpers, JobCall call, void* context);
  int RunSlice(int jobs, int helpers, JobCall call, void* context);
  void WakeChildren(int parent, int helpers, uint64_t run);
  int TakeJobs();
  void WaitForJobs(uint32_t jobs);
  void WorkerLoop(int index);

  std::vector<std::thread> workers_;
  std::unique_ptr<Slot[]> slots_;
  // The run number, its job count and the next job index in one word, so
  // a worker that wakes late can never take a job of the wrong run.
  alignas(64) std::atomic<uint64_t> ticket_{0};
  alignas(64) std::atomic<uint32_t> done_{0};  // jobs finished in the current run
  std::atomic<bool> callerWaiting_{false};
  alignas(64) std::atomic<bool> busy_{false};  // a run is under way
  std::atomic<bool> stop_{false};
  std::atomic<bool> resting_{false};
  std::atomic<uint64_t> wakes_{0};
  uint64_t runs_ = 0;
  // Read by a worker only while it holds a job of the current run, so the
  // caller cannot change them under it.
  JobCall call_ = nullptr;
  void* context_ = nullptr;
};
