#include "listen_mode/listen_mode.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "console/printable_text.h"
#include "console/seam.h"
#include "driver/command_line_modes.h"
#include "driver/json_text.h"
#include "driver/utc_time.h"
#include "listen/listener.h"
#include "listen_mode/pictures.h"
#include "listen_mode/report_text.h"
#include "morse/morse_table.h"
#include "platform/exit_request.h"
#include "screens/conversion.h"

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Listener;
using listen::ListenReport;
using listen::LiveStatus;
using listen::NothingHeard;
using listen::Polarity;

// Samples handed from the source to the listener at a time.
constexpr std::size_t kBlockSamples = 8192;
// The live status line is redrawn at most this often (seconds of sound).
constexpr double kStatusInterval = 0.1;
// A pitch that moved less than this while heard is steady.
constexpr double kReportedDriftHz = 10;

std::string_view nothingName(NothingHeard nothing) {
  return nothing == NothingHeard::kNoTone ? "no tone" : "a tone without keying";
}

// The beacon list of a run, read once, and the frequency the receiver was on.
struct ListedBeacons {
  BeaconList list;
  std::optional<Tuning> tuning;
};

// What --beacons names: nothing without it; false (with a line on `err`) when
// the list cannot be read.
bool readListedBeacons(const ListenOptions& options, TextFiles& texts, std::FILE* err,
                       std::optional<ListedBeacons>* listed) {
  if (!options.beacons) return true;
  std::optional<BeaconList> list = loadBeaconList(texts, options.beacons->path, err);
  if (!list) return false;
  *listed = ListedBeacons{std::move(*list), options.beacons->tuning};
  return true;
}

std::vector<IdentBeacons> markedIdents(const ListedBeacons& listed, const HeardSignal& signal) {
  return matchIdents(listed.list, signal.idents, listed.tuning);
}

MeasuredSignal measuredOf(const HeardSignal& signal) {
  return {signal.cycleSeconds, signal.pitchHz};
}

// 0 when an ident was read, 1 when nothing keyed was heard or it keys none.
int statusOf(const ListenReport& report) {
  const bool read = std::any_of(report.signals.begin(), report.signals.end(),
                                [](const HeardSignal& signal) { return !signal.idents.empty(); });
  return read ? 0 : 1;
}

// ---- Text ------------------------------------------------------------------

void writeSignal(std::FILE* out, const HeardSignal& signal, bool colour,
                 const std::optional<ListedBeacons>& listed, std::optional<double> start) {
  const std::string summary = printed(
      "  %.0f Hz, %.1f WPM (tempo %d), %s keying, %d repetition%s, SNR %.1f dB, "
      "confidence %.2f, heard %s-%s",
      signal.pitchHz, signal.wpm, signal.tempo, std::string(polarityName(signal.polarity)).c_str(),
      signal.repeats, signal.repeats == 1 ? "" : "s", signal.snrDb, signal.confidence,
      clockTime(signal.firstSeconds).c_str(), clockTime(signal.lastSeconds).c_str());
  std::fputs(summary.c_str(), out);
  if (start)
    std::fprintf(out, " (%s-%s)", isoTime(*start + signal.firstSeconds).c_str(),
                 isoTime(*start + signal.lastSeconds).c_str());
  std::fputs("\n", out);
  if (signal.driftHz > kReportedDriftHz) std::fprintf(out, "    drift   %.0f Hz\n", signal.driftHz);
  if (signal.carrierHz && signal.offsetHz)
    std::fprintf(out, "    carrier %.0f Hz (offset %+.0f Hz)\n", *signal.carrierHz,
                 *signal.offsetHz);
  std::string keying = signal.keying;
  if (colour) {
    const Colour shade = colourOf(signal.polarity == Polarity::kPositive ? DisplayLine::kPositive
                                                                         : DisplayLine::kNegative);
    keying = std::string(sgrOf(shade)) + keying + std::string(sgrOf(Colour::kWhite));
  }
  std::fprintf(out, "    keying  %s\n", keying.c_str());
  std::fprintf(out, "    heard   %s%s\n", signal.heard.empty() ? "?" : signal.heard.c_str(),
               signal.confidence < kSureConfidence ? " (unsure)" : "");
  // One a line, so that what is known of each ident can follow it.
  if (listed) {
    for (const IdentBeacons& ident : markedIdents(*listed, signal))
      std::fputs(markedIdentLines(ident, "    ident   ", measuredOf(signal)).c_str(), out);
    return;
  }
  for (const std::string& ident : signal.idents)
    std::fprintf(out, "    ident   %s\n", ident.c_str());
}

void writeReport(std::FILE* out, const std::string& name, const ListenReport& report, bool colour,
                 const std::optional<ListedBeacons>& listed, std::optional<double> start) {
  const std::size_t count = report.signals.size();
  const std::string found = count == 0
                                ? std::string(nothingName(report.nothing))
                                : std::to_string(count) + (count == 1 ? " signal" : " signals");
  std::fprintf(out, "%s: %.1f s, %s\n", printableText(name).c_str(), report.seconds, found.c_str());
  // One block per appearance, in the order they were heard.
  std::vector<const HeardSignal*> inTime;
  for (const HeardSignal& signal : report.signals) inTime.push_back(&signal);
  std::ranges::stable_sort(inTime, {}, &HeardSignal::firstSeconds);
  for (const HeardSignal* signal : inTime) writeSignal(out, *signal, colour, listed, start);
}

// ---- JSON ------------------------------------------------------------------

nlohmann::ordered_json signalJson(const HeardSignal& signal,
                                  const std::optional<ListedBeacons>& listed,
                                  std::optional<double> start) {
  nlohmann::ordered_json idents = signal.idents;
  if (listed) {
    idents = nlohmann::ordered_json::array();
    for (const IdentBeacons& ident : markedIdents(*listed, signal))
      idents.push_back(markedIdentJson(ident, measuredOf(signal)));
  }
  nlohmann::ordered_json json = {
      {"pitch_hz", rounded(signal.pitchHz, 1)},
      {"wpm", rounded(signal.wpm, 2)},
      {"tempo", signal.tempo},
      {"polarity", polarityName(signal.polarity)},
      {"repeats", signal.repeats},
      {"snr_db", rounded(signal.snrDb, 1)},
      {"keying", signal.keying},
      {"heard", signal.heard},
      {"idents", std::move(idents)},
      {"confidence", rounded(signal.confidence, 3)},
      {"start_s", rounded(signal.firstSeconds, 3)},
      {"end_s", rounded(signal.lastSeconds, 3)},
  };
  if (start) {
    json["utc_start"] = isoTime(*start + signal.firstSeconds);
    json["utc_end"] = isoTime(*start + signal.lastSeconds);
  }
  json["drift_hz"] = rounded(signal.driftHz, 1);
  if (signal.carrierHz) json["carrier_hz"] = rounded(*signal.carrierHz, 1);
  if (signal.offsetHz) json["offset_hz"] = rounded(*signal.offsetHz, 1);
  json["keying_start_s"] = rounded(signal.keyingStartSeconds, 3);
  return json;
}

// `key` names where the audio came from: "file" or "source".
nlohmann::ordered_json reportJson(std::string_view key, const std::string& name, double seconds,
                                  const std::vector<HeardSignal>& signals,
                                  const std::optional<ListedBeacons>& listed,
                                  std::optional<double> start) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const HeardSignal& signal : signals) list.push_back(signalJson(signal, listed, start));
  return {{key, name}, {"seconds", rounded(seconds, 3)}, {"signals", std::move(list)}};
}

void writeJsonLine(std::FILE* out, const nlohmann::ordered_json& object) {
  std::fprintf(out, "%s\n", jsonText(object).c_str());
}

// ---- Lines redrawn in place ----------------------------------------------------

std::string liveStatusText(const LiveStatus& status, int columns) {
  std::string text = printed("level %.0f dB", std::max(status.levelDb, -99.0));
  text += status.pitchHz > 0 ? printed("  pitch %.0f Hz", status.pitchHz) : "  pitch --";
  text += "  ";
  // The newest keying, as much as the line holds.
  const std::size_t room =
      columns > 0 ? std::max<std::size_t>(columns - 1, text.size()) - text.size() : 0;
  const std::string& keying = status.recentKeying;
  return text + keying.substr(keying.size() - std::min(keying.size(), room));
}

BeaconsAtHand beaconsAtHand(const std::optional<ListedBeacons>& listed) {
  if (!listed) return {};
  return {&listed->list, listed->tuning};
}

// What was written so far has gone out; otherwise false (nobody reads any
// more, a full disk), with errno in *error (0 when the stream set none).
bool flushed(std::FILE* out, int* error) {
  errno = 0;
  if (std::fflush(out) == 0 && !std::ferror(out)) return true;
  *error = errno;
  return false;
}

// 2 with a line on `err` saying why standard output cannot be written, or the
// status of an exit asked for meanwhile (a signal breaks off a write too).
int cannotWrite(std::FILE* err, int error) {
  std::fprintf(err, "varnolt: cannot write to standard output (%s)\n",
               error != 0 ? std::strerror(error) : "write error");
  return pendingExit() != 0 ? pendingExit() : 2;
}

// Standard output written in full: `status`; otherwise cannotWrite's.
int checkWritten(std::FILE* out, std::FILE* err, int status) {
  int error = 0;
  return flushed(out, &error) ? status : cannotWrite(err, error);
}

// Reads `source` to its end into `listener`, showing on `progress` how far,
// the time left and the signals heard so far.
void listenThrough(AudioSource& source, Listener& listener, const std::string& name,
                   StatusLine& progress) {
  std::vector<float> block(kBlockSamples);
  const auto began = std::chrono::steady_clock::now();
  double seconds = 0;
  int shownPercent = -1;
  for (std::size_t count; (count = source.read(block)) > 0;) {
    throwIfExitRequested();
    listener.feed(std::span<const float>(block.data(), count));
    seconds += static_cast<double>(count) / source.sampleRate();
    const std::optional<double> fraction = source.fractionRead();
    if (!progress.on() || !fraction) continue;
    const int percent = static_cast<int>(*fraction * 100);
    if (percent == shownPercent) continue;
    shownPercent = percent;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string left =
        *fraction > 0.01 ? clockTime(spent / *fraction * (1 - *fraction)) + " left" : "";
    const int heard = listener.signalsSoFar();
    progress.show(printed("%3d%%  ", percent) + printableText(name) +
                  printed("  at %s  %s  %d signal%s", clockTime(seconds).c_str(), left.c_str(),
                          heard, heard == 1 ? "" : "s"));
  }
  progress.clear();
  // A read broken off by a signal ends the file early; it is no damage.
  throwIfExitRequested();
}

// When a recording began: --start, else a time in its name (a line on `err`
// when that is no date).
std::optional<double> startOf(const ListenOptions& options, const std::string& path,
                              std::FILE* err) {
  if (options.startUtc) return static_cast<double>(*options.startUtc);
  const std::optional<NameTime> named = timeInName(path);
  if (!named) return std::nullopt;
  if (!named->start) {
    std::fprintf(err, "varnolt: %s: %s in its name is not a date and time; no UTC times\n",
                 printableText(path).c_str(), named->text.c_str());
    return std::nullopt;
  }
  return static_cast<double>(*named->start);
}

}  // namespace

int listenFilesMode(const ListenOptions& options, TextFiles& texts, AudioInputs& recordings,
                    std::FILE* out, std::FILE* err) {
  std::optional<ListedBeacons> listed;
  if (!readListedBeacons(options, texts, err, &listed)) return 2;
  const MorseTable table = readMorseTable();
  StatusLine progress(err, options.statusColumns);
  int worst = 0;
  try {
    for (const std::string& path : options.files) {
      throwIfExitRequested();
      const std::string name = printableText(path);
      std::string why;
      const std::unique_ptr<AudioSource> source = recordings.open(path, &why);
      throwIfExitRequested();  // an open broken off (a FIFO without a writer) is no fault either
      if (!source) {
        std::fprintf(err, "varnolt: %s: %s\n", name.c_str(), printableText(why).c_str());
        worst = 2;
        continue;
      }
      const std::optional<double> start = startOf(options, path, err);
      Listener listener(source->sampleRate(), table);
      listenThrough(*source, listener, path, progress);
      const ListenReport report = listener.finish();
      PictureTaker pictures(options.pictureDirectory, beaconsAtHand(listed), path);
      if (std::string failure;
          !pictures.fromRecording(report.signals, recordings, path, &failure)) {
        std::fprintf(err, "%s\n", printableText(failure).c_str());
        return 2;
      }
      if (options.json)
        writeJsonLine(out, reportJson("file", path, report.seconds, report.signals, listed, start));
      else
        writeReport(out, path, report, options.colour, listed, start);
      // Nobody reads the reports any more: the other files are not read for nothing.
      if (int error = 0; !flushed(out, &error)) {
        throwIfExitRequested();  // a signal broke off the write to a slow reader
        return cannotWrite(err, error);
      }
      if (options.json && report.signals.empty())
        std::fprintf(err, "varnolt: %s: %.1f s, %s\n", name.c_str(), report.seconds,
                     std::string(nothingName(report.nothing)).c_str());
      int status = statusOf(report);
      // What was heard before the damage is reported; the file still counts as unreadable.
      if (const std::string failure = source->failure(); !failure.empty()) {
        std::fprintf(err, "varnolt: %s: damaged after %.1f s (%s)\n", name.c_str(), report.seconds,
                     printableText(failure).c_str());
        status = 2;
      }
      worst = std::max(worst, status);
    }
  } catch (const ProgramExit& exit) {
    // Ctrl-C or SIGTERM: the file being read is left unreported, what was written stays.
    progress.clear();
    std::fflush(out);
    return exit.status;
  }
  return checkWritten(out, err, worst);
}

int listenLiveMode(const ListenOptions& options, TextFiles& texts, AudioInputs& sources,
                   std::FILE* out, std::FILE* err) {
  const std::string name = options.source.empty() ? "default source" : options.source;
  std::optional<ListedBeacons> listed;
  if (!readListedBeacons(options, texts, err, &listed)) return 2;
  std::string why;
  std::unique_ptr<AudioSource> source;
  try {
    source = sources.open(options.source, &why);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  if (!source) {
    std::fprintf(err, "varnolt: Sound is off: %s\n", printableText(why).c_str());
    return 2;
  }
  const MorseTable table = readMorseTable();
  Listener listener(source->sampleRate(), table, {.recentKeying = true});
  // Live, the clock says when listening began.
  const std::optional<double> start =
      options.startUtc
          ? std::optional<double>(static_cast<double>(*options.startUtc))
          : std::optional<double>(
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
  StatusLine status(err, options.statusColumns);
  PictureTaker pictures(options.pictureDirectory, beaconsAtHand(listed), name);
  std::optional<RecentAudio> recent;
  if (pictures.on()) recent.emplace(source->sampleRate(), kRecentAudioSeconds);
  std::vector<float> block(kBlockSamples);
  double seconds = 0;
  double shownAt = -kStatusInterval;
  int exitStatus = 2;  // unless an exit is requested, only a source gone away ends it
  try {
    for (std::size_t count; (count = source->read(block)) > 0;) {
      listener.feed(std::span<const float>(block.data(), count));
      if (recent) recent->keep(std::span<const float>(block.data(), count));
      seconds += static_cast<double>(count) / source->sampleRate();
      const std::vector<HeardSignal> heard = listener.takeNew();
      for (const HeardSignal& signal : heard) {
        if (std::string failure; recent && !pictures.fromRecent(signal, *recent, &failure)) {
          status.clear();
          std::fprintf(err, "%s\n", failure.c_str());
          return checkWritten(out, err, 2);
        }
      }
      if (!heard.empty()) {
        status.clear();
        if (options.json)
          writeJsonLine(out, reportJson("source", name, seconds, heard, listed, start));
        for (const HeardSignal& signal : heard)
          if (!options.json) writeSignal(out, signal, options.colour, listed, start);
        // Nobody reads what is heard any more (a closed pipe): stop. A signal
        // that broke off the write of a slow reader ends with the summary.
        if (int error = 0; !flushed(out, &error)) {
          if (pendingExit() == 0) return cannotWrite(err, error);
          std::clearerr(out);
          throwIfExitRequested();
        }
      }
      if (status.on() && seconds - shownAt >= kStatusInterval) {
        shownAt = seconds;
        status.show(liveStatusText(listener.status(), options.statusColumns));
      }
    }
  } catch (const ProgramExit& exit) {
    exitStatus = exit.status;
  }
  status.clear();
  const ListenReport report = listener.finish();
  if (options.json)
    writeJsonLine(out, reportJson("source", name, report.seconds, report.signals, listed, start));
  else
    writeReport(out, name, report, options.colour, listed, start);
  if (exitStatus == 2)
    std::fprintf(err, "varnolt: Sound is off: %s\n", printableText(source->failure()).c_str());
  return checkWritten(out, err, exitStatus);
}

void writeListenSummary(std::FILE* out, const std::string& name, const ListenReport& report,
                        bool colour, const BeaconList* list, const std::optional<Tuning>& tuning) {
  std::optional<ListedBeacons> listed;
  if (list != nullptr) listed = ListedBeacons{*list, tuning};
  writeReport(out, name, report, colour, listed, std::nullopt);
}

}  // namespace varnolt
