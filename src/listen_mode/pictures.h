// --picture DIR: a PNG of each signal heard, drawn from the audio it was heard
// in (kept live, read again from a recording) and written whole or not at all.
#pragma once

#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "listen/listener.h"
#include "listen_mode/listed_beacon.h"
#include "listen_mode/listen_mode.h"
#include "listen_mode/recent_audio.h"

namespace varnolt {

// How much live audio is kept for the pictures: three cycles of a slow beacon.
constexpr double kRecentAudioSeconds = 90;

class PictureTaker {
 public:
  // Off when `directory` is empty. `source` names the audio in the titles.
  PictureTaker(std::string directory, BeaconsAtHand beacons, std::string source);
  bool on() const { return !directory_.empty(); }

  // A picture of `signal` from the audio kept; a later reading of the same
  // tone (as the listener reads a beacon again) draws the same file anew.
  // false, with the line that says why in *failure, when it cannot be written.
  bool fromRecent(const listen::HeardSignal& signal, const RecentAudio& audio,
                  std::string* failure);
  // Pictures of `signals`, the recording at `path` read again for each.
  bool fromRecording(std::span<const listen::HeardSignal> signals, AudioInputs& open,
                     const std::string& path, std::string* failure);
  // The file the last picture went to.
  const std::string& lastWritten() const { return lastWritten_; }

 private:
  bool write(const listen::HeardSignal& signal, const std::string& name,
             std::span<const float> samples, double rate, double from, double to,
             std::string* failure);
  // A name of its own for a picture of `signal`: two signals of one name in a
  // run, the later one numbered.
  std::string newName(const listen::HeardSignal& signal);

  struct Drawn {
    double pitchHz;
    listen::Polarity polarity;
    std::string name;
  };

  std::string directory_;
  BeaconsAtHand beacons_;
  std::string source_;
  std::set<std::string> written_;
  std::vector<Drawn> live_;  // the signals drawn from the audio kept
  std::string lastWritten_;
};

// Refuses an unwritable --picture folder before anything starts: 2 with one
// line on `err`, or -1 to go on.
int checkPictureDirectory(const std::string& directory, std::FILE* err);

}  // namespace varnolt
