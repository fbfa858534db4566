// Tone tracks: peaks of the streamed spectrum that stand above the noise
// beside them, followed frame by frame as they are born, drift, fade and die.
// Each track's keying comes out as an envelope normalised by the noise in
// the bins around it (which undoes a receiver's AGC), with static crashes
// (every bin up at once) held over.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace varnolt::listen {

// A track's pitch frame by frame, held as the runs of frames at one pitch:
// it moves only when the track is followed (every 20 frames), and a float a
// frame, for a minute of every live track in every channel of a band, was
// megabytes.
class PitchTrace {
 public:
  void push(double hz);
  std::size_t size() const { return size_; }
  double mean() const;  // 0 when empty
  PitchTrace slice(std::size_t from, std::size_t to) const;
  void append(const PitchTrace& later);

 private:
  struct Run {
    std::size_t from;  // its first frame
    float hz;
  };
  std::size_t endOf(std::size_t run) const;  // one past its last frame
  std::vector<Run> runs_;
  std::size_t size_ = 0;
};

struct TrackFrames {
  int id = 0;
  double startFrame = 0;        // of envelope[0], in frames since the start
  std::vector<float> envelope;  // power over the noise beside it, per frame
  // Per frame: a track may follow one beacon and then another a little
  // above or below it, and each stretch is read at its own pitch.
  PitchTrace pitch;
  double lowestHz = 1e9, highestHz = 0;
  double meanPitchHz() const { return pitch.mean(); }
  bool ended = false;  // the track died (or the recording ended) with these frames
  // The envelope frames [heardFrom, heardTo) span every half second in which
  // the tone stood out of the noise; both 0 when none did. A track outlives
  // its tone until the tone is called gone.
  std::size_t heardFrom = 0, heardTo = 0;
};

class Tracker {
 public:
  // `chunkFrames`: each track's frames are handed on in pieces of at most this length.
  using OnFrames = std::function<void(TrackFrames&&)>;
  Tracker(std::size_t chunkFrames, OnFrames onFrames);

  // Takes one frame; how far a static crash lifts it over the noise (0 when none).
  double frame(std::span<const float> power);
  // Every live track's frames so far, unended, without handing them on.
  std::vector<const TrackFrames*> partial() const;
  void finish();
  // Tones in [fromHz, toHz] are another channel's: no track is born there.
  void ignore(double fromHz, double toHz);
  bool anyTrack() const { return anyTrack_; }
  double strongestPitchHz() const;

 private:
  struct Track {
    TrackFrames frames;
    double bin = 0;  // fractional
    long long quietFrames = 0;
    double strength = 0;
  };
  void updateFloor();
  void follow(Track& track);
  void birth();
  void reserve(TrackFrames& frames) const;
  void handOn(Track& track, bool ended);
  float valueAt(std::span<const float> power, std::size_t b) const;
  float valueOf(double power, std::size_t b) const;

  std::size_t chunkFrames_;
  OnFrames onFrames_;
  std::vector<double> slow_, floor_;
  std::vector<Track> tracks_;
  std::vector<int> candidateFrames_;
  std::vector<bool> ignored_;  // per bin
  std::vector<float> neighbours_;
  std::vector<std::vector<float>>
      history_;  // the last frames, to start a track where its tone began
  std::size_t historyAt_ = 0;
  long long frames_ = 0;
  double gain_ = 1, frameGain_ = 0;
  double usual_ = 0;      // the average's median over the band
  float bandMedian_ = 0;  // the last frame's
  int crashFrames_ = 0;
  int nextId_ = 1;
  bool anyTrack_ = false;
};

}  // namespace varnolt::listen
