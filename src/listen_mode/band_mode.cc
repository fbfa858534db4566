/*
 * Reads I/Q recordings of a band one after another and reports the beacons found in each, as a
 * table or as JSON, and in a log when one is asked for. Each file's samples go block by block
 * through a listener of its own; its signals are then matched with the beacon list, weighed,
 * sorted by frequency and written out. A file that cannot be used is reported on the error stream
 * and the next one is tried. The exit status is the worst of all files: 0 for beacons heard, 1 for
 * none, 2 for a failure.
 */
#include "listen_mode/band_mode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "band/band_listener.h"
#include "beacons/comparison.h"
#include "console/printable_text.h"
#include "driver/beacon_marks.h"
#include "driver/json_text.h"
#include "driver/utc_time.h"
#include "listen_mode/band_log.h"
#include "listen_mode/band_trust.h"
#include "listen_mode/recording_name.h"
#include "listen_mode/report_text.h"
#include "morse/morse_table.h"

namespace varnolt {
namespace {

using band::BandSignal;
using band::Emission;
using listen::HeardSignal;
using listen::Polarity;

// The most samples taken in one read, and so the step between progress updates: at 250000 samples
// a second a block is about 0.26 s of the recording.
constexpr std::size_t kBlockSamples = 65536;
// Shorter than this, no beacon's ident repeats enough to be read.
constexpr double kShortestSeconds = 10;
// A list's row is a beacon's when it holds its ident this near its frequency.
constexpr double kListKhz = 0.1;
// The progress line on recordings at least this long, redrawn this often (wall time).
constexpr double kProgressFromSeconds = 60;
constexpr double kProgressEverySeconds = 0.5;

// Whole seconds since 1970 in the ISO form the JSON uses: 1798755300 gives 2026-12-31T22:15:00Z.
std::string isoUtc(std::int64_t seconds) {
  return utcDate(seconds) + "T" + utcClock(seconds) + "Z";
}

// What the command line, the file's header and its name give, in that order.
struct Recording {
  // The centre must be settled before any signal is turned into kHz, so a file without one is
  // refused. The start may stay empty; times are then given from the start of the recording.
  IqFileRequest request;
  double centreHz = 0;
  std::optional<std::int64_t> startUtc;
};

// One beacon heard: the band's reading, and what the list makes of it.
struct HeardBeacon {
  // A copy of the listener's signal, because beaconOf may change its polarity and idents when the
  // list settles them.
  BandSignal signal;
  double khz = 0;
  std::string ident;                 // empty: none read
  std::optional<Beacon> row;         // the list's, when it holds the ident near the kHz
  std::vector<IdentBeacons> marked;  // with a list: each ident with its rows near the kHz
  std::optional<bool> cycleAgrees, lsbAgrees, usbAgrees;
  BandTrust trust = BandTrust::kJunk;
};

// The reference points into the beacon given, so it must not outlive it.
const HeardSignal& heardOf(const HeardBeacon& beacon) { return beacon.signal.reading.heard; }

std::optional<bool> offsetAgrees(const std::optional<double>& measured,
                                 const std::optional<double>& listed) {
  // Nothing to compare is not a disagreement: the result stays empty when either side is missing,
  // and the reports then say nothing about it. A difference of exactly the tolerance still agrees.
  if (!measured || !listed) return std::nullopt;
  return std::abs(*measured - *listed) <= kPitchToleranceHz;
}

HeardBeacon beaconOf(const BandSignal& signal, double centreHz,
                     const std::optional<BeaconList>& list) {
  // The signal's offset is in Hz from the centre, and may be negative: a centre of 350000 Hz and
  // an offset of -495.1 Hz give 349.5049 kHz. The trust is filled in later by listenBandMode,
  // which needs the ident and row found here.
  HeardBeacon beacon{signal, (centreHz + signal.offsetHz) / 1000, {}, {}, {}, {}, {}, {}, {}};
  const HeardSignal& heard = signal.reading.heard;
  // The first ident read stands unless the list below knows a later one near this frequency.
  if (!heard.idents.empty()) beacon.ident = heard.idents.front();
  if (!list) return beacon;
  beacon.marked = matchIdents(*list, heard.idents, Tuning{beacon.khz, kListKhz});
  for (const IdentBeacons& ident : beacon.marked) {
    // The first ident with a row near the kHz wins, in the order matchIdents gives them, and the
    // first of its rows is taken. If none has a row, the ident chosen above stays and the row
    // stays empty.
    if (ident.beacons.empty()) continue;
    beacon.ident = ident.ident;
    beacon.row = *ident.beacons.front();
    break;
  }
  // A keying read as a negative's whose own look is an ident the list holds
  // here is that beacon sent positive: the list tells the polarity the
  // keying alone left open.
  if (!beacon.row && heard.polarity == Polarity::kNegative && !heard.heard.empty()) {
    // matchIdents takes a range of idents, so the single text as heard is wrapped in an array of
    // one.
    const std::string asHeard[] = {heard.heard};
    const std::vector<IdentBeacons> positive =
        matchIdents(*list, asHeard, Tuning{beacon.khz, kListKhz});
    if (!positive.empty() && !positive.front().beacons.empty()) {
      beacon.ident = positive.front().ident;
      beacon.row = *positive.front().beacons.front();
      // Polarity, idents and marks change together, so that the table, the JSON and the log all
      // tell of the positive beacon. The changes go to the beacon's own copy; the local name heard
      // still refers to the caller's signal, whose cycle is used below.
      beacon.signal.reading.heard.polarity = Polarity::kPositive;
      beacon.signal.reading.heard.idents = {beacon.ident};
      beacon.marked = positive;
    }
  }
  if (beacon.row) {
    // A cycle of 0 means none was measured, so it is not compared, and cycleAgrees stays empty. It
    // stays empty as well when compareCycle has no answer.
    if (heard.cycleSeconds > 0)
      if (const auto cycle = compareCycle(heard.cycleSeconds, *beacon.row))
        beacon.cycleAgrees = cycle->agrees;
    beacon.lsbAgrees = offsetAgrees(signal.reading.lsbHz, beacon.row->lsbHz);
    beacon.usbAgrees = offsetAgrees(signal.reading.usbHz, beacon.row->usbHz);
  }
  return beacon;
}

std::string_view emissionName(Emission emission) {
  return emission == Emission::kA1A ? "A1A" : "A2A";
}

// ---- JSON ------------------------------------------------------------------

nlohmann::ordered_json optionalNumber(const std::optional<double>& value, int places) {
  // A value that was not measured becomes null, so a reader can tell it from a measured 0.
  if (!value) return nullptr;
  return rounded(*value, places);
}

nlohmann::ordered_json beaconJsonOf(const HeardBeacon& beacon, const Recording& recording) {
  const HeardSignal& heard = heardOf(beacon);
  const band::ChannelReading& reading = beacon.signal.reading;
  nlohmann::ordered_json idents = heard.idents;
  // With marks, each ident is written with its rows from the list; otherwise the idents stay the
  // plain texts the listener read.
  if (!beacon.marked.empty() || beacon.row) {
    idents = nlohmann::ordered_json::array();
    for (const IdentBeacons& ident : beacon.marked) idents.push_back(markedIdentJson(ident));
  }
  // Times are rounded to whole seconds before they are added to the start: 124.6 s after 22:15:00
  // is given as 22:17:05. Without a known start both UTC fields are null, while start_s and end_s
  // are still given.
  const auto utc = [&](double seconds) -> nlohmann::ordered_json {
    if (!recording.startUtc) return nullptr;
    return isoUtc(*recording.startUtc + std::llround(seconds));
  };
  nlohmann::ordered_json json = {
      {"khz", rounded(beacon.khz, 2)},
      {"ident", beacon.ident},
      {"pitch_hz", rounded(heard.pitchHz, 1)},
      {"wpm", rounded(heard.wpm, 2)},
      {"tempo", heard.tempo},
      {"polarity", polarityName(heard.polarity)},
      {"repeats", heard.repeats},
      {"snr_db", rounded(heard.snrDb, 1)},
      {"keying", heard.keying},
      {"heard", heard.heard},
      {"idents", std::move(idents)},
      {"confidence", rounded(heard.confidence, 3)},
      {"start_s", rounded(heard.firstSeconds, 1)},
      {"end_s", rounded(heard.lastSeconds, 1)},
      {"utc_start", utc(heard.firstSeconds)},
      {"utc_end", utc(heard.lastSeconds)},
      {"offset_hz", optionalNumber(reading.offsetHz, 1)},
      {"emission", emissionName(reading.emission)},
      {"lsb_hz", optionalNumber(reading.lsbHz, 1)},
      {"usb_hz", optionalNumber(reading.usbHz, 1)},
      {"cycle_s", heard.cycleSeconds > 0 ? nlohmann::ordered_json(rounded(heard.cycleSeconds, 2))
                                         : nlohmann::ordered_json(nullptr)},
      {"cnr_db", rounded(beacon.signal.cnrDb, 1)},
  };
  if (beacon.row) {
    nlohmann::ordered_json row = beaconJson(*beacon.row);
    // The agreement keys appear only when both sides could be compared, so a missing key means not
    // compared, and false means a real difference.
    if (beacon.cycleAgrees) row["cycle_agrees"] = *beacon.cycleAgrees;
    if (beacon.lsbAgrees) row["lsb_agrees"] = *beacon.lsbAgrees;
    if (beacon.usbAgrees) row["usb_agrees"] = *beacon.usbAgrees;
    json["beacon"] = std::move(row);
  } else {
    json["beacon"] = nullptr;
  }
  return json;
}

// ---- Text ------------------------------------------------------------------

std::string disagreements(const HeardBeacon& beacon) {
  std::string text;
  // Only a comparison that was made and failed adds text; an empty one is passed over like an
  // agreement. Several are joined with semicolons into one line.
  const auto add = [&](const std::optional<bool>& agrees, const std::string& what) {
    if (agrees && !*agrees) text += (text.empty() ? "" : "; ") + what;
  };
  if (beacon.row) {
    add(beacon.cycleAgrees,
        printed("cycle %.1f s is not the list's %.1f s", heardOf(beacon).cycleSeconds,
                beacon.row->cycleSeconds.value_or(0)));
    // The texts are built before add looks at the result, so the values may be missing here and
    // value_or keeps that defined. The 0 is never shown for a sideband, since offsetAgrees gives a
    // result only when both values exist.
    add(beacon.lsbAgrees,
        printed("LSB %.0f Hz is not the list's %.0f Hz", beacon.signal.reading.lsbHz.value_or(0),
                beacon.row->lsbHz.value_or(0)));
    add(beacon.usbAgrees,
        printed("USB %.0f Hz is not the list's %.0f Hz", beacon.signal.reading.usbHz.value_or(0),
                beacon.row->usbHz.value_or(0)));
  }
  return text;
}

void writeTable(std::FILE* out, const std::string& name, double seconds, const Recording& recording,
                const std::vector<HeardBeacon>& beacons, bool listed) {
  // Junk has been dropped by the caller, so the total counts heard and unsure beacons together,
  // and the unsure ones are then named apart: "3 beacons, 1 unsure" means two were heard with
  // confidence.
  const auto unsure = std::ranges::count(beacons, BandTrust::kUnsure, &HeardBeacon::trust);
  std::fprintf(out, "%s: %.1f s at %.3f kHz, %zu beacon%s%s\n", printableText(name).c_str(),
               seconds, recording.centreHz / 1000, beacons.size(), beacons.size() == 1 ? "" : "s",
               unsure > 0 ? printed(", %td unsure", unsure).c_str() : "");
  if (beacons.empty()) return;
  // The widths here must match those of the row format below, or the headings drift from their
  // columns. The list column comes last and has no width, because its text varies in length.
  std::fprintf(out, "  %8s  %-6s %-8s %-8s %-4s %5s %5s %6s %5s %5s  %-17s%s\n", "kHz", "ident",
               "heard", "keying", "mode", "LSB", "USB", "cycle", "CNR", "conf",
               recording.startUtc ? "heard (UTC)" : "heard", listed ? "  list" : "");
  for (const HeardBeacon& beacon : beacons) {
    const HeardSignal& heard = heardOf(beacon);
    const band::ChannelReading& reading = beacon.signal.reading;
    const auto offset = [](const std::optional<double>& hz) {
      return hz ? printed("%.0f", *hz) : std::string("-");
    };
    const auto when = [&](double s) {
      return recording.startUtc ? utcClock(*recording.startUtc + std::llround(s)) : clockTime(s);
    };
    // The names are string views, which need not end in a null, so they are copied into strings
    // for the %s fields. These temporaries last until the call to printed has returned, which is
    // all that their c_str pointers need.
    std::string line =
        printed("  %8.2f  %-6s %-8s %-8s %-4s %5s %5s %6s %5.1f %5.2f  %-17s", beacon.khz,
                beacon.ident.empty() ? "?" : beacon.ident.c_str(),
                heard.heard.empty() ? "?" : heard.heard.c_str(),
                std::string(polarityName(heard.polarity)).c_str(),
                std::string(emissionName(reading.emission)).c_str(), offset(reading.lsbHz).c_str(),
                offset(reading.usbHz).c_str(),
                heard.cycleSeconds > 0 ? printed("%.1f", heard.cycleSeconds).c_str() : "-",
                beacon.signal.cnrDb, heard.confidence,
                (when(heard.firstSeconds) + "-" + when(heard.lastSeconds)).c_str());
    if (listed) line += beacon.row ? "  " + beaconMark(*beacon.row) : "  not listed";
    // The mark goes after the list column, or straight after the times without a list, so the
    // fixed columns keep their places.
    if (beacon.trust == BandTrust::kUnsure) line += "  (unsure)";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::fprintf(out, "%s\n", line.c_str());
    // Differences from the list get a line of their own under the row, indented past the kHz
    // column.
    if (const std::string flags = disagreements(beacon); !flags.empty())
      std::fprintf(out, "  %8s  %s\n", "", flags.c_str());
  }
}

// ---- Log -------------------------------------------------------------------

bool appendLog(const std::string& path, const Recording& recording,
               const std::vector<HeardBeacon>& beacons, std::string* why) {
  std::error_code error;
  // The header is written only into a log that is missing or empty, so later recordings and later
  // runs add their rows under the one already there.
  const bool fresh =
      !std::filesystem::exists(path, error) || std::filesystem::file_size(path, error) == 0;
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  // All rows are gathered first and written in one go. A new log gets its header even when no
  // beacon qualifies.
  std::string text = fresh ? logHeader() : "";
  for (const HeardBeacon& beacon : beacons) {
    // The log is stricter than the table: unsure beacons are shown there but never logged.
    if (beacon.trust != BandTrust::kHeard) continue;
    const HeardSignal& heard = heardOf(beacon);
    LogRow row;
    // Both UTC times are set together or not at all; without them logLine falls back on the
    // seconds into the recording.
    if (recording.startUtc) {
      row.firstUtc = *recording.startUtc + std::llround(heard.firstSeconds);
      row.lastUtc = *recording.startUtc + std::llround(heard.lastSeconds);
    }
    row.firstSeconds = heard.firstSeconds;
    row.lastSeconds = heard.lastSeconds;
    row.khz = beacon.khz;
    row.ident = std::string(bareIdent(beacon.ident));
    row.negative = heard.polarity == Polarity::kNegative;
    row.lsbHz = beacon.signal.reading.lsbHz;
    row.usbHz = beacon.signal.reading.usbHz;
    row.cycleSeconds = heard.cycleSeconds;
    // The SNR column takes the signal's cnrDb, the figure the table shows as CNR, and not the
    // snrDb of the keying that the JSON gives as snr_db.
    row.snrDb = beacon.signal.cnrDb;
    if (beacon.row) row.location = beacon.row->location;
    text += logLine(row);
  }
  const bool written = std::fputs(text.c_str(), file) >= 0;
  // The text may still be in the buffer after fputs, so a full disk can show only when the file is
  // closed. Closing is a statement of its own so that it happens even after a failed write.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

// ---- Reading ---------------------------------------------------------------

class Progress {
 public:
  Progress(std::FILE* err, int columns) : line_(err, columns) {}
  void show(const std::string& name, double position, std::optional<double> total,
            std::size_t beacons) {
    if (!line_.on()) return;
    // A recording known to be shorter than a minute gets no progress line; one of unknown length
    // does, without the total.
    if (total && *total < kProgressFromSeconds) return;
    const auto now = std::chrono::steady_clock::now();
    const double wall = std::chrono::duration<double>(now - begun_).count();
    // The first line is drawn at once, and later calls within half a second of the last drawing
    // return early, since a call comes for every block.
    if (line_.shown() && wall - shownAt_ < kProgressEverySeconds) return;
    shownAt_ = wall;
    std::string text = clockTime(position);
    if (total) {
      text += " of " + clockTime(*total);
      if (position > 0 && wall > 1)
        text += ", " + clockTime(wall * (*total - position) / position) + " left";
    }
    line_.show(text + printed(", %zu beacon%s  ", beacons, beacons == 1 ? "" : "s") +
               printableText(name));
  }
  void clear() { line_.clear(); }

 private:
  StatusLine line_;
  double shownAt_ = 0;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

// The request for `path`; nothing, with a line on `err`, when its format or
// rate cannot be known.
std::optional<IqFileRequest> requestFor(const ListenOptions& options, const std::string& path,
                                        const RecordingName& name, std::FILE* err) {
  // A format on the command line goes before one from the file name. The rate of 0 stays for files
  // without a raw format, which are passed on as they are.
  IqFileRequest request{path, options.rawFormat ? options.rawFormat : name.raw, 0};
  const bool standardInput = path == "-";
  // On standard input a rate alone marks the data as raw, but not how its samples are laid out, so
  // it is refused rather than opened as a file with a header.
  if (standardInput && !request.raw && options.rateHz) {
    std::fprintf(err, "varnolt: -: the sample format is not known: give it with --format\n");
    return std::nullopt;
  }
  if (!request.raw) return request;
  // Raw samples carry no rate, so it must come from the command line or else from the name.
  const std::optional<double> rate = options.rateHz ? options.rateHz : name.rateHz;
  if (!rate) {
    std::fprintf(err, "varnolt: %s: the sample rate is not known: give it with --rate\n",
                 printableText(path).c_str());
    return std::nullopt;
  }
  request.rateHz = *rate;
  return request;
}

}  // namespace

bool readsAsIq(const ListenOptions& options, const std::string& path) {
  if (options.iq) return true;
  // Standard input has no name to judge by, so a format or a rate given for it is what marks it as
  // I/Q.
  if (path == "-") return options.rawFormat.has_value() || options.rateHz.has_value();
  return readRecordingName(path).iq;
}

int listenBandMode(const ListenOptions& options, TextFiles& texts, const OpenIq& openIq,
                   std::FILE* out, std::FILE* err, unsigned threads) {
  std::optional<BeaconList> list;
  if (options.beacons) {
    list = loadBeaconList(texts, options.beacons->path, err);
    // A list that was asked for but cannot be loaded ends the run before any file is read, rather
    // than reporting every beacon as not listed.
    if (!list) return 2;
  }
  const MorseTable table = readMorseTable();
  Progress progress(err, options.statusColumns);
  int worst = 0;
  for (const std::string& path : options.files) {
    const std::string shown = printableText(path);
    const RecordingName name = readRecordingName(path);
    const std::optional<IqFileRequest> request = requestFor(options, path, name, err);
    if (!request) {
      worst = 2;
      continue;
    }
    std::string why;
    const std::unique_ptr<IqSource> source = openIq(*request, &why);
    if (!source) {
      std::fprintf(err, "varnolt: %s: %s\n", shown.c_str(), printableText(why).c_str());
      worst = 2;
      continue;
    }
    const IqRecordingFacts facts = source->facts();
    Recording recording{*request, 0, options.startUtc};
    if (options.centreKhz)
      recording.centreHz = *options.centreKhz * 1000;
    else if (facts.centreHz)
      recording.centreHz = *facts.centreHz;
    else if (name.centreHz)
      recording.centreHz = *name.centreHz;
    else {
      std::fprintf(err,
                   "varnolt: %s: the centre frequency is not known: give it with --centre-khz\n",
                   shown.c_str());
      worst = 2;
      continue;
    }
    // Looked up in the same order as the centre: command line, header, name. Unlike the centre it
    // may stay unknown.
    if (!recording.startUtc) recording.startUtc = facts.startUtc ? facts.startUtc : name.startUtc;
    const std::optional<double> total = source->totalSeconds();
    // When the length is known beforehand, a short file is refused before any samples are
    // processed; otherwise the check waits until after the reading.
    if (total && *total < kShortestSeconds) {
      std::fprintf(err, "varnolt: %s: too short (%.1f s; at least %.0f s is needed)\n",
                   shown.c_str(), *total, kShortestSeconds);
      worst = 2;
      continue;
    }
    // A new listener for each file, so that nothing heard in one recording carries over into the
    // next.
    band::BandListener listener(source->sampleRate(), table, threads);
    std::vector<std::complex<float>> block(kBlockSamples);
    // A read of 0 ends the loop both at the end of the file and on a failure; failure() tells them
    // apart after the report. Only the count samples just read are fed, since the rest of the
    // block may hold older ones.
    for (std::size_t count; (count = source->read(block)) > 0;) {
      listener.feed(std::span<const std::complex<float>>(block.data(), count));
      progress.show(path, listener.secondsFed(), total, listener.beaconsSoFar());
    }
    progress.clear();
    const double seconds = listener.secondsFed();
    // Only for a length that was not known: a file that passed the check above but broke off early
    // still gets its report and the line about the damage.
    if (!total && seconds < kShortestSeconds) {
      std::fprintf(err, "varnolt: %s: too short (%.1f s; at least %.0f s is needed)\n",
                   shown.c_str(), seconds, kShortestSeconds);
      worst = 2;
      continue;
    }
    std::vector<HeardBeacon> beacons;
    for (const BandSignal& signal : listener.finish()) {
      HeardBeacon beacon = beaconOf(signal, recording.centreHz, list);
      if (beacon.ident.empty()) continue;
      // Being on the list counts towards the trust, so this must come after beaconOf has looked
      // for a row.
      beacon.trust = bandTrustOf(heardOf(beacon), beacon.ident, beacon.row.has_value());
      if (beacon.trust != BandTrust::kJunk) beacons.push_back(std::move(beacon));
    }
    // Stable, so that signals at the same frequency keep the order the listener gave them.
    std::stable_sort(beacons.begin(), beacons.end(),
                     [](const HeardBeacon& a, const HeardBeacon& b) { return a.khz < b.khz; });
    if (options.json) {
      nlohmann::ordered_json signals = nlohmann::ordered_json::array();
      for (const HeardBeacon& beacon : beacons) signals.push_back(beaconJsonOf(beacon, recording));
      const nlohmann::ordered_json report = {
          {"file", path},
          {"seconds", rounded(seconds, 3)},
          {"centre_khz", rounded(recording.centreHz / 1000, 3)},
          {"sample_rate", source->sampleRate()},
          {"utc_start", recording.startUtc ? nlohmann::ordered_json(isoUtc(*recording.startUtc))
                                           : nlohmann::ordered_json(nullptr)},
          {"signals", std::move(signals)},
      };
      std::fprintf(out, "%s\n", jsonText(report).c_str());
    } else {
      writeTable(out, path, seconds, recording, beacons, list.has_value());
    }
    // Flushed before the notes below, so that the report comes ahead of them when both streams go
    // to the same terminal.
    std::fflush(out);
    int status = beacons.empty() ? 1 : 0;
    if (const std::string cut = source->cut(); !cut.empty())
      std::fprintf(err, "varnolt: %s: %s (%.1f s)\n", shown.c_str(), printableText(cut).c_str(),
                   seconds);
    // What was heard before the damage has already been reported, but the file still counts as
    // failed. A cut, by contrast, is only mentioned and leaves the status alone.
    if (const std::string failure = source->failure(); !failure.empty()) {
      std::fprintf(err, "varnolt: %s: damaged after %.1f s (%s)\n", shown.c_str(), seconds,
                   printableText(failure).c_str());
      status = 2;
    }
    if (options.logPath && !appendLog(*options.logPath, recording, beacons, &why)) {
      std::fprintf(err, "varnolt: %s: cannot write the log (%s)\n",
                   printableText(*options.logPath).c_str(), why.c_str());
      status = 2;
    }
    worst = std::max(worst, status);
  }
  // Cleared so that an old error is not given as the reason. ferror also catches a write that
  // failed earlier, when this flush itself succeeds and errno stays 0; the message then says just
  // "write error".
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "varnolt: cannot write to standard output (%s)\n",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 2;
  }
  return worst;
}

}  // namespace varnolt
