// The real terminal: renders the program's Screen model with ncurses and turns
// the keyboard into key codes. Output happens only in present() and in the
// terminal's own redraws (Ctrl-L, resize, notices), so a screen appears at once.
//
// Ctrl-C stays the terminal's interrupt key (ISIG is kept): it raises SIGINT,
// which the exit handlers of platform/exit_request.h turn into exit status 130,
// even while the program is busy playing sound rather than reading keys.
#pragma once

#include <signal.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "console/seam.h"
#include "platform/self_pipe.h"
#include "platform/terminal/drawn_screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/resize_signal.h"

struct screen;  // ncurses' SCREEN, kept out of this header so its macros stay here

namespace varnolt {

class NcursesTerminal final : public Terminal {
 public:
  // nullptr with *error set (one line) when standard input or output is not a
  // terminal or ncurses cannot drive the terminal type; the terminal is then
  // left untouched.
  static std::unique_ptr<NcursesTerminal> open(std::string* error);
  // Restores the terminal (modes, cursor, colours) unless closeShowing() did.
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::optional<int> pollKey() override;
  // Throws ProgramExit when an exit is requested, and at end of input (129).
  // After closeShowing() there are no keys: pollKey() gives nothing and
  // waitKey() throws ProgramExit{0}. While the terminal is too small for the
  // screen, keys are kept back, in order, until it is large enough again.
  int waitKey() override;
  void bell() override;

  // A line shown outside the model: on terminal row 25 when there is one, else
  // over row 24 until the next key is taken. Program thread only.
  void notice(std::string_view line);
  // The same from any thread: shown at once, by the program thread's wait for
  // keys (which it wakes), or at its next look at the keyboard.
  void postNotice(std::string_view line);
  // Leaves full-screen mode and prints rows 1-24 of `screen` with their colours
  // on the normal screen, so they stay visible above the shell prompt.
  void closeShowing(const Screen& screen);

 private:
  struct SavedSignals {
    struct sigaction interrupt {
    }, terminate{}, hangup{}, stop{};
  };

  NcursesTerminal(::screen* curses, std::unique_ptr<ResizeSignal> resize,
                  const SavedSignals& saved);
  void render(bool repaint);
  void drawModel();
  void drawLine(int row, std::string_view text, int colour);
  // Waits up to `timeoutMs` (-1: no limit) for a key, a resize or an exit request.
  void service(int timeoutMs);
  // Moves everything ncurses has read into keys_; false when nothing could be read.
  bool readInput();
  void handle(const KeyEvent& event);
  void resized();
  int takeKey();
  void close();

  ::screen* curses_;
  std::unique_ptr<ResizeSignal> resize_;
  SavedSignals saved_;
  KeyDecoder decoder_;
  std::deque<int> keys_;
  const Screen* model_ = nullptr;
  std::string notice_;
  bool noticeShown_ = false;
  DrawnScreen drawn_;  // what the last render drew from
  std::mutex postedMutex_;
  std::optional<std::string> posted_;  // guarded by postedMutex_
  SelfPipe postedWake_ = openSelfPipe();
  bool colours_ = false;
  bool brightPalette_ = false;
  bool open_ = true;
};

}  // namespace varnolt
