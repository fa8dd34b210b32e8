// A JobRunner on a pool of worker threads started once (the calling thread
// counts as one of them), for skinning large meshes.
#pragma once

#include "meshview/skin.h"
#include "platform/device/worker_pool.h"

class WorkerJobs final : public JobRunner {
 public:
  explicit WorkerJobs(int threads) : pool_(threads < 1 ? 1 : threads) {}
  void Run(int count, void (*job)(void* context, int index), void* context) override {
    pool_.Run(count, [job, context](int index) { job(context, index); });
  }
  int Threads() const { return pool_.Threads(); }

 private:
  WorkerPool pool_;
};
