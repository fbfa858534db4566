/*
 * Walks the chunks of a WAV file through a caller's read function until it meets the format chunk,
 * then checks that the sample width and block align agree. Every number goes through one reader
 * that is told the byte order, which the file's first four bytes decide. An empty result means
 * either that the fields agree or that nothing could be judged, so callers can't take it as proof
 * of a valid file.
 */
#include "platform/audio_file/wav_header.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnolt {
namespace {

constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kALaw = 0x0006;
constexpr std::uint16_t kMuLaw = 0x0007;
constexpr std::uint16_t kExtensible = 0xFFFE;
// Chunks before the format chunk (JUNK, bext, ds64, LIST) looked past at most.
constexpr int kMostChunks = 64;

class Fields {
 public:
  Fields(std::span<const unsigned char> bytes, bool bigEndian)
      : bytes_(bytes), bigEndian_(bigEndian) {}
  // The caller keeps offset + size within the span and size at most 4. Bytes 01 02 read as 0x0201
  // little-endian and 0x0102 big-endian.
  std::uint32_t at(std::size_t offset, int size) const {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (bigEndian_ ? size - 1 - i : i);
      value |= static_cast<std::uint32_t>(bytes_[offset + static_cast<std::size_t>(i)]) << shift;
    }
    return value;
  }

 private:
  std::span<const unsigned char> bytes_;
  bool bigEndian_;
};

std::optional<std::string> formatProblem(std::span<const unsigned char> chunk, bool bigEndian) {
  if (chunk.size() < 16) return std::nullopt;  // libsndfile refuses it itself
  const Fields fields(chunk, bigEndian);
  std::uint32_t tag = fields.at(0, 2);
  const std::uint32_t channels = fields.at(2, 2);
  const std::uint32_t blockAlign = fields.at(12, 2);
  const std::uint32_t bits = fields.at(14, 2);
  // The extensible header names the sample format in the first bytes of its GUID.
  if (tag == kExtensible && chunk.size() >= 26) tag = fields.at(24, 2);
  std::string widths;
  bool known = false;
  switch (tag) {
    case kPcm:
      widths = "8, 16, 24 or 32 bits";
      known = bits == 8 || bits == 16 || bits == 24 || bits == 32;
      break;
    case kFloat:
      widths = "32 or 64 bits";
      known = bits == 32 || bits == 64;
      break;
    case kALaw:
    case kMuLaw:
      widths = "8 bits";
      known = bits == 8;
      break;
    default:
      return std::nullopt;
  }
  if (!known)
    return "its WAV header says " + std::to_string(bits) + " bits a sample (" + widths +
           " can be read)";
  // Must follow the width check: bits is now a multiple of 8, so the division is exact. Two
  // channels of 24 bits give 6 bytes.
  const std::uint32_t frameBytes = channels * bits / 8;
  if (blockAlign != frameBytes)
    return "its WAV header says " + std::to_string(blockAlign) + " bytes a frame for " +
           std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " of " +
           std::to_string(bits) + " bits (" + std::to_string(frameBytes) + " would fit)";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> wavFormatProblem(const ReadAt& readAt) {
  std::array<unsigned char, 12> riff{};
  if (!readAt(0, riff)) return std::nullopt;
  const auto isId = [](std::span<const unsigned char> bytes, const char* id) {
    return std::memcmp(bytes.data(), id, 4) == 0;
  };
  if (!isId(std::span(riff).subspan(8), "WAVE")) return std::nullopt;
  const bool bigEndian = isId(riff, "RIFX");
  if (!bigEndian && !isId(riff, "RIFF") && !isId(riff, "RF64")) return std::nullopt;
  std::uint64_t offset = riff.size();
  // The bound ends the walk even in a long file of empty chunks, where each step advances only 8
  // bytes.
  for (int i = 0; i < kMostChunks; ++i) {
    std::array<unsigned char, 8> header{};
    if (!readAt(offset, header)) return std::nullopt;
    const std::uint32_t size = Fields(header, bigEndian).at(4, 4);
    if (isId(header, "data")) return std::nullopt;  // no format before the samples
    if (isId(header, "fmt ")) {
      std::array<unsigned char, 40> chunk{};
      // A longer chunk is cut to 40 bytes, enough for the tag at 24; a shorter one keeps its
      // length, which formatProblem tests before reading fields.
      const std::size_t length = std::min<std::size_t>(size, chunk.size());
      if (!readAt(offset + header.size(), std::span(chunk).first(length))) return std::nullopt;
      return formatProblem(std::span(chunk).first(length), bigEndian);
    }
    // Chunks are padded to an even length that size leaves out: size 5 at offset 12 puts the next
    // header at 26.
    offset += header.size() + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace varnolt
