// The terminal presenter over ncursesw: the cells as CP437 glyphs in the 16 PC colours, the
// cursor, resizing, a terminal too small for the screen, and the terminal given back on every
// way out. Input is read as raw bytes and decoded by the key decoder, not by curses.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// Must come before curses.h: it turns on the wide-character declarations (cchar_t, setcchar,
// mvadd_wch) that DrawCell needs.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include "platform/screen/cp437.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/presenter.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses numbers.
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A sequence split over two reads: how long to wait for the rest. An Esc with nothing behind
// it after this long is the Esc key.
constexpr int SequenceGraceMs = 10;

// xterm private modes: 1000 reports buttons, 1002 drags, 1003 all motion, and 1006 selects the SGR
// coordinate form. MouseOffBytes resets them in reverse order.
constexpr const char* MouseOnBytes = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* MouseOffBytes = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// What a signal handler may touch: plain data only.
int SignalOutFd = -1;
int SignalInFd = -1;
termios SignalTermios{};
bool SignalTermiosValid = false;
// Built ahead by BuildRestoreBytes, because a handler may not call terminfo lookups or allocate
// strings. A length of 0 means there is nothing to write, which is how Shutdown leaves it.
char SignalRestoreBytes[256] = {};
std::size_t SignalRestoreLength = 0;
// OnWinch writes a byte to end 1 and PollInput and Sleep poll end 0, so a resize ends their wait.
// Both ends stay -1 if pipe fails; poll ignores negative descriptors.
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t ChildOwnsTerminal = 0;

constexpr int FatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Entry i holds the previous action of FatalSignals[i]; InstallSignals and RemoveSignals depend on
// the matching order.
struct sigaction SavedActions[sizeof FatalSignals / sizeof FatalSignals[0]];
struct sigaction SavedWinch;

// Uses just write, tcsetattr, signal and raise, which POSIX permits in a handler. The terminal
// gets its bytes and modes back first; then the default action is reinstated and the signal raised
// again, so the parent process sees the true cause of death. The raised signal stays blocked until
// this handler returns.
void RestoreFromSignal(int sig) {
    if ((sig == SIGINT || sig == SIGQUIT) && ChildOwnsTerminal) return;  // the child's to act on
    if (SignalOutFd >= 0 && SignalRestoreLength > 0) {
        ssize_t ignored = write(SignalOutFd, SignalRestoreBytes, SignalRestoreLength);
        (void)ignored;
    }
    if (SignalTermiosValid) tcsetattr(SignalInFd, TCSANOW, &SignalTermios);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Records the resize and wakes a waiting poll; the curses work is left to TakeResize, outside the
// handler. The pipe is non-blocking, so a full one drops the byte, and the bytes already in it
// still wake the reader.
void OnWinch(int) {
    Resized = 1;
    if (WakePipe[1] >= 0) {
        char b = 1;
        ssize_t ignored = write(WakePipe[1], &b, 1);
        (void)ignored;
    }
}

// tigetstr gives null for a capability the terminal lacks and (char*)-1 for a name that is not a
// string capability; both append nothing.
void AppendCap(std::string& out, const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out += s;
}

// Box drawing where the terminal has no UTF-8: its line-drawing set, which has single lines only.
chtype AcsForBox(std::uint8_t directions) {
    // The value is a sum of arms: 1 up, 2 down, 4 left, 8 right. An upper-left corner has arms
    // down and right, 2 + 8 = 10; a left tee adds up, 1 + 2 + 8 = 11. Other sums, such as a single
    // arm, become '+'.
    switch (directions) {
    case 3: return ACS_VLINE;
    case 12: return ACS_HLINE;
    case 10: return ACS_ULCORNER;
    case 9: return ACS_LLCORNER;
    case 6: return ACS_URCORNER;
    case 5: return ACS_LRCORNER;
    case 11: return ACS_LTEE;
    case 7: return ACS_RTEE;
    case 14: return ACS_TTEE;
    case 13: return ACS_BTEE;
    case 15: return ACS_PLUS;
    default: return '+';
    }
}

// Printable ASCII passes through, box characters go by their arms, and a few symbols get the
// nearest line-drawing glyph; the rest show as '?'. The ACS_ values come from a table curses fills
// at start-up, so this must not run before newterm.
chtype AsciiOrAcs(std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return code;
    if (std::uint8_t d = BoxDirections(code)) return AcsForBox(d);
    switch (code) {
    case 0x00: case 0xFF: return ' ';
    case 0x04: return ACS_DIAMOND;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0x1E: return '^';
    case 0x1F: return 'v';
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0xF8: return ACS_DEGREE;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    default: return '?';
    }
}

// Start must succeed before the other calls have much effect: started_ gates drawing and input,
// and suspended_ marks the time when a child has the terminal. Show compares the cells with
// shown_, the copy of what was last drawn, unless full_ asks for everything.
class TerminalPresenter final : public Presenter {
public:
    TerminalPresenter(int in, int out) : in_(in), out_(out) {}
    // After a normal Shutdown both streams are already null, so they are not closed twice.
    ~TerminalPresenter() override {
        Shutdown();
        if (outFile_ != nullptr) std::fclose(outFile_);  // a start that failed half-way
        if (inFile_ != nullptr) std::fclose(inFile_);
    }

    bool Start(const char* term) {
        // A locale the program has already chosen is kept; only the initial "C" is replaced from
        // the environment. This has to precede the nl_langinfo test and newterm, which both depend
        // on it.
        if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0) std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        // Taken before newterm and raw change the modes, so these are the settings the user's
        // shell had.
        SignalTermiosValid = tcgetattr(in_, &SignalTermios) == 0;
        SignalInFd = in_;
        SignalOutFd = out_;
        // The streams own duplicates, so closing them later leaves in_ and out_ open for their
        // owner.
        outFile_ = fdopen(dup(out_), "w");
        inFile_ = fdopen(dup(in_), "r");
        if (outFile_ == nullptr || inFile_ == nullptr) return false;
        // newterm returns null on failure, where initscr would end the process, so the caller can
        // report the problem.
        screen_ = newterm(term, outFile_, inFile_);
        if (screen_ == nullptr) return false;
        set_term(screen_);
        const char* name = term != nullptr ? term : std::getenv("TERM");
        decoder_.Family = FamilyOfTerm(name != nullptr ? name : "");
        // Raw mode delivers Ctrl-C and similar keys as bytes instead of signals; nonl below keeps
        // Enter as CR rather than LF.
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);  // application keypad mode: the grey keys send their own sequences
        intrflush(stdscr, FALSE);
        colour_ = has_colors();
        if (colour_) {
            start_color();
            sixteen_ = COLORS >= 16;
        }
        const char* kmous = tigetstr(const_cast<char*>("kmous"));
        mouseCapable_ = kmous != nullptr && kmous != reinterpret_cast<const char*>(-1) && *kmous != '\0';
        // "Ss" is the extended terminfo capability that sets the cursor style. If it is absent,
        // cursorStyle_ stays empty and no style bytes are sent.
        const char* ss = tigetstr(const_cast<char*>("Ss"));
        if (ss != nullptr && ss != reinterpret_cast<const char*>(-1)) cursorStyle_ = ss;
        // Has to follow the "Ss" lookup, since the bytes include the cursor style reset, and
        // precede InstallSignals, so that the handler finds them complete.
        BuildRestoreBytes();
        AppendCap(clearBytes_, "clear");
        if (clearBytes_.empty()) clearBytes_ = "\x1b[H\x1b[2J";
        InstallSignals();
        erase();
        refresh();
        started_ = true;
        return true;
    }

    bool Colour() const override { return colour_; }

    void Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) override {
        if (!started_ || suspended_) return;
        // The pointer is kept, not the cells: the caller's array must outlive this presenter's use
        // of it, because Repaint reads it again after a resize.
        lastCells_ = cells;
        lastCols_ = cols;
        lastRows_ = rows;
        lastCursor_ = cursor;
        // Applied before the size test so that LINES and COLS are current.
        TakeResize();
        if (LINES < rows || COLS < cols) {
            ShowTooSmall(cols, rows);
            return;
        }
        // The message has overwritten the screen, so shown_ no longer describes it and all cells
        // are drawn again.
        if (tooSmall_) {
            tooSmall_ = false;
            erase();
            full_ = true;
        }
        std::size_t count = static_cast<std::size_t>(cols) * rows;
        if (shown_.size() != count) {
            shown_.assign(count, ScreenCell{0, 0});
            full_ = true;
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                std::size_t i = static_cast<std::size_t>(r) * cols + c;
                if (!full_ && shown_[i].Char == cells[i].Char && shown_[i].Attr == cells[i].Attr) continue;
                DrawCell(r, c, cells[i]);
                shown_[i] = cells[i];
            }
        }
        full_ = false;
        ShowCursor(cursor, cols, rows);
        refresh();
    }

    void PollInput(int timeoutMs) override {
        if (!started_) return;
        if (suspended_) {
            PollOnDosScreen(timeoutMs);
            return;
        }
        pollfd fds[2] = {{in_, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
        int n = poll(fds, 2, timeoutMs);
        if (n < 0) return;  // a signal: the caller asks again
        if (fds[1].revents & POLLIN) {
            char drain[64];
            ssize_t ignored = read(WakePipe[0], drain, sizeof drain);
            (void)ignored;
            Repaint();
        }
        // POLLHUP is let through too: the read that follows then fails or returns 0, which is how
        // a vanished terminal is noticed.
        if (!(fds[0].revents & (POLLIN | POLLHUP))) return;
        std::vector<InputEvent> events;
        if (!ReadAndDecode(events)) {
            // The explicit shutdown is needed because _Exit runs neither destructors nor exit
            // handlers.
            ShutdownScreen();  // the terminal has gone
            std::_Exit(1);
        }
        // While the decoder holds an unfinished sequence, each further read gets 10 ms to arrive.
        // On a timeout FlushInput settles the held bytes, so a lone Esc becomes a key and the loop
        // ends.
        while (InputHeld(decoder_)) {
            pollfd more{in_, POLLIN, 0};
            if (poll(&more, 1, SequenceGraceMs) > 0) {
                if (!ReadAndDecode(events)) break;
            } else {
                FlushInput(decoder_, events);
            }
        }
        DeliverInput(events);
    }

    void DiscardInput() override {
        if (!started_) return;
        // Two places can hold unread input: the terminal driver's queue and the start of a
        // sequence kept in the decoder.
        tcflush(in_, TCIFLUSH);
        decoder_.Held.clear();
    }

    // A key asked for on the plain DOS screen (a pause after a child program): the terminal
    // stays in its normal mode but for the moment of reading, which takes single keys unechoed
    // and leaves Ctrl-C to be Ctrl-Break.
    void PollOnDosScreen(int timeoutMs) {
        termios shell{};
        bool haveShell = tcgetattr(in_, &shell) == 0;
        if (haveShell) {
            termios keys = shell;
            // ICANON off gives keys without waiting for Enter, and ISIG off makes Ctrl-C a byte.
            // Clearing ICRNL below keeps Enter as CR, the same as in full-screen mode.
            keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
            keys.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
            keys.c_cc[VMIN] = 1;
            keys.c_cc[VTIME] = 0;
            tcsetattr(in_, TCSANOW, &keys);
        }
        std::vector<InputEvent> events;
        pollfd fds{in_, POLLIN, 0};
        if (poll(&fds, 1, timeoutMs) > 0 && ReadAndDecode(events)) {
            while (InputHeld(decoder_)) {
                pollfd more{in_, POLLIN, 0};
                // A timeout or a failed read both flush the decoder, so the loop cannot wait on a
                // sequence that will not be completed.
                if (poll(&more, 1, SequenceGraceMs) <= 0 || !ReadAndDecode(events)) FlushInput(decoder_, events);
            }
        }
        // Put back before the events are delivered, so code reacting to a key finds the normal
        // modes.
        if (haveShell) tcsetattr(in_, TCSANOW, &shell);
        DeliverInput(events);
    }

    void Sleep(std::uint32_t milliseconds) override {
        // Resizes are shown while sleeping; input waits in the terminal until it is read.
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // The nanosecond part may be negative and still adds up: from 5.9 s to 6.1 s gives 1 *
            // 1000 + (-800) = 200 ms. The monotonic clock is unaffected by changes to the system
            // time.
            long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= static_cast<long>(milliseconds)) return;
            pollfd wake{WakePipe[0], POLLIN, 0};
            // Waits just for the time that remains; a resize or an interrupting signal goes round
            // the loop and measures again, so neither shortens nor extends the sleep.
            if (poll(&wake, 1, static_cast<int>(milliseconds - elapsed)) > 0) {
                char drain[64];
                ssize_t ignored = read(WakePipe[0], drain, sizeof drain);
                (void)ignored;
                Repaint();
            }
        }
    }

    void Bell() override {
        if (suspended_ || !started_) {
            WriteOut("\a");
        } else {
            beep();
        }
    }

    // Returns whether the terminal can report a mouse. While suspended it only records the wish,
    // and Resume sends the bytes if it is still on.
    bool MouseReporting(bool on) override {
        if (!mouseCapable_ || !started_) return false;
        if (on != mouseOn_ && !suspended_) {
            WriteOut(on ? MouseOnBytes : MouseOffBytes);
        }
        mouseOn_ = on;
        return true;
    }

    // Mouse reports go off first, or the child would receive them as typed input. The signal flag
    // is raised once curses has left the screen.
    void Suspend() override {
        if (!started_ || suspended_) return;
        if (mouseOn_) WriteOut(MouseOffBytes);
        curs_set(1);
        endwin();
        if (!cursorStyle_.empty()) WriteOut(CursorStyleBytes(0));
        ChildOwnsTerminal = 1;
        suspended_ = true;
    }

    void Resume() override {
        if (!started_ || !suspended_) return;
        ChildOwnsTerminal = 0;
        suspended_ = false;
        reset_prog_mode();
        keypad(stdscr, FALSE);  // leaving full-screen mode turned application keypad mode off
        keypad(stdscr, TRUE);
        // The child may have written anywhere, so curses must not trust its own idea of the
        // screen; the next refresh clears and repaints it all.
        clearok(curscr, TRUE);
        if (mouseOn_) WriteOut(MouseOnBytes);
        // The child may have changed the cursor too; -1 matches no wanted state, so the next
        // ShowCursor sets it again.
        cursorVisibility_ = -1;
        full_ = true;
        refresh();
    }

    void ConsoleText(std::string_view text) override {
        // The terminal in its normal mode makes every line feed a new line itself.
        termios modes{};
        bool newlineAddsReturn = tcgetattr(out_, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            auto code = static_cast<std::uint8_t>(ch);
            // With ONLCR the terminal turns LF into CR LF, so the CR of a CR LF pair is dropped. A
            // CR at the very end of the text is still written, as no LF follows it in this call.
            if (code == 13 && newlineAddsReturn && i + 1 < text.size() && text[i + 1] == '\n') continue;
            // BEL, BS, TAB, LF and CR act as controls. Other control codes go through the glyph
            // table, or become '?', so an Esc in the text cannot start a terminal sequence.
            if (code == 7 || code == 8 || code == 10 || code == 13 || code == 9) out += ch;
            else if (utf8_) AppendUtf8(out, Cp437ToUnicode[code]);
            else out += code >= 0x20 && code < 0x7F ? ch : '?';
        }
        WriteOut(out);
    }

    void ClearConsole() override {
        if (started_ && suspended_) WriteOut(clearBytes_);
    }

    void Shutdown() override {
        if (!started_) return;
        // Cleared first, so a second call, from the destructor for instance, returns at once.
        started_ = false;
        // When suspended, Suspend has already done these steps.
        if (!suspended_) {
            if (mouseOn_) WriteOut(MouseOffBytes);
            curs_set(1);
            endwin();
        }
        if (!cursorStyle_.empty()) WriteOut(CursorStyleBytes(0));
        RemoveSignals();
        // The screen goes before its streams, which curses holds until then.
        delscreen(screen_);
        screen_ = nullptr;
        std::fclose(outFile_);
        std::fclose(inFile_);
        outFile_ = inFile_ = nullptr;
        SignalRestoreLength = 0;
        ChildOwnsTerminal = 0;
    }

private:
    void WriteOut(std::string_view bytes) {
        // Output still buffered in the stream goes first, so these direct bytes cannot overtake
        // it.
        if (outFile_ != nullptr) std::fflush(outFile_);
        while (!bytes.empty()) {
            ssize_t n = write(out_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            // write may take part of the data: if 4 of 10 bytes go out, the next round sends the
            // other 6. An error other than EINTR drops the rest.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Appends to events and returns false on end of file or a read error. One read may yield
    // several events, or none if it holds just the start of a sequence.
    bool ReadAndDecode(std::vector<InputEvent>& events) {
        char buf[4096];
        ssize_t n;
        do {
            n = read(in_, buf, sizeof buf);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        DecodeInput(decoder_, std::string_view(buf, static_cast<std::size_t>(n)), events);
        return true;
    }

    void DrawCell(int r, int c, ScreenCell cell) {
        attr_t attrs = A_NORMAL;
        int pair = 0;
        // Attribute 1Fh gives foreground 15 and background 1: with 16 colours f = 7 + 8 = 15,
        // bright white, and b = 4, the curses number of blue.
        std::uint8_t fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
        bool blink = (cell.Attr & 0x80) != 0;
        if (colour_) {
            short f = PcToCurses[fg & 7], b = PcToCurses[bg];
            if (sixteen_) {
                if (fg & 8) f = static_cast<short>(f + 8);
                if (blink) b = static_cast<short>(b + 8);  // the blink bit as a bright background
            } else {
                if (fg & 8) attrs |= A_BOLD;
                if (blink) attrs |= A_BLINK;  // no bright backgrounds: the bit blinks, as DOS shows it by default
            }
            // alloc_pair returns the existing pair for these colours or makes one, so no table of
            // pairs is kept here. On failure pair 0, the terminal's default colours, is used.
            pair = alloc_pair(f, b);
            if (pair < 0) pair = 0;
        } else {
            // Monochrome: reverse video, bright, the underline of 01h, hidden black on black.
            if (bg != 0) attrs |= A_REVERSE;
            if (fg & 8) attrs |= A_BOLD;
            if ((fg & 7) == 1 && bg == 0) attrs |= A_UNDERLINE;
            if (blink) attrs |= A_BLINK;
            if (fg == 0 && bg == 0) attrs |= A_INVIS;
        }
        // The short argument cannot hold pairs above 7FFFh, so the full number goes through the
        // last pointer, which ncurses reads as an int.
        attr_set(attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
        if (utf8_) {
            wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode[cell.Char]), L'\0'};
            cchar_t cc;
            setcchar(&cc, wc, attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
            mvadd_wch(r, c, &cc);
        } else {
            mvaddch(r, c, AsciiOrAcs(cell.Char));
        }
    }

    // Expands the "Ss" string with a style number; 0 returns the cursor to the terminal's own
    // default.
    std::string CursorStyleBytes(int style) {
        const char* s = tiparm(cursorStyle_.c_str(), style);
        return s != nullptr ? std::string(s) : std::string();
    }

    void ShowCursor(const CursorView& cursor, int cols, int rows) {
        bool hidden = (cursor.StartLine & 0x20) != 0 || cursor.Column < 1 || cursor.Row < 1 ||
                      cursor.Column > cols || cursor.Row > rows;
        // A cursor of three or more scan lines is a block; fewer is the line cursor.
        int want = hidden ? 0 : (cursor.EndLine - cursor.StartLine >= 3 ? 2 : 1);
        if (!hidden) move(cursor.Row - 1, cursor.Column - 1);
        if (want != cursorVisibility_) {
            curs_set(want);
            // The refresh sends curses' pending output ahead of the style bytes. The style follows
            // curs_set because making the cursor visible can reset its shape on some terminals.
            if (want != 0 && !cursorStyle_.empty()) {
                refresh();
                WriteOut(CursorStyleBytes(want == 2 ? 1 : 3));  // blinking block, blinking underline
            }
            cursorVisibility_ = want;
        }
        // With a hidden cursor curses may leave it wherever drawing ended, which saves cursor
        // movements.
        leaveok(stdscr, hidden ? TRUE : FALSE);
    }

    void ShowTooSmall(int cols, int rows) {
        tooSmall_ = true;
        erase();
        attr_set(A_NORMAL, 0, nullptr);
        char text[120];
        std::snprintf(text, sizeof text, "Kestrelon needs a terminal of %d x %d; this one is %d x %d.", cols,
                      rows, COLS, LINES);
        // COLS limits the text to the row, so a narrow terminal shows it cut off rather than
        // wrapped.
        mvaddnstr(LINES / 2, 0, text, COLS);
        if (LINES > 1) mvaddnstr(LINES / 2 + 1, 0, "Make the window larger to continue.", COLS);
        curs_set(0);
        cursorVisibility_ = 0;
        refresh();
    }

    void TakeResize() {
        if (!Resized) return;
        // Cleared before the size is read: a resize arriving in between sets it again and is
        // handled on the next Show.
        Resized = 0;
        winsize ws{};
        if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
        erase();
        clearok(curscr, TRUE);
        full_ = true;
    }

    // Does nothing before the first Show. The cells are read afresh, so changes made since the
    // last Show appear as well.
    void Repaint() {
        if (lastCells_ != nullptr) Show(lastCells_, lastCols_, lastRows_, lastCursor_);
    }

    void BuildRestoreBytes() {
        // The order matters: mouse and keypad modes, colours and cursor are reset before "rmcup"
        // leaves the full-screen display.
        std::string bytes = MouseOffBytes;
        AppendCap(bytes, "rmkx");
        AppendCap(bytes, "sgr0");
        AppendCap(bytes, "cnorm");
        AppendCap(bytes, "rmcup");
        if (!cursorStyle_.empty()) bytes += CursorStyleBytes(0);
        SignalRestoreLength = std::min(bytes.size(), sizeof SignalRestoreBytes);
        std::memcpy(SignalRestoreBytes, bytes.data(), SignalRestoreLength);
    }

    void InstallSignals() {
        // The pipe is made once and survives RemoveSignals, so a later presenter reuses it.
        // Non-blocking ends keep OnWinch from stalling on a full pipe.
        if (WakePipe[0] < 0 && pipe(WakePipe) == 0) {
            for (int fd : WakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        // No SA_RESTART, so a signal can interrupt blocking calls; the read and write loops
        // therefore retry on EINTR.
        struct sigaction sa{};
        sa.sa_handler = RestoreFromSignal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
            sigaction(FatalSignals[i], &sa, &SavedActions[i]);
        struct sigaction winch{};
        winch.sa_handler = OnWinch;
        sigemptyset(&winch.sa_mask);
        // Runs after newterm, so this replaces a SIGWINCH handler curses may have installed;
        // SavedWinch keeps the earlier one.
        sigaction(SIGWINCH, &winch, &SavedWinch);
    }

    void RemoveSignals() {
        for (std::size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
            sigaction(FatalSignals[i], &SavedActions[i], nullptr);
        sigaction(SIGWINCH, &SavedWinch, nullptr);
    }

    int in_, out_;
    FILE* outFile_ = nullptr;
    FILE* inFile_ = nullptr;
    SCREEN* screen_ = nullptr;
    bool started_ = false, suspended_ = false;
    bool colour_ = false, sixteen_ = false, utf8_ = false;
    bool mouseCapable_ = false, mouseOn_ = false;
    bool full_ = true, tooSmall_ = false;
    // 0 hidden, 1 line, 2 block, as curs_set takes them; -1 means unknown, which forces the next
    // update.
    int cursorVisibility_ = -1;
    std::string cursorStyle_;
    std::string clearBytes_;  // the terminal's own clear-screen sequence
    KeyDecoder decoder_;
    std::vector<ScreenCell> shown_;
    const ScreenCell* lastCells_ = nullptr;
    int lastCols_ = 0, lastRows_ = 0;
    CursorView lastCursor_{};
};

}  // namespace

// Returns null if Start fails; the destructor then closes the streams that were opened. The two
// descriptors stay the caller's.
std::unique_ptr<Presenter> MakeTerminalPresenter(int inputFd, int outputFd, const char* term) {
    auto p = std::make_unique<TerminalPresenter>(inputFd, outputFd);
    if (!p->Start(term)) return nullptr;
    return p;
}
