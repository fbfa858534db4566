#include "platform/sound/repetition_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

// One letter a request: a note of that many steps (rests look the same here).
std::vector<Sound> request(char name) { return {Sound{440, name - 'a' + 1, 0}}; }

// The guess after `heard`, as letters ("" when there is none), `count` ahead.
std::string guessAfter(const std::string& heard, size_t count) {
  RepetitionGuess guess;
  for (char name : heard) guess.add(request(name));
  std::string next;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<Sound>* r = guess.next(i);
    if (!r) break;
    next += static_cast<char>('a' + r->front().toneSteps - 1);
  }
  return next;
}

TEST(RepetitionGuessTest, GuessesOnceARoundHasComeRoundAgain) {
  struct Case {
    std::string heard;
    std::string next;  // the five after it
  };
  const Case cases[] = {
      {"", ""},
      {"abcabc", ""},               // a round and not enough of the next
      {"abcabca", "bcabc"},         // a round and four
      {"abcabcab", "cabca"},        // the pattern still holds
      {"abcabcabd", ""},            // broken
      {"abcabcabdabcabcabd", "abcab"},  // a longer pattern found in its place
      {"aaaa", ""},                 // the same beep again and again is not yet
      {"aaaaa", "aaaaa"},
      {"ababab", "ababa"},
      {"xabcabca", "bcabc"},        // what came before the rounds is no matter
      // A pass with a shorter pattern in it: once the pass has come round,
      // the pattern inside it no longer wins, even where it holds.
      {"abababcabababcabab", "abcab"},
      {"abababcabababcababab", "cabab"},
  };
  for (const Case& c : cases) EXPECT_EQ(guessAfter(c.heard, 5), c.next) << c.heard;
}

TEST(RepetitionGuessTest, ForgetsWhatWasHeard) {
  RepetitionGuess guess;
  for (char name : std::string("ababab")) guess.add(request(name));
  ASSERT_NE(guess.next(0), nullptr);
  guess.forget();
  EXPECT_EQ(guess.next(0), nullptr);
  guess.add(request('a'));
  EXPECT_EQ(guess.next(0), nullptr);
}

}  // namespace
}  // namespace varnolt
