// The device's worker threads (internal).
//
//   WorkerPool pool(8);                        // the caller counts as one of the 8
//   pool.Run(jobCount, [&](int job) { ... });  // returns when every job is done
//
// The threads are started once and sleep between runs; a run wakes them,
// hands out job indices from a shared counter (the caller takes jobs too)
// and waits for the last one. Nothing is allocated per run. Jobs must not
// throw. Runs are started from one thread at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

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

  template <class Fn>
  void Run(int jobs, Fn&& fn) {
    if (jobs <= 0) return;
    if (jobs == 1 || workers_.empty()) {
      for (int i = 0; i < jobs; ++i) fn(i);
      return;
    }
    RunErased(jobs, [](void* context, int job) { (*static_cast<Fn*>(context))(job); }, &fn);
  }

 private:
  using JobCall = void (*)(void* context, int job);
  void Start(int threads);
  void Stop();
  void WakeOneSleeper();
  void WakeAll();
  void RunErased(int jobs, JobCall call, void* context);
  void TakeJobs();
  void WorkerLoop(uint32_t seen);

  std::vector<std::thread> workers_;
  // Each on its own cache line: spinning workers read `wake_` while others
  // take tickets and count finished jobs.
  alignas(64) std::atomic<uint32_t> wake_{0};  // changes to start a run or to stop
  // The run number, its job count and the next job index in one word, so
  // a worker that wakes late can never take a job of the wrong run.
  alignas(64) std::atomic<uint64_t> ticket_{0};
  alignas(64) std::atomic<int> done_{0};  // jobs finished in the current run
  alignas(64) std::atomic<bool> stop_{false};
  uint64_t runs_ = 0;
  // Sleeping, after a short spin: workers wait for `wake_` to change, the
  // caller for the last job.
  std::mutex sleep_;
  std::atomic<int> sleepers_{0};
  std::atomic<bool> callerSleeping_{false};
  std::condition_variable wakeSignal_, doneSignal_;
  // Read by a worker only while it holds a job of the current run, so the
  // caller cannot change them under it.
  JobCall call_ = nullptr;
  void* context_ = nullptr;
};
