// Numbered pieces of work that finish out of order but are handed on in order: whichever
// thread finds the next piece in order done hands it on, and the done ones after it.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace zekra::program {

class InOrder {
 public:
  explicit InOrder(std::size_t count) : done_(count, false) {}

  // Marks piece k done. Unless another thread is handing pieces on, calls hand_on(i) for
  // every piece from the next in order on that is done, until one is not done yet; the
  // thread that marks that one done carries on from there.
  template <class HandOn>
  void done(std::size_t k, HandOn&& hand_on) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_[k] = true;
      if (busy_ || next_ != k) return;
      busy_ = true;
    }
    for (;;) {
      std::size_t at;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_ == done_.size() || !done_[next_]) {
          busy_ = false;
          return;
        }
        at = next_++;
      }
      hand_on(at);
    }
  }

 private:
  std::mutex mutex_;        // guards what follows
  std::vector<bool> done_;  // per piece: done
  std::size_t next_ = 0;    // the next piece to hand on
  bool busy_ = false;       // a thread is handing pieces on
};

}  // namespace zekra::program
