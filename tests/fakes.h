// Fakes for driving the whole program through the seam: a scripted keyboard,
// a clock that only moves when waited on, and a tone player that records
// every play request.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/seam.h"

namespace varnolt::testing {

// The text rows of `screen` alone, trailing blanks trimmed.
inline std::string screenText(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string line;
    for (int c = 1; c <= Screen::kCols; ++c) line += screen.at(r, c).ch;
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

// Thrown status when the script has no key left for a wait.
constexpr int kScriptEnded = -1;

class ScriptedTerminal final : public Terminal {
 public:
  // Queues the characters of `text` as keys; "\n" becomes Enter.
  void type(std::string_view text) {
    for (char c : text)
      keys_.push_back(c == '\n' ? int{kKeyEnter} : int{static_cast<unsigned char>(c)});
  }
  void press(int key) { keys_.push_back(key); }
  // Keys that arrive only once this many key polls have found nothing, as a
  // key pressed while sound is playing.
  void pressAfterPolls(int polls, int key) { delayed_.push_back({polls, key}); }

  void present(const Screen& screen) override {
    last_ = screen;
    ++presents_;
  }
  std::optional<int> pollKey() override {
    if (!keys_.empty()) return take();
    if (!delayed_.empty() && --delayed_.front().polls <= 0) {
      const int key = delayed_.front().key;
      delayed_.pop_front();
      return key;
    }
    return std::nullopt;
  }
  int waitKey() override {
    if (keys_.empty()) throw ProgramExit{kScriptEnded};
    return take();
  }
  void bell() override { ++bells_; }

  const Screen& lastPresented() const { return last_; }
  std::size_t keysLeft() const { return keys_.size(); }
  int bells() const { return bells_; }

 private:
  struct Delayed {
    int polls;
    int key;
  };
  int take() {
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<int> keys_;
  std::deque<Delayed> delayed_;
  Screen last_;
  int presents_ = 0;
  int bells_ = 0;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(double timeOfDay = 43200.0) : timeOfDay_(timeOfDay) {}
  double timeOfDay() override { return timeOfDay_ + waited_; }
  void waitSeconds(double seconds) override { waited_ += seconds; }
  double waited() const { return waited_; }

 private:
  double timeOfDay_;
  double waited_ = 0;
};

class RecordingTonePlayer final : public TonePlayer {
 public:
  void playMusic(std::string_view music) override { requests.emplace_back(music); }
  std::vector<std::string> requests;
};

}  // namespace varnolt::testing
