// OS services over files held in memory, for the fuzzers: no disk, no state left between runs,
// the same date every run. Opens keep the sharing rules (an exclusive open excludes every other
// open of the file, code 32) so that the table layer meets the conflicts it meets on disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rt/os.h"

namespace fuzz {

class MemOs final : public rt::os::Os {
 public:
  struct Node {
    std::string bytes;
    int opens = 0;
    bool exclusive = false;
  };

  // Puts a file in place, replacing one of that name.
  void put(const std::string& name, std::string bytes);
  // The bytes of a file, or nullptr when there is none.
  const std::string* bytes(const std::string& name) const;
  // Forgets every file (open files keep their bytes until closed).
  void clear();

  std::unique_ptr<rt::os::File> open(const std::string& name, const rt::os::OpenMode& mode,
                                     int* winCode) override;
  int remove(const std::string& name) override;
  int rename(const std::string& from, const std::string& to) override;
  std::vector<Entry> list(const std::string& dir, const std::string& pattern) override;
  std::string tempFileName() override;
  std::tm localTime() override;
  rt::os::SystemFacts facts() override;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  unsigned temps_ = 0;
};

}  // namespace fuzz
