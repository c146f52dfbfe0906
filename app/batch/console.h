// The batch command's stand-ins for the window: status on stdout, errors and progress on stderr.
#pragma once

#include <cstdint>
#include <string_view>

#include "inv/actions.h"
#include "progress_line.h"
#include "rt/handler.h"

namespace batch {

// The load's progress line on standard error, only when standard error is a terminal.
class TerminalProgress : public inv::Progress {
 public:
  TerminalProgress();
  bool enabled() const { return enabled_; }
  void phase(inv::LoadPhase p, std::uint64_t rows) override { line_.phase(p, rows); }
  void rows(std::uint64_t done) override { line_.rows(done); }
  // Blanks the line before other text is printed.
  void clear() { line_.clear(); }

 private:
  bool enabled_;
  ProgressLine line_;
};

// Writes "Error.log" as the dialog would, prints the message lines on standard error and answers
// Quit, or Ignore where the error allows it when `ignoreErrors` is set.
class ConsolePresenter : public rt::ErrorPresenter {
 public:
  ConsolePresenter(bool ignoreErrors, TerminalProgress& progress)
      : ignoreErrors_(ignoreErrors), progress_(progress) {}
  rt::Choice present(const rt::ErrorObj& e) override;

 private:
  bool ignoreErrors_;
  TerminalProgress& progress_;
};

class StdoutStatus : public inv::StatusSink {
 public:
  explicit StdoutStatus(TerminalProgress& progress) : progress_(progress) {}
  void setStatus(const std::string& text) override;

 private:
  TerminalProgress& progress_;
};

// Errors met by a check: shown as their error line alone on standard error, without a log (a
// check writes nothing), and given up where they allow it.
class CheckPresenter : public rt::ErrorPresenter {
 public:
  rt::Choice present(const rt::ErrorObj& e) override;
};

// Whole texts to standard output or standard error.
void writeOut(std::string_view text);
void writeErr(std::string_view text);

}  // namespace batch
