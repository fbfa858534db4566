/*
 * Draws heard signals into PNG files in one folder, from the live samples still kept or from a
 * recording read again. Either way a time window is chosen first, its samples are cut out, and a
 * name and those samples go to write(), which draws the picture and stores it. A live tone drawn
 * before keeps its name, so its picture goes to the same path, while each signal of a recording
 * gets a new one.
 */
#include "listen_mode/pictures.h"

#include <algorithm>
#include <cmath>

#include "listen_mode/listen_screen.h"
#include "listen_mode/signal_picture.h"
#include "morse/morse_table.h"
#include "platform/picture/png_picture.h"

namespace varnolt {

using listen::HeardSignal;

// write() adds its own slash, so "pics//" becomes "pics". The size check leaves the root "/" whole
// and an empty directory, which means off, untouched.
PictureTaker::PictureTaker(std::string directory, BeaconsAtHand beacons, std::string source)
    : directory_(std::move(directory)), beacons_(beacons), source_(std::move(source)) {
  while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
}

bool PictureTaker::fromRecent(const HeardSignal& signal, const RecentAudio& audio,
                              std::string* failure) {
  if (!on()) return true;
  const PictureWindow window = pictureWindow(signal, audio.endSeconds());
  double start = window.from;
  std::vector<float> samples = audio.between(window.from, window.to, &start);
  // What is no longer kept is drawn dark.
  const auto missing = static_cast<std::size_t>(
      std::max(0.0, std::round((start - window.from) * audio.sampleRate())));
  // The zeros keep samples[0] at window.from. With a window from 10 s, audio kept only from 12 s
  // and a rate of 8000, 16000 zeros go in front; without them the tone would be drawn 2 s early.
  samples.insert(samples.begin(), missing, 0.0F);
  auto drawn = std::find_if(live_.begin(), live_.end(), [&](const Drawn& d) {
    return std::abs(d.pitchHz - signal.pitchHz) <= kSameToneHz && d.polarity == signal.polarity;
  });
  if (drawn == live_.end())
    drawn = live_.insert(live_.end(), {signal.pitchHz, signal.polarity, newName(signal)});
  // The pitch follows the latest reading, so a drifting tone stays matched: 1020, 1040 and 1060 Hz
  // share one file, though the ends are 40 Hz apart. The name keeps the first pitch.
  drawn->pitchHz = signal.pitchHz;
  return write(signal, drawn->name, samples, audio.sampleRate(), window.from, window.to, failure);
}

bool PictureTaker::fromRecording(std::span<const HeardSignal> signals, AudioInputs& open,
                                 const std::string& path, std::string* failure) {
  if (!on()) return true;
  for (const HeardSignal& signal : signals) {
    std::string why;
    // Opened anew for each signal, because the loop below only reads forward and counts samples
    // from the start.
    const std::unique_ptr<AudioSource> source = open.open(path, &why);
    if (!source) {
      *failure = "varnolt: " + path + ": " + why;
      return false;
    }
    const double rate = source->sampleRate();
    const PictureWindow window = pictureWindow(signal, signal.lastSeconds + 1);
    const auto first = static_cast<std::size_t>(std::floor(window.from * rate));
    const auto last = static_cast<std::size_t>(std::ceil(window.to * rate));
    std::vector<float> samples;
    samples.reserve(last - first);
    std::vector<float> block(8192);
    for (std::size_t at = 0, count; at < last && (count = source->read(block)) > 0; at += count) {
      // The part of this block inside [first, last), as offsets into the block. With first 10000
      // and a block of 8192 at 8192, from is 1808; a block wholly before the window gives from
      // equal to to and adds nothing.
      const std::size_t from = std::clamp(first, at, at + count) - at;
      const std::size_t to = std::clamp(last, at, at + count) - at;
      samples.insert(samples.end(), block.begin() + static_cast<std::ptrdiff_t>(from),
                     block.begin() + static_cast<std::ptrdiff_t>(to));
    }
    if (!write(signal, newName(signal), samples, rate, window.from, window.to, failure))
      return false;
  }
  return true;
}

std::string PictureTaker::newName(const HeardSignal& signal) {
  const Beacon* beacon = beacons_.tuning ? listedBeacon(beacons_, signal) : nullptr;
  std::string name = pictureName(signal, beacon ? std::optional(beacon->khz) : std::nullopt);
  const std::string stem = name.substr(0, name.size() - 4);
  // Cutting four characters takes off ".png", so a second "x.png" becomes "x_2.png" and a third
  // "x_3.png". Only names given out by this object count, not files already in the folder.
  for (int n = 2; written_.contains(name); ++n) name = stem + "_" + std::to_string(n) + ".png";
  written_.insert(name);
  return name;
}

bool PictureTaker::write(const HeardSignal& signal, const std::string& name,
                         std::span<const float> samples, double rate, double from, double to,
                         std::string* failure) {
  const Picture picture =
      signalPicture(signal, samples, rate, {from, to}, {source_, listedRow(beacons_, signal)},
                    builtInMorseTable());
  const std::string path = directory_ + "/" + name;
  std::string why;
  if (!writePngPicture(picture, path, &why)) {
    *failure = "varnolt: cannot write the picture " + path + " (" + why + ")";
    return false;
  }
  // Set only after a successful write, so a failure leaves the path of the picture before it.
  lastWritten_ = path;
  return true;
}

int checkPictureDirectory(const std::string& directory, std::FILE* err) {
  if (directory.empty()) return -1;
  if (const std::optional<std::string> problem = pictureDirectoryProblem(directory)) {
    std::fprintf(err, "varnolt: --picture %s: cannot write pictures there (%s)\n",
                 directory.c_str(), problem->c_str());
    return 2;
  }
  return -1;
}

}  // namespace varnolt
