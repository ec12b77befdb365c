// The curses view of the simulator.
#include "tools/dialette/screen.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace dialette {
namespace {

// The key codes declared outside curses must equal curses' own, because NextKey passes getch's
// codes on unchanged.
static_assert(kKeyResize == KEY_RESIZE && kKeyBackspace == KEY_BACKSPACE && kKeyEnter == KEY_ENTER);

void Line(int row, const std::string& text) {
  move(row, 0);
  clrtoeol();
  // Writes at most one column short of the edge, so a full-width line neither wraps nor scrolls;
  // on a zero-width terminal nothing is written.
  addnstr(text.c_str(), std::max(0, COLS - 1));
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

}  // namespace

// Keys arrive unbuffered and unechoed, the keypad turns special keys into single codes, and getch
// never waits, so the caller's loop keeps running between key presses.
Screen::Screen() {
  initscr();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
}

Screen::~Screen() { endwin(); }

void Screen::Resized() {
  winsize size{};
  // Asks the terminal for its size directly and hands it to curses, which updates LINES and COLS.
  // A failed query or a zero size leaves them as they were.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

std::optional<int> Screen::NextKey() {
  const int ch = getch();
  if (ch == ERR) return std::nullopt;
  return ch;
}

void Screen::Draw(const LineState& state, const EventList& events, const Keyboard& keyboard, const ScreenInfo& info) {
  erase();
  // Below 64x16, only this notice is drawn in place of the view.
  if (COLS < kMinColumns || LINES < kMinRows) {
    char text[128];
    std::snprintf(text, sizeof text, "Terminal too small: %dx%d, needs %dx%d", COLS, LINES, kMinColumns, kMinRows);
    mvaddstr(0, 0, text);  // wraps on a terminal narrower still
    refresh();
    return;
  }
  int row = 0;
  attron(A_BOLD);
  Line(row++, "Dialette - telephone line 1 simulator");
  attroff(A_BOLD);
  if (state.applications.empty()) Line(row++, "Applications: none");
  // At most three applications get a row, followed by a count of the rest; for example, five
  // applications give three rows and "and 2 more".
  constexpr std::size_t kShown = 3;
  for (std::size_t i = 0; i < state.applications.size() && i < kShown; ++i) {
    const Application& app = state.applications[i];
    Line(row++, std::string(i == 0 ? "Applications: " : "              ") + "process " + std::to_string(app.process) +
                    " " + app.name + "  window " + WindowText(app.window));
  }
  if (state.applications.size() > kShown) {
    Line(row++, "              and " + std::to_string(state.applications.size() - kShown) + " more");
  }
  Line(row++, std::string("Line 1:       ") +
                  (state.assigned ? "assigned  owner " + WindowText(state.owner) : std::string("released")));
  Line(row++, std::string("Hook:         ") + (state.off_hook ? "off hook" : "on hook"));
  Line(row++, "Digit queue:  " + (state.digits.empty() ? std::string("(empty)") : state.digits));
  Line(row++, "Playing:      " + (state.playing ? state.playing->name + "  " + state.playing->format + "  " +
                                                       Seconds(state.playing->seconds)
                                                 : std::string("idle")));
  const std::string microphone = state.microphone ? "on, " + Seconds(state.microphone_seconds) + " heard" : "off";
  Line(row++, "Microphone:   " + microphone + "    audio " + info.audio + "    line audio " + info.line_audio);
  attron(A_REVERSE);
  Line(row++, "Events");
  attroff(A_REVERSE);
  // Events fill the rows from under the header down to LINES - 2; the last row, LINES - 1, belongs
  // to the prompt or key help.
  const int last_row = LINES - 2;
  const auto& list = events.events();
  const auto room = static_cast<std::size_t>(std::max(0, last_row - row + 1));
  // The newest events that fit are shown; for example, with 20 events and room for 6, events 14 to
  // 19 appear.
  const std::size_t first = list.size() > room ? list.size() - room : 0;
  for (std::size_t i = first; i < list.size(); ++i) Line(row++, Format(list[i]));
  // The bottom row shows the speak prompt while the keyboard is taking a file name, and the key
  // help otherwise.
  if (keyboard.prompting()) {
    Line(LINES - 1, "Speak file (Enter speaks, Esc cancels): " + keyboard.prompt_text() + "_");
  } else {
    attron(A_REVERSE);
    Line(LINES - 1, "0-9 * # A-D keys  R ring  H hang up  S speak  M microphone  Q quit");
    attroff(A_REVERSE);
  }
  refresh();
}

}  // namespace dialette
