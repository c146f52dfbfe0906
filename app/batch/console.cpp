#include "console.h"

#include <cstdio>
#include <string>

#include "rt/errortext.h"
#include "rt/os.h"

namespace batch {

rt::Choice ConsolePresenter::present(const rt::ErrorObj& e) {
  progress_.clear();
  rt::PreparedError p = rt::prepareError(e, rt::userLanguage());
  std::string lines;
  for (char c : p.message)
    if (c != '\r') lines += c;  // CR LF ends a line on the console as LF
  rt::os::writeText(stderr, lines + "\n");
  if (ignoreErrors_ && e.canDefault) {
    rt::os::writeText(stderr, "(ignored)\n");
    return rt::Choice::Ignore;
  }
  return rt::Choice::Quit;
}

void StdoutStatus::setStatus(const std::string& text) {
  progress_.clear();
  rt::os::writeText(stdout, text + "\n");
  std::fflush(stdout);
}

TerminalProgress::TerminalProgress()
    : enabled_(rt::os::stderrIsTerminal()),
      line_(rt::userLanguage() == rt::Lang::Spanish, std::chrono::steady_clock::now,
            [](std::string_view text) {
              std::fwrite(text.data(), 1, text.size(), stderr);
              std::fflush(stderr);
            }) {}

rt::Choice CheckPresenter::present(const rt::ErrorObj& e) {
  const std::string line = rt::errorLine(e, rt::userLanguage());
  std::fprintf(stderr, "%s\n", line.c_str());
  return e.canDefault ? rt::Choice::Ignore : rt::Choice::Quit;
}

void writeOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void writeErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace batch
