// The one-line progress display of a load: the stage in words, a bar and percentage of the whole
// load, rows per second and, once it can be told, the time left. Kept apart from the terminal so
// that tests can drive it with their own clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "inv/actions.h"

namespace batch {

class ProgressLine : public inv::Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Write = std::function<void(std::string_view)>;

  ProgressLine(bool spanish, Clock clock, Write write);

  // A new stage is drawn at once; rows redraw the line at most every 100 ms.
  void phase(inv::LoadPhase p, std::uint64_t rows) override;
  void rows(std::uint64_t done) override;
  // Blanks the line and puts the cursor at its start, so that other text can follow.
  void clear();

  // The text of the line at `now` (what the next redraw would show).
  std::string text(std::chrono::steady_clock::time_point now) const;

 private:
  void draw(std::chrono::steady_clock::time_point now);
  double fractionDone() const;
  // Seconds the load still needs, or a negative number while that cannot be told yet.
  double secondsLeft(std::chrono::steady_clock::time_point now) const;

  bool spanish_;
  Clock clock_;
  Write write_;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_{}, phaseStart_{}, lastDraw_{};
  inv::LoadPhase phase_ = inv::LoadPhase::ReadTemplate;
  std::uint64_t phaseRows_ = 0, done_ = 0;
  std::size_t shownWidth_ = 0;  // characters on the line now
};

}  // namespace batch
