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
      {"abcabcabcabc", ""},            // a round and not enough of the next
      {"abcabcabcabca", "bcabc"},      // a round and ten
      {"abcabcabcabcab", "cabca"},     // the pattern still holds
      {"abcabcabcabcabd", ""},         // broken
      {"abcabcabdabcabcabda", "bcabc"},  // a longer pattern found in its place
      {"aaaaaaaaaa", ""},              // the same beep again and again is not yet
      {"aaaaaaaaaaa", "aaaaa"},
      {"abababababab", "ababa"},
      {"xabcabcabcabca", "bcabc"},     // what came before the rounds is no matter
      // A pass with a shorter pattern in it: once the pass has come round,
      // the pattern inside it no longer wins, even where it holds.
      {"ababababababcababababababcababababab", "abcab"},
      {"ababababababcababababababcababababababab", "cabab"},
  };
  for (const Case& c : cases) EXPECT_EQ(guessAfter(c.heard, 5), c.next) << c.heard;
}

// The requests of an ident's pass as letters: a dot 'a', a dash 'c', the gap
// after an element 'b', after a letter 'd', after the ident 'e'.
std::string passOf(const std::string& morse) {
  std::string pass;
  for (size_t i = 0; i < morse.size(); ++i) {
    if (morse[i] == ' ') continue;
    pass += morse[i] == '.' ? 'a' : 'c';
    const bool lastOfLetter = i + 1 == morse.size() || morse[i + 1] == ' ';
    pass += i + 1 == morse.size() ? 'e' : lastOfLetter ? 'd' : 'b';
  }
  return pass;
}

// An ident's patterns inside its pass (the dots of an S, a dot and its gap
// again and again) are not taken for the pass: every guess made over its
// first passes is right.
TEST(RepetitionGuessTest, NoWrongGuessOverAnIdentsFirstPasses) {
  for (const std::string morse : {".--. .- .-. .. ...", "--.. --.", ".- -- ...-", "...-",
                                  ".--- .-", ".--. .-."}) {
    const std::string pass = passOf(morse);
    RepetitionGuess guess;
    size_t guessed = 0;
    for (size_t i = 0; i < 4 * pass.size(); ++i) {
      const char heard = pass[i % pass.size()];
      if (const std::vector<Sound>* next = guess.next(0)) {
        EXPECT_EQ(next->front(), request(heard).front()) << morse << ", request " << i;
        ++guessed;
      }
      guess.add(request(heard));
    }
    EXPECT_GE(guessed, pass.size()) << morse;  // the last pass at least
  }
}

TEST(RepetitionGuessTest, ForgetsWhatWasHeard) {
  RepetitionGuess guess;
  for (char name : std::string("abababababab")) guess.add(request(name));
  ASSERT_NE(guess.next(0), nullptr);
  guess.forget();
  EXPECT_EQ(guess.next(0), nullptr);
  guess.add(request('a'));
  EXPECT_EQ(guess.next(0), nullptr);
}

}  // namespace
}  // namespace varnolt
