// The process's one libre thread. libre's descriptors, timers and SIP stacks belong to
// the thread that runs its loop, so every other thread reaches them by posting a task
// to the loop's message queue; the task then runs on the loop thread.
#pragma once

#include <functional>
#include <memory>

namespace dlgsim::sip {

class ReLoop;

// A share of the loop: the thread starts with the first share and stops when the last
// one is released.
class ReLoopShare {
 public:
  ReLoopShare();
  ~ReLoopShare();
  ReLoopShare(const ReLoopShare&) = delete;
  ReLoopShare& operator=(const ReLoopShare&) = delete;

  // False when the loop thread could not start (libre refused its set-up).
  [[nodiscard]] bool Running() const;

  // Runs task on the loop thread later. False when the loop is not running.
  bool Post(std::function<void()> task) const;
  // Runs task on the loop thread and waits for it; runs it in place when called from
  // the loop thread itself. False when the loop is not running.
  bool Call(const std::function<void()>& task) const;

  // True on the loop thread.
  [[nodiscard]] bool OnLoopThread() const;

 private:
  std::shared_ptr<ReLoop> loop_;
};

}  // namespace dlgsim::sip
