#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/exit_request.h"
#include "platform/terminal/colour_style.h"
#include "platform/terminal/fold_text.h"
#include "platform/terminal/screen_text.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/terminfo_text.h"

namespace varnolt {
namespace {

// Long enough for a key's escape sequence to arrive, short enough that a lone
// Esc is not felt as a delay.
constexpr int kEscDelayMs = 25;
constexpr int kEndOfInputStatus = 129;  // as for SIGHUP: the terminal went away
constexpr int kNoticeColour = 14;

bool tooSmall() { return LINES < Screen::kWindowRows || COLS < Screen::kCols; }

SgrCodes terminfoSgrCodes(bool colours, bool brightPalette) {
  SgrCodes codes;
  codes.reset = capabilityText(Capability::kResetAttributes);
  if (codes.reset.empty()) return codes;  // attributes that cannot be undone are left out
  codes.bold = capabilityText(Capability::kBold);
  codes.blink = capabilityText(Capability::kBlink);
  codes.brightPalette = brightPalette;
  const char* setaf = capabilityValue(Capability::kForeground);
  if (colours && hasStringCapability(setaf)) {
    for (int n = 0; n < (brightPalette ? 16 : 8); ++n) {
      const char* text = tiparm(setaf, n);
      if (text != nullptr) codes.foreground[static_cast<std::size_t>(n)] = outgoing(text);
    }
  }
  return codes;
}

// ncurses installs its own SIGINT/SIGTERM handlers only over default ones; the
// program's exit handlers must stay in force whatever it did.
void keepHandler(int sig, const struct sigaction& saved) {
  if (saved.sa_handler != SIG_DFL && saved.sa_handler != SIG_IGN) {
    sigaction(sig, &saved, nullptr);
  }
}

// Ctrl-\ (SIGQUIT would dump core without restoring the terminal) and Ctrl-S /
// Ctrl-Q (flow control would freeze output) become ordinary bytes.
void quietenTerminal() {
  struct termios modes {};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();  // so that ncurses puts these back after a suspend
}

chtype attributes(int colour, bool colours, bool brightPalette) {
  const CellStyle style = cellStyle(colour, brightPalette);
  chtype attr = A_NORMAL;
  if (colours) attr |= static_cast<chtype>(COLOR_PAIR(style.foreground + 1));
  if (style.bold) attr |= A_BOLD;
  if (style.blink) attr |= A_BLINK;
  return attr;
}

chtype glyph(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return isPrintableAscii(byte) ? byte : '?';
}

}  // namespace

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(std::string* error) {
  auto fail = [error](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return nullptr;
  };
  if (isatty(STDIN_FILENO) == 0) return fail("standard input is not a terminal");
  if (isatty(STDOUT_FILENO) == 0) return fail("standard output is not a terminal");
  if (auto problem = terminalTypeProblem(STDOUT_FILENO)) return fail(*problem);

  termios shellModes{};
  const bool haveModes = tcgetattr(STDIN_FILENO, &shellModes) == 0;
  SavedSignals saved;
  sigaction(SIGINT, nullptr, &saved.interrupt);
  sigaction(SIGTERM, nullptr, &saved.terminate);
  sigaction(SIGHUP, nullptr, &saved.hangup);
  sigaction(SIGTSTP, nullptr, &saved.stop);
  auto resize = std::make_unique<ResizeSignal>();  // before ncurses, which then leaves SIGWINCH

  // The size from the terminal itself, never from stale LINES/COLUMNS variables.
  use_env(FALSE);
  use_tioctl(TRUE);
  std::fflush(stdout);
  ::screen* curses = newterm(nullptr, stdout, stdin);
  if (curses == nullptr) return fail("ncurses cannot drive this terminal (check TERM)");
  keepHandler(SIGINT, saved.interrupt);
  keepHandler(SIGTERM, saved.terminate);
  keepHandler(SIGHUP, saved.hangup);
  // Should the program fault, its handler can still give the shell back its terminal.
  if (haveModes)
    armEmergencyRestore(STDIN_FILENO, shellModes,
                        capabilityText(Capability::kLeaveFullScreen) +
                            capabilityText(Capability::kResetAttributes) +
                            capabilityText(Capability::kNormalCursor));
  return std::unique_ptr<NcursesTerminal>(new NcursesTerminal(curses, std::move(resize), saved));
}

NcursesTerminal::NcursesTerminal(::screen* curses, std::unique_ptr<ResizeSignal> resize,
                                 const SavedSignals& saved)
    : curses_(curses), resize_(std::move(resize)), saved_(saved) {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  quietenTerminal();
  curs_set(0);
  if (has_colors() && start_color() == OK) {
    brightPalette_ = COLORS >= 16 && COLOR_PAIRS > 16;
    const int count = brightPalette_ ? 16 : 8;
    if (COLOR_PAIRS > count) {
      colours_ = true;
      for (int n = 0; n < count; ++n)
        init_pair(static_cast<short>(n + 1), static_cast<short>(n), COLOR_BLACK);
    } else {
      brightPalette_ = false;
    }
  }
}

NcursesTerminal::~NcursesTerminal() {
  close();
  closeSelfPipe(postedWake_);
}

void NcursesTerminal::close() {
  if (!open_) return;
  open_ = false;
  disarmEmergencyRestore();
  // Keys typed while the program was on its way out are not the shell's.
  tcflush(STDIN_FILENO, TCIFLUSH);
  curs_set(1);
  endwin();
  delscreen(curses_);
  curses_ = nullptr;
  resize_.reset();
  sigaction(SIGINT, &saved_.interrupt, nullptr);
  sigaction(SIGTERM, &saved_.terminate, nullptr);
  sigaction(SIGHUP, &saved_.hangup, nullptr);
  sigaction(SIGTSTP, &saved_.stop, nullptr);
}

void NcursesTerminal::present(const Screen& screen) {
  model_ = &screen;
  // While sound plays no key is read for a while: take a resize here too.
  if (resize_ && resize_->take()) {
    resized();
    return;
  }
  render(false);
}

void NcursesTerminal::notice(std::string_view line) {
  notice_ = line;
  noticeShown_ = true;
  render(false);
}

void NcursesTerminal::postNotice(std::string_view line) {
  {
    std::lock_guard lock(postedMutex_);
    posted_ = std::string(line);
  }
  wakeSelfPipe(postedWake_);
}

void NcursesTerminal::closeShowing(const Screen& screen) {
  if (!open_) return;
  const std::string text = screenText(screen, terminfoSgrCodes(colours_, brightPalette_));
  close();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void NcursesTerminal::render(bool repaint) {
  if (!open_) return;
  const RenderInputs inputs{model_, noticeShown_, notice_, LINES, COLS};
  // ncurses would find the same, cell by cell, and send nothing.
  if (!repaint && drawn_.shows(inputs)) return;
  if (repaint) clearok(curscr, TRUE);
  werase(stdscr);
  if (tooSmall()) {
    const std::vector<std::string> lines =
        foldText("Please make the terminal at least 80x24 (it is " + std::to_string(COLS) + "x" +
                     std::to_string(LINES) + ").",
                 COLS);
    for (std::size_t row = 0; row < lines.size() && static_cast<int>(row) < LINES; ++row)
      drawLine(static_cast<int>(row), lines[row], 7);
    curs_set(0);
  } else {
    drawModel();
    if (noticeShown_)
      drawLine(LINES > Screen::kWindowRows ? Screen::kWindowRows : Screen::kWindowRows - 1, notice_,
               kNoticeColour);
    const bool showCursor = model_ != nullptr && model_->cursorVisible;
    if (showCursor) {
      const int row = std::clamp(model_->row, 1, Screen::kWindowRows);
      const int col = std::clamp(model_->col, 1, Screen::kCols);  // a pending wrap sits on 80
      wmove(stdscr, row - 1, col - 1);
    }
    curs_set(showCursor ? 1 : 0);
  }
  wrefresh(stdscr);
  drawn_.remember(inputs);
}

void NcursesTerminal::drawModel() {
  if (model_ == nullptr) return;
  for (int r = 1; r <= Screen::kWindowRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell& cell = model_->at(r, c);
      // The bottom right cell reports an error (no room to advance) but is drawn.
      mvwaddch(stdscr, r - 1, c - 1,
               glyph(cell.ch) | attributes(cell.colour, colours_, brightPalette_));
    }
  }
}

void NcursesTerminal::drawLine(int row, std::string_view text, int colour) {
  const chtype attr = attributes(colour, colours_, brightPalette_);
  wmove(stdscr, row, 0);
  wclrtoeol(stdscr);
  const int width = std::min(static_cast<int>(text.size()), COLS);
  for (int c = 0; c < width; ++c)
    mvwaddch(stdscr, row, c, glyph(text[static_cast<std::size_t>(c)]) | attr);
}

std::optional<int> NcursesTerminal::pollKey() {
  throwIfExitRequested();
  if (!open_) return std::nullopt;
  service(0);
  if (keys_.empty() || tooSmall()) return std::nullopt;
  return takeKey();
}

int NcursesTerminal::waitKey() {
  throwIfExitRequested();
  if (!open_) throw ProgramExit{0};  // nothing left to read keys from
  service(0);
  // Keys typed while the screen cannot be shown wait, in order, until it can.
  while (keys_.empty() || tooSmall()) service(-1);
  return takeKey();
}

void NcursesTerminal::bell() {
  if (open_) beep();
}

int NcursesTerminal::takeKey() {
  const int key = keys_.front();
  keys_.pop_front();
  if (noticeShown_ && LINES <= Screen::kWindowRows && !tooSmall()) {
    noticeShown_ = false;  // it covered row 24 only until this key
    render(false);
  }
  return key;
}

void NcursesTerminal::service(int timeoutMs) {
  pollfd fds[] = {{STDIN_FILENO, POLLIN, 0},
                  {exitWakeFd(), POLLIN, 0},
                  {resize_->fd(), POLLIN, 0},
                  {postedWake_.read, POLLIN, 0}};
  const int ready = poll(fds, 4, timeoutMs);
  throwIfExitRequested();
  if (ready <= 0) return;  // timed out, or a signal (handled on the next round)
  if (fds[2].revents != 0) resize_->clearWake();
  if (resize_->take()) resized();
  if (fds[3].revents != 0 && drainSelfPipe(postedWake_)) {
    std::optional<std::string> line;
    {
      std::lock_guard lock(postedMutex_);
      line.swap(posted_);
    }
    if (line) notice(*line);
  }
  if (fds[0].revents != 0 && !readInput()) {
    // Readable yet nothing to read: end of input, the terminal has gone.
    requestExit(kEndOfInputStatus);
    throwIfExitRequested();
  }
}

bool NcursesTerminal::readInput() {
  std::vector<KeyEvent> events;
  bool any = false;
  for (;;) {
    // After a bare Esc ncurses has already waited for the rest; within a sequence
    // it has not, so the remaining bytes get a short while to arrive.
    wtimeout(stdscr, decoder_.midSequence() ? kEscDelayMs : 0);
    const int input = wgetch(stdscr);
    if (input == ERR) {
      if (!decoder_.pending()) break;
      decoder_.flush(events);
      continue;
    }
    any = true;
    decoder_.feed(input, events);
  }
  for (const KeyEvent& event : events) handle(event);
  return any;
}

void NcursesTerminal::handle(const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::Kind::kKey:
      keys_.push_back(event.key);
      break;
    case KeyEvent::Kind::kRedraw:
      render(true);
      break;
    case KeyEvent::Kind::kResize:
      resized();
      break;
  }
}

void NcursesTerminal::resized() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  render(true);
}

}  // namespace varnolt
