/*
 * Runs the listening screen as one loop on one thread of control: take the waiting keys, read a
 * block of sound, feed the same samples to listener, waterfall and recent audio, then redraw. Keys
 * and sound both change one screen state, which draw() turns into lines for the terminal. The loop
 * goes on until a key or a failure sets the ending, or a ProgramExit is thrown. The listener is
 * then closed once, its report handed out, the terminal given back, and only after that the
 * summary written.
 */
#include "listen_mode/screen_session.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "driver/beacon_marks.h"
#include "listen/listener.h"
#include "listen_mode/listed_beacon.h"
#include "listen_mode/listen_screen.h"
#include "listen_mode/pictures.h"
#include "listen_mode/recent_audio.h"
#include "listen_mode/waterfall.h"
#include "morse/keying_display.h"
#include "morse/morse_table.h"
#include "morse/play_requests.h"

namespace varnolt {
namespace {

using listen::HeardSignal;
using listen::Listener;
using listen::ListenReport;

// Keys are polled once a block, so this also sets how soon a key is answered. At 8000 Hz a block
// is 400 samples.
constexpr double kBlockSeconds = 0.05;
constexpr double kDrawInterval = 0.1;  // at most 10 draws a second
constexpr double kWaterfallRowSeconds = 0.25;
constexpr double kSecondsPerDay = 86400;

// kNone keeps the loop going; kFailed makes the status 2, while kQuit leaves it to run() to judge
// by what was read.
enum class Ending { kNone, kQuit, kFailed };

// One run over one source. The devices, the inputs and the source are borrowed and must outlive
// the session.
class ScreenSession {
 public:
  // Members are initialised in the order they are declared, so name_ and table_ must stay above
  // the pictures and the listener that use them. The parameter `name` is moved from at once; use
  // name_ after that.
  ScreenSession(const ListenOptions& options, AudioInputs& open, ScreenDevices& devices,
                AudioSource& source, std::string name, bool live, BeaconsAtHand beacons)
      : open_(open),
        devices_(devices),
        source_(source),
        name_(std::move(name)),
        live_(live),
        beacons_(beacons),
        table_(builtInMorseTable()),
        listener_(source.sampleRate(), table_, {.recentKeying = true}),
        waterfall_(source.sampleRate(), Screen::kCols, kWaterfallRows, kWaterfallRowSeconds),
        recent_(source.sampleRate(), kRecentAudioSeconds),
        pictures_(options.pictureDirectory, beacons, name_),
        saved_(options.pictureDirectory.empty() ? "." : options.pictureDirectory, beacons, name_),
        block_(static_cast<std::size_t>(source.sampleRate() * kBlockSeconds)) {
    state_.source = name_;
    state_.live = live;
  }

  // The exit status; *report the listener's summary of it all.
  int run(ListenReport* report) {
    int status = 0;
    // An exit request can come out of any call in the loop. Caught here, it still lets the report
    // be finished and the summary printed.
    try {
      startedAt_ = devices_.clock.timeOfDay();
      draw(true);
      while (ending_ == Ending::kNone) step();
      status = ending_ == Ending::kFailed ? 2 : 0;
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    // After a quit or an exit request before the end, the listener is still open. The flag keeps
    // finish() from being called a second time.
    if (!finished_) finishReading();
    *report = report_;
    if (ending_ == Ending::kQuit && !live_)
      status = std::any_of(report_.signals.begin(), report_.signals.end(),
                           [](const HeardSignal& s) { return !s.idents.empty(); })
                   ? 0
                   : 1;
    // A damaged recording can be quit with idents read, which alone would give 0; the failure
    // lifts that to 2. A higher exit status stands.
    if (!failure_.empty()) status = std::max(status, 2);
    return status;
  }

  const std::string& failure() const { return failure_; }

 private:
  void step() {
    takeKeys();
    if (ending_ != Ending::kNone) return;
    // A paused recording, or one read to its end, waits for keys.
    if (!live_ && (state_.paused || state_.ended)) {
      draw(false);
      handle(devices_.terminal.waitKey());
      return;
    }
    // Nothing read means the source is over, by its end or by a failure; sourceEnded() tells them
    // apart.
    const std::size_t count = source_.read(block_);
    if (count == 0) {
      sourceEnded();
      return;
    }
    // The last block may be short, and what lies past `count` is left over from the block before.
    const std::span<const float> samples(block_.data(), count);
    listener_.feed(samples);
    waterfall_.feed(samples);
    recent_.keep(samples);
    // Counts sound, not clock time: pace() measures the clock against it.
    heard_ += static_cast<double>(count) / source_.sampleRate();
    for (HeardSignal& signal : listener_.takeNew()) reading(std::move(signal));
    if (ending_ != Ending::kNone) return;
    if (!live_) pace();
    draw(false);
  }

  void reading(HeardSignal signal) {
    // Live, a picture of each as it is read; a recording's come from its summary.
    if (live_ && pictures_.on() && !pictures_.fromRecent(signal, recent_, &failure_)) {
      ending_ = Ending::kFailed;
      return;
    }
    // Made before the signal is moved into its panel; afterwards there would be nothing left to
    // look up.
    std::string row = listedRow(beacons_, signal);
    takeReading(state_.panels, state_.chosen, {std::move(signal), std::move(row)});
  }

  // A live source has no proper end, so this is a failure there. A recording leaves ending_ alone,
  // and the screen stays up for keys.
  void sourceEnded() {
    if (live_) {
      failure_ = "varnolt: Sound is off: " + source_.failure();
      ending_ = Ending::kFailed;
      return;
    }
    // Fills report_, which the pictures below are taken from.
    finishReading();
    state_.ended = true;
    // What was heard before the damage stands; the recording counts as unreadable.
    if (const std::string damage = source_.failure(); !damage.empty()) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", heard_);
      state_.notice = "damaged after " + std::string(seconds) + " s (" + damage + ")";
      // Does not end the session: run() finds it after the quit and raises the status.
      failure_ = "varnolt: " + name_ + ": " + state_.notice;
    }
    if (pictures_.on() && !pictures_.fromRecording(report_.signals, open_, name_, &failure_)) {
      ending_ = Ending::kFailed;
      return;
    }
    // Forced, as the draw interval could otherwise swallow the last screen before the wait for a
    // key.
    draw(true);
  }

  void finishReading() {
    finished_ = true;
    report_ = listener_.finish();
    // The summary's readings are the whole recording's: they stand in the panels.
    for (const HeardSignal& signal : report_.signals)
      takeReading(state_.panels, state_.chosen, {signal, listedRow(beacons_, signal)});
  }

  // Seconds since the screen started, on the clock.
  double elapsed() {
    // The time of day starts again at midnight: begun at 86390 and now at 5, the difference of
    // -86385 becomes 15 s. The margin of a second keeps a small step back of the clock from
    // counting as a day.
    double seconds = devices_.clock.timeOfDay() - startedAt_;
    if (seconds < -1) seconds += kSecondsPerDay;  // past midnight
    return seconds;
  }

  // A recording is heard as fast as it plays, less the time it stood paused.
  void pace() {
    // With 10 s heard, 12.5 s gone and 3 s of them paused, playing has taken 9.5 s, so it waits
    // 0.5 s. When behind, it does not wait and so catches up.
    const double ahead = heard_ - (elapsed() - pausedFor_);
    if (ahead > 0) devices_.clock.waitSeconds(ahead);
  }

  void takeKeys() {
    // Empties the queue, but keys typed after a quit are left unread.
    while (ending_ == Ending::kNone) {
      const std::optional<int> key = devices_.terminal.pollKey();
      if (!key) return;
      handle(*key);
    }
  }

  void handle(int key) {
    dirty_ = true;
    switch (key) {
      case 'q':
      case 'Q':
        ending_ = Ending::kQuit;
        return;
      case 'p':
      case 'P':
        // Paused at 4 s and resumed at 7 s, 3 s are added to pausedFor_; without them pace() would
        // rush to make up the pause.
        state_.paused = !state_.paused;
        if (state_.paused)
          pausedAt_ = elapsed();
        else
          pausedFor_ += elapsed() - pausedAt_;
        draw(true);
        return;
      case kKeyUp:
        state_.chosen = std::max(0, state_.chosen - 1);
        return;
      case kKeyDown:
        // With no panels the size less one is -1, which the next line brings back to 0. The cast
        // comes first because an unsigned size would wrap round.
        state_.chosen = std::min(static_cast<int>(state_.panels.size()) - 1, state_.chosen + 1);
        state_.chosen = std::max(state_.chosen, 0);
        return;
      case kKeyEnter:
      case '\n':
        playChosen();
        return;
      case 's':
      case 'S':
        saveChosen();
        return;
      default:
        devices_.terminal.bell();
        return;
    }
  }

  // Points into the panels, so it is for use at once, before another reading changes them.
  const SignalPanel* chosen() const {
    if (state_.panels.empty()) return nullptr;
    return &state_.panels[static_cast<std::size_t>(
        std::clamp(state_.chosen, 0, static_cast<int>(state_.panels.size()) - 1))];
  }

  // The positive of the chosen signal's first ident, as the trainer sounds it.
  void playChosen() {
    const SignalPanel* panel = chosen();
    if (panel == nullptr || panel->signal.idents.empty()) {
      state_.notice = "No ident read yet to play";
      return;
    }
    const KeyingDisplay display = keyingDisplay(table_, panel->signal.idents.front());
    if (!display.playability || !display.playability->positive) {
      state_.notice = "This ident cannot be played";
      return;
    }
    TonePlayer* player = devices_.tonePlayer ? devices_.tonePlayer([this](std::string_view line) {
      state_.notice = std::string(line);
    })
                                             : nullptr;
    if (player == nullptr) {
      state_.notice = "Sound is off";
      return;
    }
    // One request, so that it is queued and the screen goes on at once.
    std::string music;
    for (std::string_view request : kFirstPlayRequests) music += request;
    // Follows the first requests, so that it replaces the tempo they set. A tempo of 20 is sent as
    // T32, the lowest allowed here.
    const int tempo = std::clamp(panel->signal.tempo, 32, 255);
    music += "T" + std::to_string(tempo);
    for (std::string_view request :
         repetitionRequests(display.positiveLine + " ", display.daid, false))
      music += request;
    // Set before playing, so that a notice from the player during the call is not overwritten.
    state_.notice = "Playing " + panel->signal.idents.front();
    player->playMusic(music);
  }

  void saveChosen() {
    const SignalPanel* panel = chosen();
    if (panel == nullptr) {
      state_.notice = "Nothing heard yet to save";
      return;
    }
    // Kept apart from failure_: a picture that cannot be saved on request is only told on the
    // screen, and the exit status is unaffected.
    std::string why;
    // Into --picture's folder, numbered beside the pictures it takes.
    PictureTaker& saver = pictures_.on() ? pictures_ : saved_;
    if (saver.fromRecent(panel->signal, recent_, &why))
      state_.notice = "Saved " + saver.lastWritten();
    else
      state_.notice = why.starts_with("varnolt: ") ? why.substr(9) : why;
  }

  // `now` passes over both the interval and the pause.
  void draw(bool now) {
    const double at = elapsed();
    if (!now && at - drawnAt_ < kDrawInterval) return;
    if (state_.paused && !dirty_ && !now) return;  // a paused screen stands still
    drawnAt_ = at;
    dirty_ = false;
    // A key pressed in a pause redraws with the figures and waterfall of the moment it began. A
    // live source is still heard meanwhile, and its figures catch up on resuming.
    if (!state_.paused || now) {
      state_.seconds = heard_;
      state_.fractionRead = source_.fractionRead();
      state_.status = listener_.status();
      state_.waterfall = waterfall_.rows();
    }
    paintLines(listenScreenLines(state_), screen_);
    devices_.terminal.present(screen_);
  }

  AudioInputs& open_;
  ScreenDevices& devices_;
  AudioSource& source_;
  std::string name_;
  bool live_;
  BeaconsAtHand beacons_;
  const MorseTable& table_;
  Listener listener_;
  Waterfall waterfall_;
  RecentAudio recent_;
  PictureTaker pictures_;  // --picture: each signal heard
  PictureTaker saved_;     // s: the chosen signal, into --picture's folder or here
  std::vector<float> block_;
  ListenScreenState state_;
  Screen screen_;
  ListenReport report_;
  bool finished_ = false;
  Ending ending_ = Ending::kNone;
  std::string failure_;
  double heard_ = 0;
  double startedAt_ = 0;
  // Far enough back that a first draw is due at any time.
  double drawnAt_ = -1e9;
  // Both pause times are on the scale of elapsed(), not the time of day.
  double pausedAt_ = 0;
  double pausedFor_ = 0;
  bool dirty_ = false;
};

}  // namespace

int listenScreenMode(const ListenOptions& options, TextFiles& texts, AudioInputs& open,
                     ScreenDevices& devices, std::FILE* out, std::FILE* err) {
  // Lives to the end of the function, since `beacons` points into it and both the session and the
  // summary use it.
  std::optional<BeaconList> list;
  if (options.beacons) {
    list = loadBeaconList(texts, options.beacons->path, err);
    if (!list) {
      devices.leave();
      return 2;
    }
  }
  const BeaconsAtHand beacons{list ? &*list : nullptr,
                              options.beacons ? options.beacons->tuning : std::nullopt};
  const bool live = options.files.empty();
  const std::string name =
      live ? (options.source.empty() ? "default source" : options.source) : options.files.front();
  std::string why;
  std::unique_ptr<AudioSource> source;
  try {
    // Live, the source is opened by the option as given, perhaps empty; "default source" is only a
    // name to show.
    source = open.open(live ? options.source : name, &why);
  } catch (const ProgramExit& exit) {
    devices.leave();
    return exit.status;
  }
  if (!source) {
    devices.leave();
    if (live)
      std::fprintf(err, "varnolt: Sound is off: %s\n", why.c_str());
    else
      std::fprintf(err, "varnolt: %s: %s\n", name.c_str(), why.c_str());
    return 2;
  }
  ListenReport report;
  int status = 0;
  std::string failure;
  {
    ScreenSession session(options, open, devices, *source, name, live, beacons);
    status = session.run(&report);
    // Copied, because failure() refers into the session, which is gone after this block.
    failure = session.failure();
  }
  // Comes before any of the lines below, so that they land on the normal screen and stay there.
  devices.leave();
  writeListenSummary(out, name, report, options.colour, beacons.list, beacons.tuning);
  if (!failure.empty()) std::fprintf(err, "%s\n", failure.c_str());
  std::fflush(out);
  return status;
}

}  // namespace varnolt
