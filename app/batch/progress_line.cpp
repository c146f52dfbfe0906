#include "progress_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "rt/language.h"
#include "texts.h"

namespace batch {
namespace {

using std::chrono::steady_clock;

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::size_t kAssumedColumns = 80;

// Each stage's share of the whole load's time, measured on loads of a million rows; in the order of
// inv::LoadPhase.
constexpr std::array<double, 6> kShares = {0.08, 0.15, 0.05, 0.05, 0.62, 0.05};
static_assert(kShares.size() == txt::kStages.size());

// Characters a line may take on a terminal `columns` wide: all but the last column, since a
// character there makes some terminals wrap at once.
std::size_t room(std::size_t columns) { return (columns ? columns : kAssumedColumns) - 1; }

double share(inv::LoadPhase p) { return kShares[static_cast<std::size_t>(p)]; }

double seconds(steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 1234567 -> "1,234,567" (English) or "1.234.567" (Spanish).
std::string grouped(std::uint64_t n, std::string_view sep) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

std::string clock(double s) {
  const auto total = static_cast<long long>(s + 0.5);
  char buf[32];
  if (total >= 3600)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", total / 60, total % 60);
  return buf;
}

}  // namespace

ProgressLine::ProgressLine(rt::Lang lang, Clock clock, Write write, Columns columns)
    : lang_(lang),
      clock_(std::move(clock)),
      write_(std::move(write)),
      columns_(std::move(columns)) {}

void ProgressLine::phase(inv::LoadPhase p, std::uint64_t rows) {
  const auto now = clock_();
  if (!started_) start_ = now;
  started_ = true;
  phase_ = p;
  phaseRows_ = rows;
  done_ = 0;
  phaseStart_ = now;
  draw(now);
}

void ProgressLine::rows(std::uint64_t done) {
  done_ = done;
  const auto now = clock_();
  if (now - lastDraw_ >= kRedrawEvery) draw(now);
}

void ProgressLine::clear() {
  if (shownWidth_ == 0) return;
  write_("\r" + std::string(std::min(shownWidth_, room(columns_())), ' ') + "\r");
  shownWidth_ = 0;
}

double ProgressLine::fractionDone() const {
  double f = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(phase_); ++k) f += kShares[k];
  if (phaseRows_ > 0)
    f += share(phase_) * static_cast<double>(std::min(done_, phaseRows_)) /
         static_cast<double>(phaseRows_);
  return f;
}

// The stages' shares are only a guide: the pace of the stage under way, once a second of it has
// gone by, says how long a share of the load takes on this machine and with these files.
double ProgressLine::secondsLeft(steady_clock::time_point now) const {
  const double f = fractionDone();
  const double inPhase = seconds(now - phaseStart_);
  if (phaseRows_ > 0 && done_ > 0 && inPhase >= 1) {
    const double phaseDone = share(phase_) * static_cast<double>(std::min(done_, phaseRows_)) /
                             static_cast<double>(phaseRows_);
    return (1 - f) * inPhase / phaseDone;
  }
  const double elapsed = seconds(now - start_);
  if (f >= 0.05 && elapsed >= 2) return elapsed * (1 - f) / f;
  return -1;
}

std::string ProgressLine::text(steady_clock::time_point now, std::size_t columns) const {
  const std::size_t limit = room(columns);
  const std::string stage(txt::kStages[static_cast<std::size_t>(phase_)].in(lang_));
  const double f = fractionDone();
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(f * 100));

  std::string rate, left;
  const double inPhase = seconds(now - phaseStart_);
  if (phaseRows_ > 0 && done_ > 0 && inPhase >= 0.2) {
    const auto perSecond = static_cast<std::uint64_t>(static_cast<double>(done_) / inPhase);
    rate = "  " + rt::fillIn(txt::kRowsPerSecond.in(lang_),
                             {grouped(perSecond, txt::kThousands.in(lang_))});
  }
  // Under a second to go would read as stuck at 0:00.
  if (const double s = secondsLeft(now); s >= 1)
    left = "  " + rt::fillIn(txt::kTimeLeft.in(lang_), {clock(s)});

  // The richest layout that fits: the stage's name in a column of its own, then narrower bars,
  // dropping the rate, the time left and the bar in turn.
  struct Layout {
    std::size_t nameColumn, bar;
    bool rate, left;
  };
  static constexpr Layout kLayouts[] = {
      {20, 16, true, true},  {0, 16, true, true},  {0, 16, false, true}, {0, 8, false, true},
      {0, 16, false, false}, {0, 8, false, false}, {0, 0, false, false}};
  for (const Layout& l : kLayouts) {
    std::string line = stage;
    if (textWidth(stage) < l.nameColumn) line.append(l.nameColumn - textWidth(stage), ' ');
    if (l.bar) {
      const auto filled = static_cast<std::size_t>(f * static_cast<double>(l.bar));
      line += " [" + std::string(filled, '#') + std::string(l.bar - filled, '-') + "]";
    }
    line += std::string(" ") + percent;
    if (l.rate) line += rate;
    if (l.left) line += left;
    if (textWidth(line) <= limit) return line;
  }
  // The name cut to what the percentage leaves.
  std::string_view digits(percent);
  digits.remove_prefix(digits.find_first_not_of(' '));
  if (limit <= digits.size() + 1) return std::string(digits.size() <= limit ? digits : "");
  return std::string(textPrefix(stage, limit - digits.size() - 1)) + " " + std::string(digits);
}

void ProgressLine::draw(steady_clock::time_point now) {
  lastDraw_ = now;
  const std::size_t columns = columns_();
  std::string line = text(now, columns);
  const std::size_t width = textWidth(line);
  // Cover what a longer line left, but never into the last column.
  const std::size_t cover = std::min(shownWidth_, room(columns));
  if (width < cover) line.append(cover - width, ' ');
  write_("\r" + line);
  shownWidth_ = std::max(width, cover);
}

}  // namespace batch
