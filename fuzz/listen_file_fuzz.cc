// --listen on an arbitrary file: libsndfile's reading of any format it knows,
// the mixdown, the beacon listener and both reports, with a beacon list in
// Windows-1252 and a file name that is neither printable nor UTF-8. Whatever
// the bytes, it must end without a crash, a hang or a sanitizer finding, with
// status 0, 1 or 2, printable text lines and a well-formed JSON line for
// every file it read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "beacons/list_encoding.h"
#include "listen_mode/listen_mode.h"
#include "platform/audio_file/audio_file.h"
#include "platform/text_file.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// A few bytes of a compressed format can stand for hours of sound; each run
// hears at most this much (a few repetitions of a beacon), so one input stays
// a fraction of a second.
constexpr double kLongestSeconds = 15;

class Shortened final : public varnolt::AudioSource {
 public:
  explicit Shortened(std::unique_ptr<varnolt::AudioSource> source)
      : source_(std::move(source)),
        left_(static_cast<std::size_t>(source_->sampleRate() * kLongestSeconds)) {}
  double sampleRate() const override { return source_->sampleRate(); }
  std::size_t read(std::span<float> mono) override {
    const std::size_t count = source_->read(mono.first(std::min(mono.size(), left_)));
    check(count <= mono.size(), "a read stays in its block");
    for (std::size_t i = 0; i < count; ++i)
      check(mono[i] >= -1000 && mono[i] <= 1000, "samples are finite and bounded");
    left_ -= count;
    return count;
  }
  std::optional<double> fractionRead() const override { return source_->fractionRead(); }
  std::string failure() const override { return source_->failure(); }

 private:
  std::unique_ptr<varnolt::AudioSource> source_;
  std::size_t left_;
};

// The file's bytes behind a descriptor, as a recording on disk would be.
int memoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("recording", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    check(n > 0, "write to the memory file");
    done += static_cast<std::size_t>(n);
  }
  check(lseek(fd, 0, SEEK_SET) == 0, "rewind the memory file");
  return fd;
}

// A list not in UTF-8, with a control character in a name, holding the
// idents the seed recordings key, so that the reports mark them.
const std::string& beaconListPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/varnolt-fuzz-beacons-XXXXXX";
    const int fd = mkstemp(pattern);
    check(fd >= 0, "a list file");
    const std::string list =
        "KHz;ID;Sec;LSB;USB;Location;ITU\n"
        "338;N;8;400;1000;S\xF6"
        "derhamn;SWE\n"
        "339;ET;9;525;1020;esc\x1B[31mred;S\x9B"
        "E\n"
        "340;A;7,5;;700;\x93"
        "Bj\xF6"
        "rk\x94;NOR\n";
    check(::write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size()),
          "write the list");
    ::close(fd);
    return std::string(pattern);
  }();
  return path;
}

// Printable: UTF-8 without a control character but the line break.
void checkPrintableLines(const std::string& text) {
  check(varnolt::isUtf8(text), "UTF-8 lines");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    check(byte == '\n' || (byte >= 0x20 && byte != 0x7F), "no control character");
    if (byte == 0xC2 && i + 1 < text.size())
      check(static_cast<unsigned char>(text[i + 1]) > 0x9F, "no C1 control character");
  }
}

std::string readBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The input as the one recording there is.
class InputRecording final : public varnolt::AudioInputs {
 public:
  InputRecording(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::unique_ptr<varnolt::AudioSource> open(const std::string&, std::string* why) override {
    std::unique_ptr<varnolt::AudioSource> source =
        varnolt::openAudioFd(memoryFile(data_, size_), why);
    if (source) check(source->sampleRate() >= 8000 && source->sampleRate() <= 192000, "rate");
    if (!source) return nullptr;
    return std::make_unique<Shortened>(std::move(source));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputRecording open(data, size);
  varnolt::SystemTextFiles texts;
  varnolt::ListenOptions options;
  options.files = {"rec\x1B[31m\xF6\n.flac"};
  // Marked with a list in every other pair of runs.
  if (size % 4 >= 2) options.beacons = varnolt::BeaconLookup{beaconListPath(), std::nullopt};
  // One report an input, text or JSON by its length, so each run decodes once.
  {
    const bool json = size % 2 == 1;
    options.json = json;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = varnolt::listenFilesMode(options, texts, open, out, err);
    check(status >= 0 && status <= 2, "status 0, 1 or 2");
    const std::string report = readBack(out);
    checkPrintableLines(readBack(err));
    if (!json) checkPrintableLines(report);
    if (json && status != 2) {
      check(!report.empty() && report.back() == '\n', "one line");
      const nlohmann::ordered_json object = nlohmann::ordered_json::parse(report);
      check(object.at("signals").is_array(), "signals");
    }
    std::fclose(out);
    std::fclose(err);
  }
  return 0;
}
