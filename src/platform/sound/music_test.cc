/*
 * Checks how music strings turn into sounds. The first three tests feed tables of worked values to
 * lengthSteps, makeNote and noteFrequency. The last two run parseMusic from a given ToneState and
 * compare both its result and the state left behind, so numbers from the early tables, such as 71
 * steps split into 62 and 8, turn up again in whole requests.
 */
#include "platform/sound/music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnolt {
namespace {

ToneState atTempo(int tempo, int length = 4) {
  ToneState state;
  state.tempo = tempo;
  state.length = length;
  return state;
}

struct StepCase {
  int tempo, n, dots, steps;
};

TEST(MusicTest, LengthStepsFloorTheWholeNoteShare) {
  const StepCase cases[] = {
      {150, 9, 0, 71},  {150, 4, 0, 160}, {150, 19, 0, 33}, {150, 3, 0, 213},
      {150, 1, 0, 640}, {120, 8, 0, 100}, {255, 64, 0, 5},  {32, 1, 0, 3000},
      {50, 9, 0, 213},  {250, 9, 0, 42},  {120, 4, 1, 300}, {120, 4, 2, 450},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(lengthSteps(c.tempo, c.n, c.dots), c.steps)
        << "T" << c.tempo << " 1/" << c.n << " dots " << c.dots;
  }
}

// Tone and gap round down separately, so their sum can fall short: 71 steps give 62 + 8 = 70. A
// tone keeps at least one step, as the single-step row shows.
TEST(MusicTest, NormalArticulationSoundsSevenEighths) {
  const std::pair<int, Sound> cases[] = {
      {71, {1760, 62, 8}},   {160, {1760, 140, 20}}, {640, {1760, 560, 80}},
      {100, {1760, 87, 12}}, {5, {1760, 4, 0}},      {1, {1760, 1, 0}},
  };
  for (const auto& [steps, note] : cases) {
    EXPECT_EQ(makeNote(1760, steps, Articulation::kNormal), note) << steps << " steps";
  }
  EXPECT_EQ(makeNote(1760, 200, Articulation::kLegato), (Sound{1760, 200, 0}));
  EXPECT_EQ(makeNote(1760, 200, Articulation::kStaccato), (Sound{1760, 150, 50}));
}

// A semitone below 0 carries into the octave beneath: -1 in octave 4 is 1760 * 2^(-10/12) = 987.8,
// rounded to 988.
TEST(MusicTest, PitchIsEqualTemperedRoundedToWholeHertz) {
  struct Case {
    int octave, semitone, hz;
  };
  const Case cases[] = {
      {4, 9, 1760}, {0, 9, 110},   {6, 9, 7040},  {4, 2, 1175}, {4, 0, 1047},
      {4, 1, 1109}, {4, 10, 1865}, {4, 11, 1976}, {3, 9, 880},  {4, -1, 988},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noteFrequency(c.octave, c.semitone), c.hz) << "O" << c.octave << " " << c.semitone;
  }
}

struct ParseCase {
  const char* music;
  ToneState before;
  std::vector<Sound> sounds;
  ToneState after;
};

bool sameState(const ToneState& a, const ToneState& b) {
  return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo &&
         a.articulation == b.articulation;
}

TEST(MusicTest, AcceptedRequestsQueueTheirSoundsAndKeepTheState) {
  ToneState t150 = atTempo(150);
  ToneState t150l9 = atTempo(150, 9);
  ToneState t150l1 = atTempo(150, 1);
  ToneState octave2 = atTempo(120);
  octave2.octave = 2;
  ToneState legato = atTempo(120);
  legato.articulation = Articulation::kLegato;
  // A {} state acts as octave 4, tempo 120, length 4 and normal articulation, so a plain note
  // fills 200 steps. B# passes the end of its octave and gives 2093 Hz.
  const ParseCase cases[] = {
      {"", {}, {}, {}},
      {"O4MN", octave2, {}, atTempo(120)},
      {"T150", {}, {}, t150},
      {"t 1 5 0", {}, {}, t150},
      {"L9", t150, {}, t150l9},
      {"A", t150l9, {{1760, 62, 8}}, t150l9},
      {"L4", t150l9, {}, t150},
      {"A", t150, {{1760, 140, 20}}, t150},
      {"P19", t150, {{0, 33, 0}}, t150},
      {"P3", t150, {{0, 213, 0}}, t150},
      {"P1", t150, {{0, 640, 0}}, t150},
      {"L1", t150, {}, t150l1},
      {"A", t150l1, {{1760, 560, 80}}, t150l1},
      {"A1", t150, {{1760, 560, 80}}, t150},
      {"O4d8", octave2, {{1175, 87, 12}}, atTempo(120)},
      {"o2 a", {}, {{440, 175, 25}}, octave2},
      {"C#C+D-B#", {}, {{1109, 175, 25}, {1109, 175, 25}, {1109, 175, 25}, {2093, 175, 25}}, {}},
      {"A4.P8.", {}, {{1760, 262, 37}, {0, 150, 0}}, {}},
      {"MLA", {}, {{1760, 200, 0}}, legato},
      {"MNT255L64A", {}, {{1760, 4, 0}}, {4, 64, 255, Articulation::kNormal}},
  };
  for (const ParseCase& c : cases) {
    ToneState state = c.before;
    std::optional<std::vector<Sound>> sounds = parseMusic(c.music, state);
    // An accepted request may hold no sounds, as the empty string shows. ASSERT ends the test
    // before an empty optional is dereferenced.
    ASSERT_TRUE(sounds.has_value()) << c.music;
    EXPECT_EQ(*sounds, c.sounds) << c.music;
    EXPECT_TRUE(sameState(state, c.after)) << c.music;
  }
}

// T255 and L64 pass above, while T256 and L65 fail here. One bad part is enough: the T20 in "L9A
// T20" also discards the note before it.
TEST(MusicTest, RequestsOutsideTheLanguageAreRejectedWhole) {
  const char* rejected[] = {
      "T150.5", "T1E2", "T20", "T+150", "T&H96",   "T256", "T",     "T 1 5 0 x", "P0",
      "P65",    "P",    "O7",  "O",     "L0",      "L65",  "LA",    "A65",       "A0",
      "MX",     "M",    "X",   "N12",   "L9A T20", "A,",   "O4d8!", "C##",
  };
  for (const char* music : rejected) {
    ToneState state = atTempo(150, 9);
    EXPECT_FALSE(parseMusic(music, state).has_value()) << music;
    EXPECT_TRUE(sameState(state, atTempo(150, 9))) << music;
  }
}

}  // namespace
}  // namespace varnolt
