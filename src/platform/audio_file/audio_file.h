// Recordings read through libsndfile (the only libsndfile code): WAV of any
// sample type, FLAC, Ogg and whatever else the library knows, streamed in
// blocks, every channel mixed down to one.
#pragma once

#include <memory>
#include <string>

#include "console/seam.h"

namespace varnolt {

// The sample rates a recording may have.
constexpr int kLowestFileRate = 8000;
constexpr int kHighestFileRate = 192000;

// Opens the recording at `path`; nullptr and *why (one line, without the
// file name) when it cannot be read or is not audio.
std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string* why);

// The same for a file already open for reading; takes `fd` over (it is
// closed with the source, or at once on failure).
std::unique_ptr<AudioSource> openAudioFd(int fd, std::string* why);

// The recordings on disk as the seam's audio inputs, "-" standard input.
class AudioFiles final : public AudioInputs {
 public:
  std::unique_ptr<AudioSource> open(const std::string& path, std::string* why) override;
};

}  // namespace varnolt
