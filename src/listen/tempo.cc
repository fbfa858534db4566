#include "listen/tempo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "morse/keying_display.h"
#include "morse/play_requests.h"

namespace varnolt::listen {

int tempoForDot(double dotSeconds) {
  int best = 32;
  double bestError = 1e9;
  for (int tempo = 32; tempo <= 255; ++tempo) {
    // A dot is a ninth note: floor(96000 / (9 T)) steps of 2.5 ms, 7/8 of them sounded.
    const double steps = std::floor(96000.0 / (9.0 * tempo));
    const double error = std::abs(steps * 0.0025 * 7 / 8 - dotSeconds);
    if (error <= bestError) {  // of tempos alike, the highest
      bestError = error;
      best = tempo;
    }
  }
  return best;
}

std::vector<TimedRun> trainerCycle(std::string_view ident, bool negative, const MorseTable& table) {
  const KeyingDisplay display = keyingDisplay(table, ident);
  if (display.unknownAt || display.positiveLine.empty()) return {};
  // The play line as the trainer builds it, and its requests: "L n" sets the
  // length of the notes after it, a note sounds 7/8 of its length, "P n" rests.
  const std::string line = negative ? display.negativeLine : display.positiveLine + " ";
  const std::vector<std::string_view> requests = repetitionRequests(line, display.daid, negative);
  std::vector<TimedRun> runs;
  const auto add = [&](bool tone, double length) {
    if (length <= 0) return;
    if (!runs.empty() && runs.back().tone == tone)
      runs.back().length += length;
    else
      runs.push_back({tone, length});
  };
  int noteLength = 4;
  // Twice over: the first pass's notes may take their length from before it.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) runs.clear();
    for (std::string_view request : requests) {
      int n = 0;
      const char kind = request.front();
      const char* digits = request.data() + 1;
      const bool given =
          std::from_chars(digits, request.data() + request.size(), n).ec == std::errc();
      if (kind == 'L' && given) {
        noteLength = n;
      } else if (kind == 'P' && given) {
        add(false, 1.0 / n);
      } else if (kind >= 'A' && kind <= 'G') {
        const double length = 1.0 / (given ? n : noteLength);
        add(true, length * 7 / 8);
        add(false, length / 8);
      }
    }
  }
  // A cycle whose ends are alike is one run.
  if (runs.size() > 1 && runs.front().tone == runs.back().tone) {
    runs.front().length += runs.back().length;
    runs.pop_back();
  }
  if (!runs.empty() && !runs.front().tone) std::rotate(runs.begin(), runs.begin() + 1, runs.end());
  return runs;
}

}  // namespace varnolt::listen
