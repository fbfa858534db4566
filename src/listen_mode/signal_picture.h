// The picture of one heard signal, worked out from the recording's samples:
// a spectrogram strip around its tone over two or three cycles, the keying as
// read beneath it in time with the strip, the letters at their places.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "listen/listener.h"
#include "morse/morse_table.h"
#include "platform/picture/picture.h"

namespace varnolt {

// Where in the recording a picture shows, in seconds.
struct PictureWindow {
  double from = 0;
  double to = 0;
};

// Two or three of the signal's cycles, one of them starting where a
// repetition of its keying does, ending by `audioSeconds` (where the audio
// at hand ends) when it can.
PictureWindow pictureWindow(const listen::HeardSignal& signal, double audioSeconds);

// What the title says beside the signal's own figures.
struct PictureCaption {
  std::string source;   // the recording or the live source
  std::string listRow;  // the beacon list's row of its ident, or empty
};

// `samples` start at `window.from`; fewer than the window holds leave the
// rest of the strip dark.
Picture signalPicture(const listen::HeardSignal& signal, std::span<const float> samples,
                      double sampleRate, const PictureWindow& window,
                      const PictureCaption& caption, const MorseTable& table);

// "00-01-05_1020Hz_KRT.png": where it was first heard (h-mm-ss), its pitch
// (or the listed beacon's frequency, "440kHz", when there is one) and its
// ident ("unread" without one).
std::string pictureName(const listen::HeardSignal& signal, std::optional<double> khz);

}  // namespace varnolt
