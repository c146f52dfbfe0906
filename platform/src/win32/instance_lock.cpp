// The single-instance lock as a named mutex of the session.
#include "gui/instance_lock.h"
#include "native.h"

namespace gui {

NamedLock::NamedLock(std::string name) : name_(std::move(name)) {}

NamedLock::~NamedLock() {
  if (handle_ == -1) return;
  auto* h = reinterpret_cast<HANDLE>(handle_);
  if (held_) ReleaseMutex(h);
  CloseHandle(h);
}

NamedLock::Result NamedLock::tryAcquire() {
  if (held_) return Result::Granted;
  // A mutex of that name exists: another copy runs (or another program holds the name).
  if (HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, name_.c_str())) {
    CloseHandle(other);
    return Result::HeldElsewhere;
  }
  HANDLE h = CreateMutexA(nullptr, FALSE, name_.c_str());
  if (!h) return Result::Unavailable;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  const DWORD taken = WaitForSingleObject(h, 0);
  // Another process made and took it in the same instant: run on without it.
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return Result::Unavailable;
  held_ = true;
  return Result::Granted;
}

}  // namespace gui
