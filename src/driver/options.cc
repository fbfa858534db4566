/*
 * Turns the argument list into a filled Options or an exit status, in passes that share that one
 * struct. parseOptions reads the words from left to right and checks each value by itself.
 * checkListenOptions and checkTrainerOptions then judge combinations, which has to wait until all
 * arguments are read because their order is free. A result of -1 means carry on, while 0 or 2 ends
 * the program. A refusal prints one line to stderr, and the first one found ends the reading. For
 * --listen, the shared JSON and beacon settings are copied into the listen options once the checks
 * have passed.
 */
#include "driver/options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "beacons/value_bounds.h"
#include "console/printable_text.h"
#include "driver/utc_time.h"

namespace varnolt {
namespace {

// Printed with fputs through data(), which relies on the terminating NUL, so this must stay a view
// of a whole string literal. The tolerance of 1 is plain text here while beaconLookup takes
// kDefaultKhzTolerance, so the two have to be changed together.
constexpr std::string_view kUsage =
    "Usage: varnolt [--mute | --wav FILE] [--screen-dump FILE]\n"
    "       varnolt --solve HEARD [--json]\n"
    "       varnolt --convert IDENT\n"
    "       varnolt --render +IDENT|-IDENT --wav FILE [--repeats N] [--speed T] [--octave K]\n"
    "       varnolt --listen [--json] [--start TIME] FILE... | --listen [--json] [--source NAME]\n"
    "       varnolt --listen [--iq] [--format F] [--rate HZ] [--centre-khz F] [--start TIME]\n"
    "               [--log FILE.csv] [--json] IQFILE... | -\n"
    "       (--listen: [--screen] [--picture DIR])\n"
    "       (--solve and --listen: [--beacons FILE [--khz F [--khz-tolerance T]]])\n"
    "       varnolt --help | --version\n"
    "Shows and sounds the negative keying of NDB idents.\n"
    "  --mute             no sound (timing is kept)\n"
    "  --wav FILE         record the sound into FILE (48 kHz mono WAV) instead of\n"
    "                     playing it\n"
    "  --screen-dump FILE write the final screen model to FILE (for testing)\n"
    "  --solve HEARD      list every positive ident whose negative sounds like HEARD,\n"
    "                     one a line, and exit (1 when none, 2 for a bad HEARD)\n"
    "  --beacons FILE     with --solve or --listen: mark each ident with the beacons\n"
    "                     that the beacon list FILE (CSV, see below) holds for it;\n"
    "                     --listen also says whether its cycle time and pitch agree\n"
    "                     with the list's Sec and LSB/USB\n"
    "  --khz F            with --beacons: the receiver was on F kHz; the idents the\n"
    "                     list holds near F come first, nearest first, the others\n"
    "                     after them, unmarked\n"
    "  --khz-tolerance T  how near is near, in kHz (1)\n"
    "  --json             with --solve: one JSON object instead of lines; with\n"
    "                     --listen: one JSON object a line instead of text\n"
    "  --convert IDENT    print the keying display of IDENT and exit (1 for a\n"
    "                     character not in the table); coloured on a terminal unless\n"
    "                     NO_COLOR is set\n"
    "  --render +IDENT|-IDENT\n"
    "                     write the positive (+) or negative (-) keying of IDENT into\n"
    "                     the --wav FILE as the first play sounds it, unpaced, and exit\n"
    "  --repeats N        with --render: how many repeats (1 or more; 3)\n"
    "  --speed T          with --render: tempo 32-255 (150)\n"
    "  --octave K         with --render: octave 0-6 (4)\n"
    "  --listen FILE...   read the beacons keyed in recordings (WAV, FLAC, Ogg, ...):\n"
    "                     pitch, speed, polarity, keying, what was heard and the\n"
    "                     positive idents; exit 0 when an ident was read, 1 when\n"
    "                     nothing keyed was heard, 2 for a file that cannot be read\n"
    "  --listen           without a file: listen live to the sound server's default\n"
    "                     source, printing each ident as it is read; Ctrl-C ends\n"
    "                     with the summary\n"
    "  --start TIME       with --listen: the recordings began at TIME (UTC, e.g.\n"
    "                     2026-12-31T03:15Z), for the UTC times of what was heard;\n"
    "                     without it, a time in a file's name such as\n"
    "                     _20261231_031500Z_ is taken\n"
    "  --source NAME      with --listen: record from the source NAME instead\n"
    "                     (\"pactl list short sources\" lists them; a monitor such as\n"
    "                     RECEIVER.monitor hears what that output plays)\n"
    "  --screen           with --listen: a full-screen view of what is heard (a\n"
    "                     waterfall, a panel per signal with its keying); a recording\n"
    "                     is played at its own pace. Keys: q quits, p pauses,\n"
    "                     Up/Down choose a signal, Enter sounds its positive, s saves\n"
    "                     its picture\n"
    "  --picture DIR      with --listen: a PNG picture of each signal heard into DIR:\n"
    "                     its tone's spectrogram with the keying as read beneath\n"
    "  --iq               with --listen: the recordings are I/Q of a stretch of the\n"
    "                     band (two-channel WAV, I first; names with _IQ, _RF or\n"
    "                     gqrx's, and raw .cu8, .cs16, .cf32 files, are so without\n"
    "                     it): every beacon carrier is found and read, with its kHz\n"
    "  -                  with --listen: read standard input (WAV, or raw with --rate)\n"
    "  --format F         a raw I/Q recording's samples: cu8, cs16 or cf32\n"
    "  --rate HZ          a raw I/Q recording's sample rate\n"
    "  --centre-khz F     the frequency the receiver was tuned to, when the file's\n"
    "                     name or header does not say\n"
    "  --start TIME       when the recording began, UTC (2026-12-31T22:15:00Z)\n"
    "  --log FILE.csv     add a row for each beacon heard to the log FILE.csv\n"
    "                     (written with a header row when new)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "A beacon list is CSV (comma, semicolon or tab between fields) with a header row\n"
    "naming its columns: KHz (or Freq, Frequency) and ID (or Ident, Call) are needed;\n"
    "Sec, LSB, USB, ITU, GSQ, Location (or QTH, Name) and PWR are used when there.\n"
    "Lines starting with # are comments. For example:\n"
    "  KHz,ID,Location,ITU,GSQ\n"
    "  440,DRE,Dresden,DEU,JO61\n"
    "  338,SRT,\"Saint-Rémy, Provence\",F,JN23\n";

// A whole number written in plain digits, or nothing.
std::optional<int> wholeNumber(std::string_view text) {
  // Nine digits at most keep the sum within a 32-bit int: 999999999 fits, whereas ten digits might
  // overflow. Signs and blanks fail the digit test below, and leading zeros are harmless ("007"
  // gives 7).
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A number not below 0 written with digits and at most one decimal point, or nothing.
std::optional<double> decimalNumber(std::string_view text) {
  // from_chars alone would also take a minus sign, an exponent, "inf" and "nan"; letting only
  // digits and points through rules these out.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
    return std::nullopt;
  double value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1.2.3" stops at its second point and is refused, as is a lone
  // ".", which holds no number.
  if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Returns an exit status when the program should stop before it starts.
int parseOptions(int argc, char** argv, Options& options) {
  // The views point into argv, which outlives the loop. Only words that start with "--" are
  // recorded, so the same file may be named twice. A value is stepped over by the branch that
  // takes it and never gets here, which is what lets --render accept an ident with a leading "-".
  std::set<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A second one would silently replace the first.
    if (arg.starts_with("--") && !given.insert(arg).second) {
      std::fprintf(stderr, "varnolt: %s is given twice (see --help)\n", printableText(arg).c_str());
      return 2;
    }
    // Acts as soon as it is reached: a mistake before it still ends with 2, and whatever follows
    // it is not read.
    if (arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("varnolt " VARNOLT_VERSION);
      return 0;
    }
    if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--wav" || arg == "--screen-dump") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "varnolt: %s needs a file name (see --help)\n", argv[i]);
        return 2;
      }
      (arg == "--wav" ? options.wavPath.emplace() : options.screenDumpPath) = argv[++i];
    } else if (arg == "--solve" || arg == "--convert" || arg == "--render") {
      // The next word is taken as the value whatever it looks like; only its absence is an error
      // here.
      if (i + 1 >= argc) {
        std::fprintf(stderr, "varnolt: %s needs %s (see --help)\n", argv[i],
                     arg == "--solve" ? "the heard ident" : "an ident");
        return 2;
      }
      // A repeated option was already refused above, so this catches two different ones, such as
      // --solve together with --convert. The mode has room for one job only.
      if (options.mode) {
        std::fputs("varnolt: give one of --solve, --convert and --render (see --help)\n", stderr);
        return 2;
      }
      options.mode = CommandLineMode{std::string(arg), argv[++i]};
    } else if (arg == "--beacons") {
      if (i + 1 >= argc) {
        std::fputs("varnolt: --beacons needs a file name (see --help)\n", stderr);
        return 2;
      }
      options.beaconsPath = argv[++i];
    } else if (arg == "--khz" || arg == "--khz-tolerance") {
      // A missing value and a malformed one both give nothing and share one message. The index
      // moves on only after the check, so that argv[i] still names the option in that message.
      const std::optional<double> value = i + 1 < argc ? decimalNumber(argv[i + 1]) : std::nullopt;
      // Only --khz is held to the beacon range. The tolerance may be any number decimalNumber
      // accepts, including 0.
      if (!value || (arg == "--khz" && !isBeaconKhz(*value))) {
        // The bound a beacon list's rows are held to as well.
        char bound[48] = "";
        // For the tolerance the text stays empty, and the message then mentions no range.
        if (arg == "--khz")
          std::snprintf(bound, sizeof bound, " above 0 and up to %g", kHighestKhz);
        std::fprintf(stderr, "varnolt: %s needs a number of kHz%s, e.g. 440 or 0.5 (see --help)\n",
                     argv[i], bound);
        return 2;
      }
      ++i;
      (arg == "--khz" ? options.khz : options.khzTolerance) = value;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--repeats" || arg == "--speed" || arg == "--octave") {
      // Only the form of the number is checked at this point; the value is stored as it was given.
      const std::optional<int> value = i + 1 < argc ? wholeNumber(argv[i + 1]) : std::nullopt;
      if (!value) {
        std::fprintf(stderr, "varnolt: %s needs a whole number (see --help)\n", argv[i]);
        return 2;
      }
      ++i;
      // The render fields do not tell whether a value was given or is a default, so this flag
      // records it. checkListenOptions and checkTrainerOptions use it to refuse these settings
      // where nothing is rendered.
      options.renderSettings = true;
      if (arg == "--repeats") options.render.repeats = *value;
      if (arg == "--speed") options.render.speed = *value;
      if (arg == "--octave") options.render.octave = *value;
    } else if (arg == "--listen") {
      options.listening = true;
    } else if (arg == "--screen") {
      options.listen.screen = true;
    } else if (arg == "--picture") {
      // An empty folder name is refused because an empty pictureDirectory means that no pictures
      // are wanted; the option would otherwise be dropped without a word.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fputs("varnolt: --picture needs a folder (see --help)\n", stderr);
        return 2;
      }
      options.listen.pictureDirectory = argv[++i];
    } else if (arg == "--source") {
      // An empty name would mean the default source, just as if the option had not been given, so
      // it is refused.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fputs("varnolt: --source needs the name of a source (see --help)\n", stderr);
        return 2;
      }
      options.listen.source = argv[++i];
    } else if (arg == "--iq") {
      options.listen.iq = true;
    } else if (arg == "--rate" || arg == "--centre-khz") {
      const std::optional<double> value = i + 1 < argc ? decimalNumber(argv[i + 1]) : std::nullopt;
      // decimalNumber lets 0 through, but neither a sample rate nor a tuned frequency can be 0.
      if (!value || *value <= 0) {
        std::fprintf(stderr, "varnolt: %s needs a number of %s (see --help)\n", argv[i],
                     arg == "--rate" ? "samples a second, e.g. 96000" : "kHz, e.g. 350");
        return 2;
      }
      ++i;
      (arg == "--rate" ? options.listen.rateHz : options.listen.centreKhz) = value;
    } else if (arg == "--start") {
      // The text is read at once into seconds since 1970, so an impossible date such as 30
      // February is refused here and not when listening begins.
      const std::optional<std::int64_t> start =
          i + 1 < argc ? readUtcTime(argv[i + 1]) : std::nullopt;
      if (!start) {
        std::fputs("varnolt: --start needs a UTC time, e.g. 2026-12-31T22:15:00Z (see --help)\n",
                   stderr);
        return 2;
      }
      ++i;
      options.listen.startUtc = start;
    } else if (arg == "--log") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fputs("varnolt: --log needs a file name (see --help)\n", stderr);
        return 2;
      }
      options.listen.logPath = argv[++i];
    } else if (arg == "--format") {
      // A missing value becomes an empty text, which matches none of the formats and so ends in
      // the same message as a wrong one.
      const std::string_view format = i + 1 < argc ? argv[i + 1] : "";
      if (format == "cu8")
        options.listen.rawFormat = RawIqFormat::kCu8;
      else if (format == "cs16")
        options.listen.rawFormat = RawIqFormat::kCs16;
      else if (format == "cf32")
        options.listen.rawFormat = RawIqFormat::kCf32;
      else {
        std::fputs("varnolt: --format needs cu8, cs16 or cf32 (see --help)\n", stderr);
        return 2;
      }
      ++i;
    } else if (arg == "-" || !arg.starts_with("-")) {
      // A lone "-" is kept in the list like a file name and stands for standard input. Whether
      // files are allowed at all is decided later by checkListenOptions, since --listen may still
      // follow.
      options.listen.files.emplace_back(arg);
    } else {
      // Words with a single dash, such as "-x", end up here too, as there are no short options.
      std::fprintf(stderr, "varnolt: unknown option '%s' (see --help)\n",
                   printableText(arg).c_str());
      return 2;
    }
  }
  // Success cannot be 0, because that is the status with which --help and --version end the
  // program.
  return -1;
}

// Refuses what does not go with --listen; an exit status, or -1.
int checkListenOptions(const Options& options) {
  // Without --listen, anything that only a listener could use is refused. --json and the beacon
  // options are left out here because --solve takes them as well; checkTrainerOptions looks at the
  // first, and at --beacons.
  if (!options.listening) {
    if (!options.listen.files.empty()) {
      std::fprintf(stderr, "varnolt: unexpected argument '%s' (see --help)\n",
                   printableText(options.listen.files.front()).c_str());
      return 2;
    }
    if (!options.listen.source.empty() || options.listen.screen ||
        !options.listen.pictureDirectory.empty()) {
      std::fputs("varnolt: --source, --screen and --picture go with --listen (see --help)\n",
                 stderr);
      return 2;
    }
    // Tests whether the options were given, not what they hold, so a new band option has to be
    // added to bandOptions() to be caught here and in the live check below.
    if (options.listen.bandOptions()) {
      std::fputs(
          "varnolt: --iq, --format, --rate, --centre-khz and --log go with "
          "--listen (see --help)\n",
          stderr);
      return 2;
    }
    if (options.listen.startUtc) {
      std::fputs("varnolt: --start goes with --listen (see --help)\n", stderr);
      return 2;
    }
    return -1;
  }
  // The trainer's jobs, sound settings and screen dump have no meaning for a listener. --json and
  // --beacons are missing from this test on purpose, as both modes share them.
  if (options.mode || options.renderSettings || options.mute || options.wavPath ||
      !options.screenDumpPath.empty()) {
    std::fputs(
        "varnolt: --listen goes with --json, --source, --start, --beacons, --screen and --picture "
        "only "
        "(see --help)\n",
        stderr);
    return 2;
  }
  // No file at all passes, since the full-screen view can also follow the live input.
  if (options.listen.screen && options.listen.files.size() > 1) {
    std::fputs("varnolt: --screen plays one recording at a time (see --help)\n", stderr);
    return 2;
  }
  if (options.listen.screen && options.json) {
    std::fputs("varnolt: --screen shows what is heard; it does not go with --json (see --help)\n",
               stderr);
    return 2;
  }
  // An empty file list means listening live, whereas these options describe or log recordings. A
  // "-" counts as a file, so raw samples on standard input get past this check.
  if (options.listen.files.empty() && options.listen.bandOptions()) {
    std::fputs(
        "varnolt: --iq, --format, --rate, --centre-khz and --log read "
        "recordings, not the live input (see --help)\n",
        stderr);
    return 2;
  }
  if (!options.listen.files.empty() && !options.listen.source.empty()) {
    std::fputs("varnolt: --source is for listening live, without a file (see --help)\n", stderr);
    return 2;
  }
  return -1;
}

// Refuses what does not go with the trainer's own modes; an exit status, or -1.
int checkTrainerOptions(const Options& options) {
  // --render needs --wav for its output, while the other two jobs only print; the checks below
  // turn on that difference.
  const bool rendering = options.mode && options.mode->option == "--render";
  if (options.mute && options.wavPath) {
    std::fputs("varnolt: --mute and --wav cannot go together (see --help)\n", stderr);
    return 2;
  }
  if (options.mode &&
      (!options.screenDumpPath.empty() || options.mute || (!rendering && options.wavPath))) {
    // One option is named even if several clash, in the order tested. The last choice is reached
    // only when the first two do not hold, so it must be --wav beside --solve or --convert.
    std::fprintf(stderr, "varnolt: %s does not go with %s (see --help)\n",
                 options.mode->option.c_str(),
                 !options.screenDumpPath.empty() ? "--screen-dump"
                 : options.mute                  ? "--mute"
                                                 : "--wav");
    return 2;
  }
  if (options.renderSettings && !rendering) {
    std::fputs("varnolt: --repeats, --speed and --octave go with --render (see --help)\n", stderr);
    return 2;
  }
  const bool solving = options.mode && options.mode->option == "--solve";
  // --listen never gets this far, so --solve is the only job left that uses these. --khz needs no
  // test of its own, because readOptions has already refused it without --beacons.
  if ((options.beaconsPath || options.json) && !solving) {
    std::fputs("varnolt: --beacons and --json go with --solve or --listen (see --help)\n", stderr);
    return 2;
  }
  if (rendering && !options.wavPath) {
    std::fputs("varnolt: --render needs --wav FILE (see --help)\n", stderr);
    return 2;
  }
  return -1;
}

}  // namespace

// The order matters: checkListenOptions comes first because it also turns away listener options
// given without --listen, and the trainer's checks run only when not listening.
int readOptions(int argc, char** argv, Options& options) {
  // The help or version text may still sit in the stdout buffer, so a status from parsing goes
  // through finishOutput. The later checks write to stderr alone and return directly.
  if (int status = parseOptions(argc, argv, options); status >= 0) return finishOutput(status);
  if (int status = checkListenOptions(options); status >= 0) return status;
  // The three options form a chain: a tolerance needs a frequency, and a frequency needs a list.
  // "--beacons FILE --khz-tolerance 2" is refused, since there is no frequency to be near to.
  if ((options.khz && !options.beaconsPath) || (options.khzTolerance && !options.khz)) {
    std::fputs("varnolt: --khz goes with --beacons, --khz-tolerance with --khz (see --help)\n",
               stderr);
    return 2;
  }
  if (!options.listening) return checkTrainerOptions(options);
  // --json and the beacon options may stand before or after --listen, so they are gathered in the
  // common fields and handed over here, when everything is known.
  options.listen.json = options.json;
  options.listen.beacons = beaconLookup(options);
  return -1;
}

// Without --khz the lookup has no tuning at all, which is different from a tuning with the default
// tolerance. "--khz 440" alone gives 440 with kDefaultKhzTolerance.
std::optional<BeaconLookup> beaconLookup(const Options& options) {
  if (!options.beaconsPath) return std::nullopt;
  BeaconLookup lookup{*options.beaconsPath, std::nullopt};
  if (options.khz)
    lookup.tuning = Tuning{*options.khz, options.khzTolerance.value_or(kDefaultKhzTolerance)};
  return lookup;
}

// What went to standard output must have got there: a full disk or a broken
// pipe turns `status` into 2, with the reason.
int finishOutput(int status) {
  // Cleared so that the message cannot blame an error left over from some earlier call.
  errno = 0;
  // The flush finds a failure in what is still buffered; ferror finds one from an earlier write
  // that the flush would no longer report. In that second case errno may be 0, hence the plain
  // "write error" below.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
  std::fprintf(stderr, "varnolt: cannot write to standard output (%s)\n",
               errno != 0 ? std::strerror(errno) : "write error");
  return 2;
}

}  // namespace varnolt
