// An OS layer that makes reads or writes fail on demand, for the I/O error paths.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rt/os.h"
#include "testing.h"

namespace storage_test {

// Forwards to the real services but makes the next `failures` reads at or after `fromOffset`
// fail, and every write while `failWrites` is set: one byte fails outright, a longer write puts
// its first half on the disk and comes back short. The OS code is 1117 (I/O device error).
class FailingIo final : public rt::os::ForwardingOs {
 public:
  int failures = 0;
  std::uint64_t fromOffset = 0;
  bool failWrites = false;
  bool skipCommit = false;  // commit without waiting for the disk (many flushes, one test)

  std::unique_ptr<rt::os::File> open(const std::string& name, const rt::os::OpenMode& mode,
                                     int* winCode) override {
    auto f = testing_support::baseOs().open(name, mode, winCode);
    return f ? std::make_unique<File>(std::move(f), *this) : nullptr;
  }

 private:
  class File final : public rt::os::ForwardingFile {
   public:
    File(std::unique_ptr<rt::os::File> f, FailingIo& os) : ForwardingFile(std::move(f)), os_(os) {}
    std::int64_t readAt(std::uint64_t o, void* b, std::size_t n) override {
      if (os_.failures > 0 && o >= os_.fromOffset) {
        --os_.failures;
        return -1;
      }
      return ForwardingFile::readAt(o, b, n);
    }
    std::int64_t writeAt(std::uint64_t o, const void* b, std::size_t n) override {
      if (!os_.failWrites) return ForwardingFile::writeAt(o, b, n);
      return n > 1 ? ForwardingFile::writeAt(o, b, n / 2) : -1;
    }
    bool commit() override { return os_.skipCommit || ForwardingFile::commit(); }
    int lastError() const override { return 1117; }

   private:
    FailingIo& os_;
  };
};

using testing_support::OsScope;

}  // namespace storage_test
