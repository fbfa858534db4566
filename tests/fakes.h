// Fakes for driving the whole program through the seam: a scripted keyboard,
// a clock that only moves when waited on, a tone player that records every
// play request, and files and audio inputs the test hands over.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// Text files by path; any other path is missing, as on a real disk.
class FakeTextFiles final : public TextFiles {
 public:
  FakeTextFiles() = default;
  FakeTextFiles(std::initializer_list<std::pair<const std::string, std::string>> files)
      : files_(files) {}
  std::optional<std::string> read(const std::string& path, std::string* why) override {
    const auto file = files_.find(path);
    if (file == files_.end()) {
      *why = "No such file or directory";
      return std::nullopt;
    }
    return file->second;
  }

 private:
  std::map<std::string, std::string> files_;
};

// Audio inputs made by a function of their name; the names asked for are kept.
class FakeAudioInputs final : public AudioInputs {
 public:
  using Opener = std::function<std::unique_ptr<AudioSource>(const std::string&, std::string*)>;
  explicit FakeAudioInputs(Opener opener) : opener_(std::move(opener)) {}
  std::unique_ptr<AudioSource> open(const std::string& name, std::string* why) override {
    opened.push_back(name);
    return opener_(name, why);
  }
  std::vector<std::string> opened;

 private:
  Opener opener_;
};

}  // namespace varnolt::testing
