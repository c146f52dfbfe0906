// Operating-system services behind one small interface. Failures carry Windows-style codes
// (2 file not found, 3 path not found, 5 access denied, 32 sharing violation, ...): on Windows
// the system's own, elsewhere mapped from errno in one place (os_posix.cpp). Tests install
// their own services (setOs), usually a ForwardingOs that breaks the calls they care about.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::os {

namespace code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharing = 32;
inline constexpr int kHandleDiskFull = 39;  // a write at a fixed place found the disk full
inline constexpr int kDiskFull = 112;
inline constexpr int kAlreadyExists = 183;
}  // namespace code

// How a file is opened. Exclusive and shared are enforced between programs and between two opens
// in one process (share modes on Windows, non-blocking locks elsewhere): a conflict fails with
// code 32. Only regular files open: a folder, a device or a pipe is
// refused with code 5.
//
// An open that cuts a file or makes a new one never writes through a link. A truncating open
// refuses a symbolic link (on Windows a link or junction reparse point), dangling or not, and a
// file that other names share, with code 5 as for a file the program may not write: the file
// behind them keeps its bytes and a dangling link creates nothing. A fresh open makes a new file
// and fails when anything, a link included, has the name. Opening an existing file without
// truncating follows links, as any editor does.
enum class Share { Exclusive, Shared };
struct OpenMode {
  bool write = true;      // read-write, else read-only
  bool create = false;    // create when missing
  bool truncate = false;  // cut to 0 bytes after the lock was granted
  Share share = Share::Exclusive;
  bool fresh = false;  // create a new file; fails when the name exists (with create implied)
};

class File {
 public:
  virtual ~File() = default;
  // Positioned I/O. Return the number of bytes moved (short at end of file), or -1 with
  // lastError() set.
  virtual std::int64_t readAt(std::uint64_t offset, void* buf, std::size_t n) = 0;
  virtual std::int64_t writeAt(std::uint64_t offset, const void* buf, std::size_t n) = 0;
  virtual std::int64_t size() = 0;  // -1 on failure
  virtual bool truncate(std::uint64_t length) = 0;
  virtual bool commit() = 0;  // flush to disk
  // A hint: the bytes written at [offset, offset + length) may start going to disk now, without
  // waiting for them, so that a later commit has less left to do. Nothing observable changes
  // and nothing fails. Base: nothing.
  virtual void startWriteback(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
  virtual int lastError() const = 0;
};

struct SystemFacts {
  std::string exePath, userName, computerName, osVersion;
  std::string fileVersion;  // the program's file version ("1.0.0.0"); empty when it has none
  std::uint64_t freeMemoryKb = 0;
  // Two-letter ISO 639-1 codes, lower case ("es"): the language of the user's regional settings
  // (Windows: the thread locale), and the language the user reads the system in (Windows: the UI
  // language). Elsewhere both come from the locale variables.
  std::string language, uiLanguage;
};

class Os {
 public:
  virtual ~Os() = default;
  // nullptr with *winCode set on failure.
  virtual std::unique_ptr<File> open(const std::string& name, const OpenMode& mode,
                                     int* winCode) = 0;
  // 0 when deleted, else the Windows-style code. A file that a program (this one included) holds
  // open under the table layer's lock is not deleted: 32.
  virtual int remove(const std::string& name) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name in one step: a reader
  // finds the old file or the new one, never a mix. A link named `to` is replaced, not followed.
  // A file `to` that a program holds open under the table layer's lock is not replaced: 32.
  // `from` may be open in this process when it was opened fresh. 0, else the Windows-style code.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Entries of `dir` (empty: current directory) whose names match `pattern` (* and ?), each with
  // whether it is a directory.
  struct Entry {
    std::string name;
    bool isDir;
  };
  virtual std::vector<Entry> list(const std::string& dir, const std::string& pattern) = 0;
  // A new, unique temporary file name in the system's temporary folder.
  virtual std::string tempFileName() = 0;
  virtual std::tm localTime() = 0;
  virtual SystemFacts facts() = 0;
};

// Forwards every service to the real ones; a test or benchmark overrides what it needs to count,
// change or break ("disk full", "sharing violation", another user language, ...).
class ForwardingOs : public Os {
 public:
  std::unique_ptr<File> open(const std::string& name, const OpenMode& mode, int* winCode) override;
  int remove(const std::string& name) override;
  int rename(const std::string& from, const std::string& to) override;
  std::vector<Entry> list(const std::string& dir, const std::string& pattern) override;
  std::string tempFileName() override;
  std::tm localTime() override;
  SystemFacts facts() override;
};

// Forwards every call to the file it wraps; a test's or benchmark's file overrides what it needs
// to count, change or break.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> f) : f_(std::move(f)) {}
  std::int64_t readAt(std::uint64_t offset, void* buf, std::size_t n) override {
    return f_->readAt(offset, buf, n);
  }
  std::int64_t writeAt(std::uint64_t offset, const void* buf, std::size_t n) override {
    return f_->writeAt(offset, buf, n);
  }
  std::int64_t size() override { return f_->size(); }
  bool truncate(std::uint64_t length) override { return f_->truncate(length); }
  bool commit() override { return f_->commit(); }
  void startWriteback(std::uint64_t offset, std::uint64_t length) override {
    f_->startWriteback(offset, length);
  }
  int lastError() const override { return f_->lastError(); }

 private:
  std::unique_ptr<File> f_;
};

// A new, empty scratch file `name`, opened exclusive for reading and writing, that a later
// rename gives its final name. Whatever `name` holds first (a scratch file left by a run that
// was cut short, or a link: the name goes, never what it points to) is removed. nullptr with
// *winCode set on failure.
std::unique_ptr<File> createScratch(const std::string& name, int* winCode);

// Makes the file `name` whole or not at all: `bytes` are written and committed to disk in the
// scratch file `name` + ".tmp", which is then renamed to `name`, replacing what had that name (a
// link is replaced, not followed). A cut at any moment leaves `name` as it was or as made,
// never a part of it. Returns the new file, still open exclusive; on failure nullptr with
// *winCode set, the scratch file removed and `name` as it was.
std::unique_ptr<File> createWhole(const std::string& name, std::string_view bytes, int* winCode);

// The process's services (the real ones unless a test installed others).
Os& os();
// Installs `o` (nullptr restores the real services). The caller keeps ownership.
void setOs(Os* o);
Os& realOs();

// Memory for a large cache that is reached at random: blocks of kLargeBlockBytes, which the
// system may back with large pages, so that a walk across the cache costs far fewer address
// translations. Nothing is committed before it is touched. Throws std::bad_alloc.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;
struct LargeBlockRelease {
  void operator()(char* block) const;
};
using LargeBlock = std::unique_ptr<char[], LargeBlockRelease>;
LargeBlock allocateLargeBlock();

// True when standard error goes to a terminal (progress output is shown only then).
bool stderrIsTerminal();
// The width in characters of the terminal that standard error goes to (on Windows, its console
// buffer), read afresh on every call; 0 when it cannot be told.
std::size_t stderrColumns();

// Writes UTF-8 text to `stream` (stdout or stderr): to a Windows console as characters, so that
// accents show whatever its code page; anywhere else as the bytes they are. False when the
// system refused the write (errno tells why); a stream's buffer may still hold a failure that
// only its flush reports.
bool writeText(std::FILE* stream, std::string_view utf8);

// From now on, Ctrl-C and requests to end the process (SIGINT and SIGTERM; on Windows the
// console's Ctrl-C, Ctrl-Break and close) call rt::requestInterrupt() instead of ending it. A
// second request ends the process at once.
void catchInterrupts();

}  // namespace rt::os
