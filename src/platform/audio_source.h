// Audio coming in, for listening: a recording or the sound server's input,
// read block by block and mixed down to one channel. The listen mode takes
// this interface, so it never touches a file format or a sound library.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace varnolt {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual double sampleRate() const = 0;
  // Fills the front of `mono` with the next samples (finite, full scale +-1)
  // and returns how many; 0 only at the end. A live source blocks until
  // samples come and throws ProgramExit when an exit is requested.
  virtual std::size_t read(std::span<float> mono) = 0;
  // How much of a recording has been read, 0 to 1; nothing when the length
  // is not known.
  virtual std::optional<double> fractionRead() const = 0;
  // Why reading ended before the end (a damaged file, a server gone away);
  // empty when it did not.
  virtual std::string failure() const = 0;
};

}  // namespace varnolt
