// What the solver's positives sound like: each one typed at the prompt and
// played as its negative, with every play request turned into notes and rests
// by the tone player's own parser, sounds the heard ident between the silences
// of its first and last element, and between repeats the kind of gap that was
// heard: a long tone for a heard "=", a silence otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "morse/morse_table.h"
#include "morse/solver.h"
#include "platform/sound/music.h"
#include "session.h"

namespace varnolt::testing {
namespace {

struct Stretch {
  bool tone;
  int steps;
  bool operator==(const Stretch&) const = default;
};

// The tone and silence of the requests, in steps, each stretch as long as it
// lasts: a note's silent end runs into the silence after it.
std::vector<Stretch> soundOf(const std::vector<std::string>& requests) {
  ToneState state;
  std::vector<Stretch> runs;
  const auto add = [&](bool tone, int steps) {
    if (steps == 0) return;
    if (!runs.empty() && runs.back().tone == tone)
      runs.back().steps += steps;
    else
      runs.push_back({tone, steps});
  };
  for (const std::string& request : requests) {
    const std::optional<std::vector<Sound>> sounds = parseMusic(request, state);
    EXPECT_TRUE(sounds.has_value()) << request;
    if (!sounds) continue;
    for (const Sound& sound : *sounds) {
      add(!sound.isRest(), sound.toneSteps);
      add(false, sound.tailSteps);
    }
  }
  return runs;
}

// One pass of the typed play command on `ident`, from the first play's
// settings on, as notes and rests.
std::vector<Stretch> onePass(const std::string& ident, const char* play) {
  Session s;
  s.terminal.type(kToFirstPrompt);
  s.terminal.type(ident + "\n" + play + "\n ");  // the blank stops it after one pass
  s.run();
  return soundOf(s.tone.requests);
}

// What a random heard ident would be typed as: characters apart by letter
// gaps, joins or (now and then) a blank, and sometimes the long tone.
std::string randomHeard(std::mt19937& random) {
  static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::string heard(1, kCharacters[static_cast<std::size_t>(pick(36))]);
  for (int count = 1 + pick(3); count > 0; --count) {
    const int gap = pick(10);
    if (gap < 3) heard += '+';
    if (gap == 3) heard += ' ';
    heard += kCharacters[static_cast<std::size_t>(pick(36))];
  }
  if (pick(2) == 1) heard += '=';
  return heard;
}

TEST(SolverSound, EveryPositiveSoundsWhatWasHeardInNegative) {
  const MorseTable table = readMorseTable();
  // At the first play's tempo 150: a whole note sounds 7/8 of its 640 steps, a dash 140.
  const int wholeRest = lengthSteps(150, 1);
  const int longTone = wholeRest * 7 / 8;
  const int dashTone = lengthSteps(150, 4) * 7 / 8;
  std::mt19937 random(20240611);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    const std::string heard = randomHeard(random);
    ASSERT_TRUE(isHeardIdent(heard)) << heard;
    const bool longToneHeard = heard.back() == '=';
    const std::optional<std::vector<std::string>> positives = solveHeard(table, heard);
    ASSERT_TRUE(positives.has_value()) << heard;
    // Without a heard blank every choice of first and last element is Morse.
    if (heard.find(' ') == std::string::npos) {
      EXPECT_GE(positives->size(), 4u) << heard;
    }
    if (positives->empty()) continue;

    // The heard ident as it sounds: its positive, less the silence after it.
    std::vector<Stretch> inner = onePass(heard.substr(0, heard.size() - longToneHeard), "+");
    ASSERT_FALSE(inner.back().tone);
    inner.pop_back();

    for (const std::string& positive : *positives) {
      SCOPED_TRACE(heard + " -> " + positive);
      const std::vector<Stretch> pass = onePass(positive, "-");
      // A silence (the first element), what was heard, a silence (the last element).
      ASSERT_GT(pass.size(), inner.size() + 2);
      EXPECT_FALSE(pass.front().tone);
      EXPECT_EQ(std::vector<Stretch>(pass.begin() + 1, pass.begin() + 1 + inner.size()), inner);
      EXPECT_FALSE(pass[inner.size() + 1].tone);
      // Then the gap between repeats, up to the next pass.
      const std::vector<Stretch> gap(pass.begin() + static_cast<long>(inner.size()) + 2,
                                     pass.end());
      int longestTone = 0;
      int longestSilence = 0;
      for (const Stretch& run : gap) {
        int& longest = run.tone ? longestTone : longestSilence;
        longest = std::max(longest, run.steps);
      }
      if (longToneHeard) {
        EXPECT_EQ(longestTone, longTone);
        EXPECT_LT(longestSilence, wholeRest);
      } else {
        EXPECT_LE(longestTone, dashTone);
        EXPECT_GE(longestSilence, wholeRest);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
}

}  // namespace
}  // namespace varnolt::testing
