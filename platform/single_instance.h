// One copy of a program per user: the start-up check is serialised by a lock held for
// at most ten seconds, and a later copy asks the running one to come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
  public:
    enum class Outcome { Primary, AnotherRuns, TimedOut };

    // `name` names the lock and the channel, per user.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Primary: this copy runs and listens for later copies. AnotherRuns: the running
    // copy has been asked to come to the front. TimedOut: the lock was not had in 10 s.
    Outcome Claim(int lock_timeout_ms = 10000);
    // Called (on the event loop's thread) whenever a later copy starts.
    void OnActivationRequest(std::function<void()> callback);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
