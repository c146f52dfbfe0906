// A system-wide named lock that the system releases when the holding process ends, however it
// ends: the single-instance lock. On Windows a named mutex; elsewhere one lock file per name in
// the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder with the user id
// added), locked with flock().
#pragma once

#include <cstdint>
#include <string>

namespace gui {

class NamedLock {
 public:
  explicit NamedLock(std::string name);
  ~NamedLock();  // releases the lock if held
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  enum class Result { Granted, HeldElsewhere, Unavailable };
  // Looks for the lock held elsewhere; else takes it without waiting. Unavailable: the lock
  // cannot be made, or another process took it in the same instant.
  Result tryAcquire();
  bool held() const { return held_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::intptr_t handle_ = -1;  // the lock file or the mutex; -1: none
  bool held_ = false;
};

}  // namespace gui
