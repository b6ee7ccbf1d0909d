// Ordered parallel work: results are prepared on worker threads and consumed
// on the calling thread strictly in index order, so output is deterministic.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace paktool {

// Worker threads for count items: 1 for few items, else the cores (at most
// requested when it is not 0).
unsigned WorkerCount(std::size_t count, unsigned requested);

// The end of the batch of items a worker takes from first on, where item i
// weighs weight(i) bytes: small items go together, up to 1 MiB or 64 items,
// so that handing them over costs less than their work; an item that would
// pass 1 MiB starts a batch of its own, so a batch holds at most 1 MiB or
// one item.
std::size_t BatchEnd(std::size_t first, std::size_t count, const std::function<std::uint64_t(std::size_t)>& weight);

// Calls prepare(i, worker) for every i below count on `workers` threads and
// consume(i, result) on the calling thread in the order of i. Workers take
// batches of consecutive items (BatchEnd), and at most two batches per
// worker are under way or wait for consumption, which bounds memory. An
// exception from prepare or consume stops the work and is rethrown here,
// after the items before it are consumed.
template <typename Result>
void RunOrdered(std::size_t count, unsigned workers, const std::function<std::uint64_t(std::size_t)>& weight,
                const std::function<Result(std::size_t, unsigned)>& prepare,
                const std::function<void(std::size_t, Result&)>& consume) {
  if (workers <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = prepare(i, 0);
      consume(i, result);
    }
    return;
  }
  struct Batch {
    std::vector<Result> results;  // from its first item on, up to an error
    std::exception_ptr error;
  };
  std::mutex mutex;
  std::condition_variable roomMade;      // workers wait for the window to move
  std::condition_variable batchArrived;  // the caller waits for its next batch
  std::map<std::size_t, Batch> ready;    // by first item
  std::size_t next = 0;
  std::size_t consumed = 0;
  std::size_t open = 0;  // batches taken and not yet consumed
  bool stop = false;
  const std::size_t window = std::size_t{workers} * 2;

  auto work = [&](unsigned worker) {
    for (;;) {
      std::size_t first = 0;
      std::size_t end = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        roomMade.wait(lock, [&] { return stop || next >= count || open < window; });
        if (stop || next >= count) return;
        first = next;
        end = BatchEnd(first, count, weight);
        next = end;
        ++open;
      }
      Batch done;
      done.results.reserve(end - first);
      try {
        for (std::size_t i = first; i < end; ++i) done.results.push_back(prepare(i, worker));
      } catch (...) {
        done.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        ready.emplace(first, std::move(done));
      }
      batchArrived.notify_one();
    }
  };
  std::vector<std::thread> threads;
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    roomMade.notify_all();
    for (std::thread& thread : threads) thread.join();
  };
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work, w);
  try {
    for (std::size_t first = 0; first < count; first = consumed) {
      Batch done;
      {
        std::unique_lock<std::mutex> lock(mutex);
        batchArrived.wait(lock, [&] { return ready.count(first) != 0; });
        auto found = ready.find(first);
        done = std::move(found->second);
        ready.erase(found);
      }
      for (std::size_t k = 0; k < done.results.size(); ++k) consume(first + k, done.results[k]);
      if (done.error) std::rethrow_exception(done.error);
      {
        std::lock_guard<std::mutex> lock(mutex);
        consumed = first + done.results.size();
        --open;
      }
      roomMade.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace paktool
