// The worker pool: threads started once, woken per run, jobs taken from a
// shared ticket.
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

// A frame starts runs every few hundred microseconds: spinning that long
// catches the next one without the cost of sleeping and waking.
constexpr auto kSpinTime = std::chrono::microseconds(500);

template <class Done>
bool SpinUntil(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      MC_PAUSE();
    }
    if (std::chrono::steady_clock::now() > until) return false;
  }
}

}  // namespace

void WorkerPool::Start(int threads) {
  stop_.store(false, std::memory_order_release);
  const int extra = threads > 1 ? threads - 1 : 0;
  // Read here, not in the thread: a thread that starts late must still see
  // a Stop() that came before it.
  const uint32_t seen = wake_.load(std::memory_order_acquire);
  for (int i = 0; i < extra; ++i) {
    try {
      workers_.emplace_back([this, seen] { WorkerLoop(seen); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

void WorkerPool::Stop() {
  stop_.store(true, std::memory_order_release);
  WakeAll();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void WorkerPool::RunErased(int jobs, JobCall call, void* context) {
  if (jobs > kMaxJobs) {  // more jobs than a ticket counts: run them in slices
    for (int start = 0; start < jobs; start += kMaxJobs) {
      const int count = jobs - start < kMaxJobs ? jobs - start : kMaxJobs;
      struct Slice {
        JobCall call;
        void* context;
        int start;
      } slice{call, context, start};
      RunErased(count, [](void* c, int job) { auto* s = static_cast<Slice*>(c); s->call(s->context, s->start + job); },
                &slice);
    }
    return;
  }
  runs_ = (runs_ + 1) & kRunMask;
  call_ = call;
  context_ = context;
  done_.store(0, std::memory_order_relaxed);
  ticket_.store(runs_ << (2 * kFieldBits) | uint64_t(jobs) << kFieldBits, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_seq_cst);
  WakeOneSleeper();
  TakeJobs();
  const auto finished = [&] { return done_.load(std::memory_order_acquire) == jobs; };
  if (SpinUntil(finished)) return;
  std::unique_lock<std::mutex> lock(sleep_);
  callerSleeping_.store(true, std::memory_order_seq_cst);
  doneSignal_.wait(lock, finished);
  callerSleeping_.store(false, std::memory_order_relaxed);
}

// Waking is passed on: the caller wakes one sleeping worker and each one
// woken wakes the next, so no thread pays for all the wake-ups. Taking the
// lock between the change and the signal means a worker that saw the old
// value is either already waiting or will see the new one.
void WorkerPool::WakeOneSleeper() {
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
  { std::lock_guard<std::mutex> lock(sleep_); }
  wakeSignal_.notify_one();
}

void WorkerPool::WakeAll() {
  wake_.fetch_add(1, std::memory_order_seq_cst);
  { std::lock_guard<std::mutex> lock(sleep_); }
  wakeSignal_.notify_all();
}

// Claims are one fetch_add each (a compare-exchange loop stalls when many
// threads contend), and finished jobs are counted once per visit, so each
// job costs two touches of shared lines at most. A claim past the end only
// raises the next-job field; a claim that lands in a newer run holds a job
// of that run, and the caller cannot move on before it is done, so the job
// and its context are read safely.
void WorkerPool::TakeJobs() {
  int finished = 0, jobs = 0;
  for (;;) {
    const uint64_t t = ticket_.fetch_add(1, std::memory_order_acq_rel);
    if (NextOf(t) >= JobsOf(t)) break;
    jobs = int(JobsOf(t));
    call_(context_, int(NextOf(t)));
    ++finished;
  }
  if (finished == 0) return;
  if (done_.fetch_add(finished, std::memory_order_seq_cst) + finished == jobs &&
      callerSleeping_.load(std::memory_order_seq_cst)) {
    { std::lock_guard<std::mutex> lock(sleep_); }
    doneSignal_.notify_one();
  }
}

void WorkerPool::WorkerLoop(uint32_t seen) {
  for (;;) {
    const auto woken = [&] { return wake_.load(std::memory_order_seq_cst) != seen; };
    if (!SpinUntil(woken)) {
      std::unique_lock<std::mutex> lock(sleep_);
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      wakeSignal_.wait(lock, woken);
      sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      lock.unlock();
      WakeOneSleeper();
    }
    seen = wake_.load(std::memory_order_acquire);
    if (stop_.load(std::memory_order_acquire)) return;
    TakeJobs();
  }
}
