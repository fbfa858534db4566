#include "platform/sound/tone_player.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/exit_request.h"
#include "platform/self_pipe.h"
#include "platform/wake_timer.h"
#include "platform/sound/music.h"
#include "platform/sound/mutex.h"
#include "platform/sound/repetition_guess.h"
#include "platform/sound/square_wave.h"
#include "platform/sound/timeline.h"

namespace varnolt {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Silence written ahead of the frame heard, so the sink never runs dry; a new
// sound is written over it. While sounds are queued the lead rides out a busy
// machine; while idle a long one lets the render thread sleep.
constexpr uint64_t kBusyLead = kSampleRate / 5;  // 200 ms
constexpr uint64_t kIdleLead = kSampleRate * 2;  // 2 s
// A device that can pause does so once all has been heard for this long (and
// it has run for its settling time); till then a short idle lead, which is
// all the server then holds for it.
constexpr milliseconds kPauseAfter{1000};
constexpr uint64_t kPausingIdleLead = kSampleRate / 2;  // 500 ms
// The most rendered at a time. The sink gathers what follows on into pieces
// of its own size (the sound server's shared blocks), so this only bounds the
// render buffer, which stays resident.
constexpr size_t kRenderFrames = kSampleRate / 10;  // 100 ms, 9600 bytes
// A write that starts within kNearFrames of the frame heard goes in two
// pieces, the first short, so a sound placed just ahead reaches the sink in
// time even on a slow machine; the rest, and a write further ahead (the next
// element of a play, queued while one sounds), goes in one piece: few, large
// writes.
constexpr size_t kFirstPieceFrames = kSampleRate / 40;  // 25 ms
constexpr uint64_t kNearFrames = kSampleRate / 10;      // 100 ms
// While sounds are queued the render thread looks at the sink at least this
// often, so a failing device is noticed within about one element; it wakes
// anyway for each element queued and each request due.
constexpr milliseconds kBusyLook{400};
// A sink whose clock has stood still this long with frames to play is lost.
constexpr milliseconds kStallLimit{2000};
// A look at the sink this much later than planned means the whole process was
// stopped (Ctrl-Z) or the machine slept: no fault of the device's.
constexpr milliseconds kSuspendSlack{500};
// A request whose sounds go right after those queued, this far or more ahead
// of the frame heard beyond the rewrite margin, is placed there however late
// the render thread gets to it: it can time its own return.
constexpr uint64_t kPlacingSlack = kSampleRate / 50;  // 20 ms
// While a play repeats, what it will ask for next is written this far ahead
// of the frame heard, in few large writes (at 1 s, two a second cost a fifth
// more CPU and took 32 kB less of the server's pool); a guess not asked for by
// the time it would be too late to take back is written over with silence.
constexpr uint64_t kGuessLead = kSampleRate * 2;  // 2 s: a write a second

uint64_t framesIn(steady_clock::duration elapsed) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return ns <= 0 ? 0 : static_cast<uint64_t>(ns) * kSampleRate / 1'000'000'000;
}

steady_clock::duration timeOf(uint64_t frames) {
  // Rounded up, so a wake-up is never early by a fraction of a frame.
  return std::chrono::nanoseconds((frames * 1'000'000'000 + kSampleRate - 1) / kSampleRate);
}

// The segments of `timeline` that reach into [from, to): what a write there renders.
Timeline segmentsBetween(const Timeline& timeline, uint64_t from, uint64_t to) {
  Timeline part;
  for (const Segment& segment : timeline.segments) {
    if (segment.start >= to) break;
    if (segment.end() > from) part.segments.push_back(segment);
  }
  part.end = timeline.end;
  return part;
}

// The state the program thread and the render thread share is guarded by one
// mutex that is never held across sink I/O or rendering: the render thread
// takes what it needs under the lock, lets go, talks to the sink, and locks
// again to publish what it found. The render thread sleeps on a timer (or,
// without one, the condition variable `work_`) and is woken for new work; the
// program thread sleeps in poll() on a self-pipe the render thread writes to,
// beside the exit request's pipe, so Ctrl-C reaches a waiting request at once
// and nothing wakes it in between. While the sink's clock runs, a waiting
// request wakes itself when its return is due, from the frame heard at the
// render thread's last look and the steady clock since; the render thread then
// wakes only for the sounds to write. A play that repeats is guessed and
// written up to 2 s ahead: a request that is the guess only goes on the
// timeline and moves the render thread's timer on to the next guess's
// deadline, so a repetition costs the render thread and the sound server's
// client a wake-up or two a second rather than a few per element.
class SinkTonePlayer final : public TonePlayer {
 public:
  SinkTonePlayer(std::unique_ptr<Sink> sink, std::function<void(std::string_view)> notice,
                 OpenSink open)
      : notice_(std::move(notice)),
        open_(std::move(open)),
        sink_(sink ? std::move(sink) : openClockSink()),
        opening_(open_ != nullptr),
        lost_(open_ != nullptr),
        retryWanted_(open_ != nullptr),
        render_([this] { renderLoop(); }) {}

  ~SinkTonePlayer() override {
    {
      MutexLock lock(mutex_);
      stop_ = true;
    }
    wakeRender();
    render_.join();
    // An open still under way gives up at once.
    opener_.request_stop();
    if (opener_.joinable()) opener_.join();
    closeSelfPipe(progressPipe_);  // nobody is left to write to it
    // The render thread is gone: the sink is this thread's now.
    uint64_t played = heard_;
    std::string ignored;
    sink_->played(&played, &ignored);
    uint64_t end = 0;
    std::optional<std::string> untold;
    {
      MutexLock lock(mutex_);
      end = timeline_.end;
      untold = std::move(pendingNotice_);
      pendingNotice_.reset();
    }
    sink_->close(std::max(played, end));
    // A failure no request has passed on yet is still told.
    if (untold) notice_(*untold);
  }

  void playMusic(std::string_view music) override {
    std::optional<std::vector<Sound>> sounds = parseMusic(music, state_);
    MutexLock lock(mutex_);
    // A request that comes before the device has answered waits for it.
    waitUntil(lock, [this]() VARNOLT_REQUIRES(mutex_) { return !opening_; });
    const bool sounding = sounds && !sounds->empty();
    // A setting that finds the rule holding returns at once.
    if (!sounding && !pendingNotice_ && requestMayReturnNow()) return;
    bool guessed = false;
    if (sounding) {
      // Without the device, every request that sounds tries it again.
      if (lost_ && open_) retryWanted_ = true;
      guessed = takeGuess(*sounds);
      guess_.add(*sounds);
      if (!guessed) incoming_.insert(incoming_.end(), sounds->begin(), sounds->end());
    }
    waiting_ = true;
    waiterWoken_ = false;
    if (guessed) {
      // Already written: the request times its own return, and the render
      // thread's wake-up moves on to the next guess, without waking it.
      waiterSeen_ = true;
      waiterTimed_ = true;
      moveRenderWake();
    } else {
      // The render thread places new sounds on the timeline first; it wakes
      // us once the sink has got far enough, and is told that someone waits,
      // as it may be asleep with a later wake-up in mind.
      waiterSeen_ = false;
      wakeRender();
    }
    waitUntil(lock, [this]() VARNOLT_REQUIRES(mutex_) { return requestMayReturnNow(); });
  }

 private:
  // On the program thread: waits until `done` holds, passing on notices and
  // leaving for an exit request.
  template <typename Done>
  void waitUntil(MutexLock& lock, Done done) VARNOLT_REQUIRES(mutex_) {
    for (;;) {
      if (pendingNotice_) {
        // Delivered unlocked: the notice may print and redraw.
        std::string text = std::move(*pendingNotice_);
        pendingNotice_.reset();
        mutex_.unlock();
        notice_(text);
        mutex_.lock();
      }
      if (done()) break;
      if (pendingExit() != 0) {
        waiting_ = false;
        waiterTimed_ = false;
        throwIfExitRequested();
      }
      waitForProgress(lock, waiting_ ? ownReturnTime() : std::nullopt);
    }
    waiting_ = false;
    waiterTimed_ = false;
  }

  // Sleeps, unlocked, until the render thread reports progress, an exit is
  // requested or `until` has come. Progress reported after `done` was last
  // checked has left a byte in the pipe, so it is never missed. Nothing wakes
  // it on a timer of its own: without a pipe (no file descriptor left) it
  // sleeps on the condition variable the render thread notifies, and an exit
  // requested meanwhile is seen at that wake-up, as the terminal sees one at
  // its next key when the exit request has no pipe either.
  void waitForProgress(MutexLock& lock, std::optional<steady_clock::time_point> until)
      VARNOLT_REQUIRES(mutex_) {
    // The render thread plans its wake-up again when the waiter now times
    // itself, or no longer does, or was found due by it but is not.
    if (waiterTimed_ != until.has_value() || waiterWoken_) {
      waiterTimed_ = until.has_value();
      waiterWoken_ = false;
      waiterSeen_ = false;
      wakeRender();
    }
    if (progressPipe_.read < 0) {
      if (until) {
        progress_.wait_until(lock, *until);
      } else {
        progress_.wait(lock);
      }
      return;
    }
    mutex_.unlock();
    if (until) {
      sleepUntilWokenOrExit(progressPipe_, *until);
    } else {
      sleepUntilWokenOrExit(progressPipe_, -1);
    }
    mutex_.lock();
  }

  // The frame heard now, going on from the render thread's last look on the
  // steady clock while the sink's clock runs.
  uint64_t heardNow() const VARNOLT_REQUIRES(mutex_) {
    if (!clockRuns_) return playedFrame_;
    return playedFrame_ + framesIn(steady_clock::now() - playedAt_);
  }

  // When the waiting request may return, while the sink's clock runs and its
  // sounds are placed, or will go right after those queued; else none, and
  // the render thread wakes it.
  std::optional<steady_clock::time_point> ownReturnTime() const VARNOLT_REQUIRES(mutex_) {
    if (!clockRuns_) return std::nullopt;
    uint64_t frame = 0;
    if (incoming_.empty()) {
      frame = earliestReturnFrame(timeline_, playedFrame_);
    } else {
      if (timeline_.segments.empty() ||
          timeline_.end < heardNow() + rewriteMargin_ + kPlacingSlack) {
        return std::nullopt;
      }
      Timeline placed = timeline_;
      queueSounds(placed, incoming_, timeline_.end);
      frame = earliestReturnFrame(placed, playedFrame_);
    }
    return whenHeard(frame);
  }

  // When `frame` is heard, by the render thread's last look (at once for one
  // heard already).
  steady_clock::time_point whenHeard(uint64_t frame) const VARNOLT_REQUIRES(mutex_) {
    return playedAt_ + timeOf(std::max(frame, playedFrame_) - playedFrame_);
  }

  // From the render thread, once what the program thread waits for is
  // published. A one-byte write that never blocks: like a notify, it may be
  // done under the lock.
  void reportProgress() {
    wakeSelfPipe(progressPipe_);
    progress_.notify_all();
  }

  bool requestMayReturnNow() const VARNOLT_REQUIRES(mutex_) {
    return incoming_.empty() && requestMayReturn(timeline_, heardNow());
  }

  // On the program thread: a request that is the guess written next, while
  // it can no longer be taken back, goes on the timeline as it stands.
  bool takeGuess(const std::vector<Sound>& sounds) VARNOLT_REQUIRES(mutex_) {
    if (guessed_.empty() || !incoming_.empty() || !clockRuns_) return false;
    const Guessed& next = guessed_.front();
    if (next.sounds != sounds || next.start != timeline_.end || firstGuessDue(heardNow())) {
      return false;
    }
    timeline_.segments.insert(timeline_.segments.end(), next.segments.begin(), next.segments.end());
    timeline_.end = next.end;
    guessed_.pop_front();
    return true;
  }

  // Whether, with `heard` frames heard, the first guess must be asked for
  // already or taken back: soon it could no longer be written over whole.
  bool firstGuessDue(uint64_t heard) const VARNOLT_REQUIRES(mutex_) {
    return guessed_.front().start < heard + rewriteMargin_ + kPlacingSlack;
  }

  // When the first guess becomes due.
  steady_clock::time_point guessDeadline() const VARNOLT_REQUIRES(mutex_) {
    const uint64_t start = guessed_.front().start;
    return whenHeard(start - std::min(start, rewriteMargin_ + kPlacingSlack));
  }

  // The render thread's wake-up for what it planned and the first guess now.
  void moveRenderWake() VARNOLT_REQUIRES(mutex_) {
    const auto wake =
        guessed_.empty() ? renderWakeOther_ : std::min(renderWakeOther_, guessDeadline());
    if (wake == renderWake_) return;
    renderWake_ = wake;
    renderTimer_.setFor(wake);
  }

  void wakeRender() {
    work_.notify_all();
    renderTimer_.wake();
  }

  // Something for the render thread to do before its planned wake-up.
  bool workWaiting() const VARNOLT_REQUIRES(mutex_) {
    return stop_ || (retryWanted_ && !openerBusy_) || openAnswered_ || !incoming_.empty() ||
           (waiting_ && !waiterSeen_);
  }

  void renderLoop() VARNOLT_EXCLUDES(mutex_) {
    std::vector<int16_t> buffer(kRenderFrames);
    for (;;) {
      bool startOpen = false;
      bool answered = false;
      bool first = false;
      std::unique_ptr<Sink> device;
      std::string why;
      {
        MutexLock lock(mutex_);
        if (stop_) return;
        first = opening_;
        if (openAnswered_) {
          answered = true;
          openAnswered_ = false;
          device = std::move(openedSink_);
          why = openWhy_;
        } else if (retryWanted_ && !openerBusy_) {
          startOpen = true;
          retryWanted_ = false;
          openerBusy_ = true;
        }
      }
      if (answered) {
        opener_.join();
        adoptDevice(std::move(device), first, why);
      } else if (startOpen) {
        startOpener(first);
      } else if (!step(buffer, &why)) {
        fallBack(why);
      }
    }
  }

  // Opens the device on a thread of its own, so the render thread keeps time
  // meanwhile; the answer is published under the lock.
  void startOpener(bool first) VARNOLT_EXCLUDES(mutex_) {
    auto open = [this, first](std::stop_token stop) {
      std::string why;
      std::unique_ptr<Sink> device = open_(first, stop, &why);
      MutexLock lock(mutex_);
      openedSink_ = std::move(device);
      openWhy_ = why;
      openAnswered_ = true;
      wakeRender();
    };
    try {
      opener_ = std::jthread(open);
    } catch (const std::system_error&) {
      MutexLock lock(mutex_);
      openWhy_ = "the sound device cannot be opened (no thread for it)";
      openAnswered_ = true;
    }
  }

  // One look at the sink: how far it has played (asked unlocked), then under
  // the lock new sounds placed, the waiting request woken when due and what
  // the lead needs decided; then that written unlocked, or a sleep until
  // there is more to do.
  bool step(std::vector<int16_t>& buffer, std::string* why) VARNOLT_EXCLUDES(mutex_) {
    uint64_t played = heard_;
    if (!sink_->played(&played, why)) return false;
    const auto now = steady_clock::now();
    // A paused sink's clock stands still by design.
    if (now > plannedLook_ + kSuspendSlack || paused_) lastAdvance_ = now;
    plannedLook_ = now;
    if (played > heard_) {
      heard_ = played;
      lastAdvance_ = now;
    } else if (writeFrame_ > heard_ && now - lastAdvance_ > kStallLimit) {
      *why = "the sound device stopped playing";
      return false;
    }
    Timeline plan;
    uint64_t target = 0;
    bool pauseNow = false;
    bool resume = false;
    {
      MutexLock lock(mutex_);
      playedFrame_ = heard_;
      playedAt_ = now;
      clockRuns_ = !paused_;
      if (!incoming_.empty()) {
        // Not the guess: it goes, and the request takes its place.
        dropGuesses(false);
        placeIncoming();
      } else if (!guessed_.empty() && firstGuessDue(playedFrame_)) {
        // Not asked for in time: the play has ended, and silence goes there.
        dropGuesses(true);
      }
      dropPlayed(timeline_, playedFrame_);
      // Once: till the waiter has run, the render thread neither wakes it
      // again nor plans a wake-up for it, which would spin.
      if (waiting_ && !waiterWoken_ && requestMayReturnNow()) {
        waiterWoken_ = true;
        reportProgress();
      }
      if (!timeline_.segments.empty() || heard_ < timeline_.end || waiting_ || !guessed_.empty()) {
        lastBusy_ = now;
      }
      resume = paused_ && !timeline_.segments.empty();
      extendGuesses();
      target = fillTarget();
      if (target <= writeFrame_) {
        pauseNow = !paused_ && sink_->canPause() && now >= pauseFrom();
        if (!pauseNow) {
          sleepUntilWork(lock);
          return true;
        }
      } else {
        plan = segmentsBetween(withGuesses(), writeFrame_, target);
      }
    }
    if (pauseNow || resume) {
      // Resumed before the sound is written: what was written ahead of the
      // pause comes first, at least the margin of silence, so the first
      // element starts whole.
      if (!sink_->setPaused(pauseNow, why)) return false;
      paused_ = pauseNow;
      if (pauseNow) {
        MutexLock lock(mutex_);
        clockRuns_ = false;
      }
      lastAdvance_ = steady_clock::now();
      if (pauseNow) return true;
    }
    if (!fill(plan, target, buffer, why)) return false;
    // Written: sleep till the next look is due, unless something came meanwhile.
    MutexLock lock(mutex_);
    if (!workWaiting()) sleepUntilWork(lock);
    return true;
  }

  void sleepUntilWork(MutexLock& lock) VARNOLT_REQUIRES(mutex_) {
    const auto wake = nextWake();
    plannedLook_ = wake;
    if (!renderTimer_.usable()) {
      while (!workWaiting() && steady_clock::now() < wake) work_.wait_until(lock, wake);
      return;
    }
    // On the timer, which the program thread may move meanwhile.
    renderWake_ = wake;
    renderTimer_.setFor(wake);
    while (!workWaiting() && steady_clock::now() < renderWake_) {
      mutex_.unlock();
      renderTimer_.sleep();
      mutex_.lock();
    }
    plannedLook_ = renderWake_;
  }

  // The guesses written ahead are dropped: from the first of them on, what
  // the sink can still take is written again (silence, or the request that
  // came instead). A play that has ended is forgotten with them.
  void dropGuesses(bool ended) VARNOLT_REQUIRES(mutex_) {
    if (guessed_.empty()) return;
    const uint64_t open = std::min(writeFrame_, playedFrame_ + sink_->rewriteMargin());
    overwriteTo_ = std::max(overwriteTo_, writeFrame_);
    writeFrame_ = std::min(writeFrame_, std::max(timeline_.end, open));
    guessed_.clear();
    if (ended) guess_.forget();
  }

  // While a play repeats and a write is due, its guessed next requests are
  // queued up to kGuessLead ahead, right after what was asked for.
  void extendGuesses() VARNOLT_REQUIRES(mutex_) {
    if (!renderTimer_.usable() || timeline_.segments.empty() || !clockRuns_ ||
        writeFrame_ > playedFrame_ + kGuessLead / 2) {
      return;
    }
    uint64_t end = guessed_.empty() ? timeline_.end : guessed_.back().end;
    for (size_t ahead = guessed_.size(); end < playedFrame_ + kGuessLead; ++ahead) {
      const std::vector<Sound>* next = guess_.next(ahead);
      if (!next) break;
      Timeline part;
      part.end = end;
      queueSounds(part, *next, end);
      guessed_.push_back({*next, {part.segments.begin(), part.segments.end()}, end, part.end});
      end = part.end;
    }
  }

  // What is asked for and what is guessed, as one timeline.
  Timeline withGuesses() const VARNOLT_REQUIRES(mutex_) {
    Timeline all = timeline_;
    for (const Guessed& guess : guessed_) {
      all.segments.insert(all.segments.end(), guess.segments.begin(), guess.segments.end());
      all.end = guess.end;
    }
    return all;
  }

  // New sounds go right after those queued, or as soon as the sink can still
  // take them whole; the silence already written there is written over.
  void placeIncoming() VARNOLT_REQUIRES(mutex_) {
    const uint64_t open = std::min(writeFrame_, playedFrame_ + sink_->rewriteMargin());
    const uint64_t start = std::max(timeline_.end, open);
    queueSounds(timeline_, incoming_, open);
    incoming_.clear();
    writeFrame_ = std::min(writeFrame_, start);
  }

  uint64_t lead() const VARNOLT_REQUIRES(mutex_) {
    if (!guessed_.empty()) return kGuessLead;
    if (!timeline_.segments.empty()) return kBusyLead;
    return sink_->canPause() ? kPausingIdleLead : kIdleLead;
  }

  // How far to write now: what is asked for at once, and the guesses and
  // silence up to the lead once the lead has run half down (few, large
  // writes); writeFrame_ when nothing is due.
  uint64_t fillTarget() const VARNOLT_REQUIRES(mutex_) {
    // Guesses dropped are written over to their end at once, so none is left
    // in the sink behind what is written next.
    if (overwriteTo_ > writeFrame_) return std::max(overwriteTo_, playedFrame_ + lead());
    if (paused_ && timeline_.segments.empty()) return writeFrame_;
    const uint64_t ahead = playedFrame_ + lead();
    if (writeFrame_ < timeline_.end) return std::max(timeline_.end, ahead);
    if (writeFrame_ > playedFrame_ + lead() / 2) return writeFrame_;
    return ahead;
  }

  // Renders `plan` from writeFrame_ up to `target` into the sink; close
  // ahead of the frame heard, a short first piece is sent on by itself.
  bool fill(const Timeline& plan, uint64_t target, std::vector<int16_t>& buffer, std::string* why)
      VARNOLT_EXCLUDES(mutex_) {
    if (writeFrame_ < heard_ + kNearFrames) {
      const uint64_t first = std::min<uint64_t>(target, writeFrame_ + kFirstPieceFrames);
      if (!render(plan, first, buffer, why) || !sink_->flush(why)) return false;
    }
    return render(plan, target, buffer, why) && sink_->flush(why);
  }

  bool render(const Timeline& plan, uint64_t target, std::vector<int16_t>& buffer,
              std::string* why) VARNOLT_EXCLUDES(mutex_) {
    while (writeFrame_ < target) {
      const size_t frames =
          static_cast<size_t>(std::min<uint64_t>(target - writeFrame_, buffer.size()));
      const std::span<int16_t> chunk(buffer.data(), frames);
      renderTimeline(plan, writeFrame_, chunk, toneTable_);
      if (!sink_->write(writeFrame_, chunk, why)) return false;
      writeFrame_ += frames;
    }
    return true;
  }

  // When the lead runs half down, a waiting request is due or the device may
  // pause, whichever is first; while sounds are queued, not later than
  // kBusyLook. A paused device needs nothing until there is work.
  steady_clock::time_point nextWake() VARNOLT_REQUIRES(mutex_) {
    if (paused_) {
      waiterSeen_ = waiting_;
      return steady_clock::now() + std::chrono::hours(1);
    }
    const uint64_t topUp = writeFrame_ - std::min(writeFrame_, lead() / 2);
    uint64_t frame = topUp;
    if (waiting_) {
      if (!waiterTimed_ && !waiterWoken_) {
        frame = std::min(frame, earliestReturnFrame(timeline_, playedFrame_));
      }
      waiterSeen_ = true;
    }
    auto wake = whenHeard(frame);
    // Guesses are topped up at least as often.
    if (!timeline_.segments.empty() && guessed_.empty()) {
      wake = std::min(wake, steady_clock::now() + kBusyLook);
    }
    if (sink_->canPause()) wake = std::min(wake, pauseFrom());
    renderWakeOther_ = wake;
    if (!guessed_.empty()) wake = std::min(wake, guessDeadline());
    return wake;
  }

  // When the sink may pause if nothing sounds meanwhile.
  steady_clock::time_point pauseFrom() const { return std::max(lastBusy_ + kPauseAfter, settled_); }

  // The sink failed: go on in silence from where it stood, and say so once.
  void fallBack(const std::string& why) VARNOLT_EXCLUDES(mutex_) {
    auto now = steady_clock::now();
    uint64_t heard = 0;
    {
      MutexLock lock(mutex_);
      heard = std::min(writeFrame_, playedFrame_ + framesIn(now - playedAt_));
    }
    sink_->close(writeFrame_);
    sink_ = openClockSink(heard, writeFrame_);
    paused_ = false;
    now = steady_clock::now();
    lastAdvance_ = now;
    MutexLock lock(mutex_);
    rewriteMargin_ = sink_->rewriteMargin();
    guessed_.clear();  // the stand-in has only silence from writeFrame_ on
    lost_ = true;
    offNoticeGiven_ = true;
    pendingNotice_ = "Sound is off: " + why;
    reportProgress();
  }

  // The device has answered an open. Once there, it takes over at the frame
  // heard now, with what is queued from there on; the silence written ahead to
  // the stand-in goes with it. The first failure is told; later ones are not,
  // and a return after a notice is.
  void adoptDevice(std::unique_ptr<Sink> device, bool first, const std::string& why)
      VARNOLT_EXCLUDES(mutex_) {
    openerBusy_ = false;
    const bool opened = device != nullptr;
    const auto now = steady_clock::now();
    if (opened) {
      uint64_t played = heard_;
      std::string ignored;
      sink_->played(&played, &ignored);
      sink_->close(played);
      sink_ = std::move(device);
      paused_ = false;
      settled_ = now + sink_->settleTime();
      heard_ = std::max(heard_, played);
      lastAdvance_ = now;
      writeFrame_ = heard_;
      overwriteTo_ = 0;
    }
    MutexLock lock(mutex_);
    opening_ = false;
    if (opened) {
      guessed_.clear();  // the device starts from what was asked for
      playedFrame_ = heard_;
      playedAt_ = now;
      clockRuns_ = false;  // till the render thread's first look at it
      rewriteMargin_ = sink_->rewriteMargin();
      lost_ = false;
      retryWanted_ = false;  // asked for by requests while this open was under way
      if (offNoticeGiven_) pendingNotice_ = "Sound is on again";
      offNoticeGiven_ = false;
    } else if (first) {
      pendingNotice_ = "Sound is off: " + why;
      offNoticeGiven_ = true;
    }
    reportProgress();
  }

  std::function<void(std::string_view)> notice_;
  OpenSink open_;
  ToneState state_;  // the program thread's alone

  // The render thread's alone while it runs (the destructor's after).
  std::unique_ptr<Sink> sink_;
  uint64_t heard_ = 0;                                          // frames the sink reports heard
  steady_clock::time_point lastAdvance_ = steady_clock::now();  // when that last moved
  steady_clock::time_point plannedLook_ = steady_clock::now();  // when the next look is due
  bool openerBusy_ = false;                                     // an open is under way on opener_
  bool paused_ = false;  // the sink stands still while nothing sounds
  ToneTable toneTable_;  // one period of the tone rendered last
  steady_clock::time_point lastBusy_ = steady_clock::now();  // when something last sounded
  steady_clock::time_point settled_ = steady_clock::now() + sink_->settleTime();  // may pause from
  // Where the next frame handed to the sink goes. Moved back by placeIncoming
  // under the lock, as the render thread's own work; read by nobody else.
  uint64_t writeFrame_ = 0;
  // The end of guesses written and then dropped, till written over.
  uint64_t overwriteTo_ = 0;

  Mutex mutex_;
  std::condition_variable_any work_;                        // for the render thread
  std::condition_variable_any progress_;  // for the program thread, when it has no pipe
  SelfPipe progressPipe_ = openSelfPipe();  // for the program thread: its poll() wakes
  std::vector<Sound> incoming_ VARNOLT_GUARDED_BY(mutex_);  // queued, not yet placed
  // A request guessed and written ahead of being asked for.
  struct Guessed {
    std::vector<Sound> sounds;
    std::vector<Segment> segments;
    uint64_t start = 0;
    uint64_t end = 0;
  };
  RepetitionGuess guess_ VARNOLT_GUARDED_BY(mutex_);           // of the requests that sounded
  std::deque<Guessed> guessed_ VARNOLT_GUARDED_BY(mutex_);     // right after timeline_, in order
  WakeTimer renderTimer_;  // the render thread sleeps on it; any thread may move or ring it
  steady_clock::time_point renderWake_ VARNOLT_GUARDED_BY(mutex_);       // its wake-up
  steady_clock::time_point renderWakeOther_ VARNOLT_GUARDED_BY(mutex_);  // the same but guesses
  Timeline timeline_ VARNOLT_GUARDED_BY(mutex_);
  uint64_t playedFrame_ VARNOLT_GUARDED_BY(mutex_) = 0;  // heard_, published
  steady_clock::time_point playedAt_ VARNOLT_GUARDED_BY(mutex_) = steady_clock::now();
  std::optional<std::string> pendingNotice_ VARNOLT_GUARDED_BY(mutex_);
  bool waiting_ VARNOLT_GUARDED_BY(mutex_) = false;     // a request waits for progress
  bool waiterSeen_ VARNOLT_GUARDED_BY(mutex_) = false;  // and the render thread knows
  bool waiterTimed_ VARNOLT_GUARDED_BY(mutex_) = false;  // it wakes itself when due
  bool waiterWoken_ VARNOLT_GUARDED_BY(mutex_) = false;  // the render thread found it due
  bool clockRuns_ VARNOLT_GUARDED_BY(mutex_) = false;    // the sink's clock ran at the last look
  uint64_t rewriteMargin_ VARNOLT_GUARDED_BY(mutex_) = sink_->rewriteMargin();  // published
  bool opening_ VARNOLT_GUARDED_BY(mutex_);  // the device has not answered its first open
  bool lost_ VARNOLT_GUARDED_BY(mutex_);     // sound goes to the stand-in clock
  bool offNoticeGiven_ VARNOLT_GUARDED_BY(mutex_) = false;       // "Sound is off" was told
  bool retryWanted_ VARNOLT_GUARDED_BY(mutex_);                  // open the device (again)
  bool openAnswered_ VARNOLT_GUARDED_BY(mutex_) = false;         // the opener has finished:
  std::unique_ptr<Sink> openedSink_ VARNOLT_GUARDED_BY(mutex_);  // the device or null
  std::string openWhy_ VARNOLT_GUARDED_BY(mutex_);               // and why not
  bool stop_ VARNOLT_GUARDED_BY(mutex_) = false;

  std::jthread opener_;  // the render thread's; it publishes under the lock
  std::thread render_;   // last: starts once everything above is ready
};

}  // namespace

std::unique_ptr<TonePlayer> makeSinkTonePlayer(std::unique_ptr<Sink> sink,
                                               std::function<void(std::string_view)> notice) {
  return std::make_unique<SinkTonePlayer>(std::move(sink), std::move(notice), nullptr);
}

std::unique_ptr<TonePlayer> makeDeviceTonePlayer(OpenSink open,
                                                 std::function<void(std::string_view)> notice) {
  return std::make_unique<SinkTonePlayer>(nullptr, std::move(notice), std::move(open));
}

}  // namespace varnolt
