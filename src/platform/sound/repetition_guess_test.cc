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

TEST(RepetitionGuessTest, GuessesOnlyOnceTwoRoundsRepeat) {
  struct Case {
    std::string heard;
    std::string next;  // the five after it
  };
  const Case cases[] = {
      {"", ""},
      {"abcab", ""},                // a round and a bit
      {"abcabc", "abcab"},          // two rounds
      {"abcabcab", "cabca"},        // mid-round, the pattern still holds
      {"abcabcabd", ""},            // broken
      {"abcabcabdabcabcabd", "abcab"},  // a longer pattern found in its place
      {"aa", ""},                   // the same beep twice is no repetition
      {"aaaa", "aaaaa"},
      {"abab", "ababa"},
      {"xabcabc", "abcab"},         // what came before the rounds is no matter
  };
  for (const Case& c : cases) EXPECT_EQ(guessAfter(c.heard, 5), c.next) << c.heard;
}

TEST(RepetitionGuessTest, ForgetsWhatWasHeard) {
  RepetitionGuess guess;
  for (char name : std::string("abab")) guess.add(request(name));
  ASSERT_NE(guess.next(0), nullptr);
  guess.forget();
  EXPECT_EQ(guess.next(0), nullptr);
  guess.add(request('a'));
  EXPECT_EQ(guess.next(0), nullptr);
}

}  // namespace
}  // namespace varnolt
