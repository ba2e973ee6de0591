// Timed continuations: C++20 coroutines that belong to a component.
//
//   Task Fade() { ...; co_await NextFrame{}; ...; co_await WaitSeconds{1.0}; ... }
//   StartContinuation(Fade());
//
// Promises:
// - A Task does nothing until StartContinuation; its first step (up to its first co_await) then runs at once,
// inside
//   the StartContinuation call. Callers rely on that: a fade reads its start volume in the call that starts it.
// - Later steps run in the continuation phase of a frame (see the frame table in host.hpp), never in the frame in
//   which the task went to sleep. WaitSeconds reads the frame clock; NextFrame waits exactly one frame.
// - A task belongs to its component's object. Hiding or destroying that object destroys its waiting tasks without
//   resuming them (their locals' destructors run). A task is never destroyed while it is running: a task that hides
//   its own object finishes its current step first and is destroyed right after.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace Quillmark::Platform {

class Scheduler;

class Task {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    double wakeTime = 0;    // frame clock at which the task may resume
    int64_t wakeFrame = 0;  // earliest frame at which it may resume

    Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Resume once at least `seconds` of frame time have passed (and never in the same frame).
struct WaitSeconds {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Resume in the next frame's continuation phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace Quillmark::Platform
