// The worker pool: threads started once, each asleep on its own futex word
// until a run wants it; jobs taken from a shared ticket.
#include "platform/device/worker_pool.h"

#include <chrono>
#include <new>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MC_PAUSE() _mm_pause()
#else
#define MC_PAUSE() ((void)0)
#endif

namespace {

// ticket = run << 40 | jobs << 20 | next job.
constexpr int kFieldBits = 20;
constexpr uint64_t kFieldMask = (uint64_t(1) << kFieldBits) - 1;
constexpr uint64_t JobsOf(uint64_t t) { return (t >> kFieldBits) & kFieldMask; }
constexpr uint64_t NextOf(uint64_t t) { return t & kFieldMask; }
constexpr uint64_t kRunMask = (uint64_t(1) << (64 - 2 * kFieldBits)) - 1;
// Claims past the end (one per thread and visit) must not carry into the
// job count.
constexpr int kMaxJobs = int(kFieldMask) - 4096;

// The caller waits this long for the workers' last jobs before it sleeps:
// they are usually about to finish, and a sleep costs a wake-up later.
constexpr auto kCallerSpin = std::chrono::microseconds(50);
// A worker watches this long for the next run of a burst before it sleeps
// (a futex wake-up costs tens of microseconds on a virtual machine), unless
// the pool rests.
constexpr auto kWorkerSpin = std::chrono::microseconds(30);

template <class Done>
bool SpinUntil(const Done& done, std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (done()) return true;
      MC_PAUSE();
    }
    if (std::chrono::steady_clock::now() > until) return false;
  }
}

// The pool the current thread works for, and its place there.
thread_local const WorkerPool* tPool = nullptr;
thread_local int tIndex = 0;

}  // namespace

int WorkerPool::ThreadIndex() const { return tPool == this ? tIndex : 0; }

void WorkerPool::Start(int threads) {
  stop_.store(false, std::memory_order_release);
  const int extra = threads > 1 ? threads - 1 : 0;
  try {
    slots_ = std::make_unique<Slot[]>(size_t(extra));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int i = 0; i < extra; ++i) {
    try {
      workers_.emplace_back([this, i] { WorkerLoop(i); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

void WorkerPool::Stop() {
  stop_.store(true, std::memory_order_seq_cst);
  for (size_t i = 0; i < workers_.size(); ++i) {
    slots_[i].wake.fetch_add(1, std::memory_order_seq_cst);
    slots_[i].wake.notify_one();
  }
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  slots_.reset();
}

bool WorkerPool::Enter() { return !busy_.exchange(true, std::memory_order_acquire); }

void WorkerPool::Leave() { busy_.store(false, std::memory_order_release); }

void WorkerPool::WakeAhead() {
  if (workers_.empty() || !Enter()) return;
  resting_.store(false, std::memory_order_relaxed);
  // The number of the next run: the worker finds the current run is not
  // it and watches for the next.
  WakeChildren(-1, 1, (runs_ + 1) & kRunMask);
  Leave();
}

int WorkerPool::RunErased(int jobs, int helpers, JobCall call, void* context) {
  if (jobs <= kMaxJobs) return RunSlice(jobs, helpers, call, context);
  int callerJobs = 0;
  // More jobs than a ticket counts: run them in slices.
  for (int start = 0; start < jobs; start += kMaxJobs) {
    const int count = jobs - start < kMaxJobs ? jobs - start : kMaxJobs;
    struct Slice {
      JobCall call;
      void* context;
      int start;
    } slice{call, context, start};
    callerJobs += RunSlice(
        count, helpers,
        [](void* c, int job) {
          auto* s = static_cast<Slice*>(c);
          s->call(s->context, s->start + job);
        },
        &slice);
  }
  return callerJobs;
}

int WorkerPool::RunSlice(int jobs, int helpers, JobCall call, void* context) {
  runs_ = (runs_ + 1) & kRunMask;
  if (resting_.load(std::memory_order_relaxed)) resting_.store(false, std::memory_order_relaxed);
  call_ = call;
  context_ = context;
  done_.store(0, std::memory_order_relaxed);
  ticket_.store(runs_ << (2 * kFieldBits) | uint64_t(jobs) << kFieldBits, std::memory_order_release);
  WakeChildren(-1, helpers, runs_);
  const int callerJobs = TakeJobs();
  WaitForJobs(uint32_t(jobs));
  return callerJobs;
}

// The workers a run wants are woken as a tree: the caller wakes workers 0
// and 1, worker i wakes 2i + 2 and 2i + 3, so no thread pays for all the
// wake-ups and the last is woken after a few steps.
void WorkerPool::WakeChildren(int parent, int helpers, uint64_t run) {
  for (int child = 2 * parent + 2; child <= 2 * parent + 3 && child < helpers; ++child) {
    Slot& s = slots_[size_t(child)];
    s.helpers.store(helpers, std::memory_order_relaxed);
    s.run.store(run, std::memory_order_relaxed);
    s.wake.fetch_add(1, std::memory_order_release);
    s.wake.notify_one();
    wakes_.fetch_add(1, std::memory_order_relaxed);
  }
}

// Claims are one fetch_add each (a compare-exchange loop stalls when many
// threads contend), and finished jobs are counted once per visit, so each
// job costs two touches of shared lines at most. A claim past the end only
// raises the next-job field; a claim that lands in a newer run holds a job
// of that run, and the caller cannot move on before it is done, so the job
// and its context are read safely.
int WorkerPool::TakeJobs() {
  int finished = 0, jobs = 0;
  for (;;) {
    const uint64_t t = ticket_.fetch_add(1, std::memory_order_acq_rel);
    if (NextOf(t) >= JobsOf(t)) break;
    jobs = int(JobsOf(t));
    call_(context_, int(NextOf(t)));
    ++finished;
  }
  if (finished == 0) return 0;
  if (done_.fetch_add(uint32_t(finished), std::memory_order_seq_cst) + uint32_t(finished) == uint32_t(jobs) &&
      callerWaiting_.load(std::memory_order_seq_cst))
    done_.notify_one();
  return finished;
}

// Only the worker that finishes the last job wakes the caller, and only when
// it sleeps: the order of the flag and the count (both sequentially
// consistent) means either the worker sees the flag or the caller sees the count.
void WorkerPool::WaitForJobs(uint32_t jobs) {
  const auto finished = [&] { return done_.load(std::memory_order_acquire) == jobs; };
  if (SpinUntil(finished, kCallerSpin)) return;
  callerWaiting_.store(true, std::memory_order_seq_cst);
  for (uint32_t seen = done_.load(std::memory_order_seq_cst); seen != jobs;
       seen = done_.load(std::memory_order_seq_cst))
    done_.wait(seen, std::memory_order_seq_cst);
  callerWaiting_.store(false, std::memory_order_relaxed);
}

void WorkerPool::WorkerLoop(int index) {
  tPool = this;
  tIndex = index + 1;
  Slot& slot = slots_[size_t(index)];
  uint32_t seen = 0;
  bool wasWoken = false;
  for (;;) {
    const auto woken = [&] {
      return slot.wake.load(std::memory_order_acquire) != seen || resting_.load(std::memory_order_relaxed);
    };
    if (wasWoken && !resting_.load(std::memory_order_relaxed)) SpinUntil(woken, kWorkerSpin);
    uint32_t now;
    while ((now = slot.wake.load(std::memory_order_acquire)) == seen) slot.wake.wait(seen, std::memory_order_acquire);
    wasWoken = true;
    seen = now;
    if (stop_.load(std::memory_order_acquire)) return;
    // A worker woken for a run that is over stays out of the next one,
    // which may want fewer threads.
    const uint64_t run = slot.run.load(std::memory_order_relaxed);
    if (ticket_.load(std::memory_order_acquire) >> (2 * kFieldBits) != run) continue;
    WakeChildren(index, slot.helpers.load(std::memory_order_relaxed), run);
    TakeJobs();
  }
}
