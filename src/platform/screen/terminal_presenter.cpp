// The terminal presenter over ncursesw: the cells as CP437 glyphs in the 16 PC colours, the
// cursor, resizing, a terminal too small for the screen, and the terminal given back on every
// way out. Input is read as raw bytes and decoded by the key decoder, not by curses.
//
// The screen sits at the terminal's top left: a larger terminal leaves blank space right and
// below rather than centring, so the screen starts where a child program's plain DOS screen
// starts and growing the window never moves what the user is looking at. A terminal one row
// short (80 x 24, the common default) shows video rows 2 to 25 while row 1 holds only the title
// (or nothing), and rows 1 to 24 while anything else is drawn there.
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

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

#include "platform/host/held_files.h"
#include "codepage/cp437.h"
#include "platform/screen/host_text.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keyboard_input.h"
#include "platform/screen/presenter.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in curses numbers.
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A sequence split over two reads: how long to wait for the rest. An Esc with nothing behind
// it after this long is the Esc key.
constexpr int SequenceGraceMs = 10;

constexpr const char* MouseOnBytes = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* MouseOffBytes = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Ctrl-M and Enter, Ctrl-H and Backspace, Ctrl-I and Tab are one byte each unless the terminal
// is asked to report them apart: xterm's modifyOtherKeys at level 2 (tmux honours it with its
// extended-keys option) and the kitty protocol's disambiguate flag; a terminal without either
// ignores the request. The kitty flags are kept per screen, so they are pushed once the
// alternate screen is up and popped before it goes; "CSI > 4 m" gives modifyOtherKeys back its
// own setting.
constexpr const char* KeysApartOnBytes = "\x1b[>4;2m\x1b[>1u";
constexpr const char* KeysApartOffBytes = "\x1b[<u\x1b[>4m";

// What a signal handler may touch: plain data only.
int SignalOutFd = -1;
int SignalInFd = -1;
termios SignalTermios{};
bool SignalTermiosValid = false;
char SignalRestoreBytes[256] = {};
std::size_t SignalRestoreLength = 0;
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t ChildOwnsTerminal = 0;

constexpr int FatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction SavedActions[sizeof FatalSignals / sizeof FatalSignals[0]];
struct sigaction SavedWinch;

void RestoreFromSignal(int sig) {
    if ((sig == SIGINT || sig == SIGQUIT) && ChildOwnsTerminal) return;  // the child's to act on
    RemoveHeldFiles();  // a hang-up leaves none of the program's own files behind
    if (SignalOutFd >= 0 && SignalRestoreLength > 0) {
        ssize_t ignored = write(SignalOutFd, SignalRestoreBytes, SignalRestoreLength);
        (void)ignored;
    }
    if (SignalTermiosValid) tcsetattr(SignalInFd, TCSANOW, &SignalTermios);
    signal(sig, SIG_DFL);
    raise(sig);
}

void OnWinch(int) {
    Resized = 1;
    if (WakePipe[1] >= 0) {
        char b = 1;
        ssize_t ignored = write(WakePipe[1], &b, 1);
        (void)ignored;
    }
}

// A description's string as the bytes to send: its delays ($<5>, $<2*/>) are for terminals
// that needed time to act on a sequence, and no terminal written to here needs them, so they
// go rather than reach the screen as text. Anything that is not a whole delay stays.
void AppendWithoutDelays(std::string& out, const char* s) {
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
    while (*s != '\0') {
        if (s[0] == '$' && s[1] == '<') {
            const char* p = s + 2;
            bool digits = false;
            while ((*p >= '0' && *p <= '9') || *p == '.') {
                digits = digits || *p != '.';
                ++p;
            }
            while (*p == '*' || *p == '/') ++p;
            if (digits && *p == '>') {
                s = p + 1;
                continue;
            }
        }
        out += *s++;
    }
}

void AppendCap(std::string& out, const char* name) { AppendWithoutDelays(out, tigetstr(const_cast<char*>(name))); }

// Box drawing where the terminal has no UTF-8: its line-drawing set, which has single lines only.
chtype AcsForBox(std::uint8_t directions) {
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

// The accented letters of 80h-A5h as their plain letters: a name stays readable ("resume.pdf").
constexpr char PlainLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
static_assert(sizeof PlainLetters - 1 == 0xA5 - 0x80 + 1);

chtype AsciiOrAcs(std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) return code;
    if (std::uint8_t d = BoxDirections(code)) return AcsForBox(d);
    if (code >= 0x80 && code <= 0xA5 && code != 0x9C) return static_cast<unsigned char>(PlainLetters[code - 0x80]);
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
    case 0xAE: return '<';
    case 0xAF: return '>';  // the mark of a cut name
    default: return '?';
    }
}

class TerminalPresenter final : public Presenter {
public:
    TerminalPresenter(int in, int out) : in_(in), out_(out) {}
    ~TerminalPresenter() override {
        Shutdown();
        if (outFile_ != nullptr) std::fclose(outFile_);  // a start that failed half-way
        if (inFile_ != nullptr) std::fclose(inFile_);
    }

    bool Start(const char* term, std::string& refusal) {
        if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0) std::setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        SignalTermiosValid = tcgetattr(in_, &SignalTermios) == 0;
        SignalInFd = in_;
        SignalOutFd = out_;
        outFile_ = fdopen(dup(out_), "w");
        inFile_ = fdopen(dup(in_), "r");
        if (outFile_ == nullptr || inFile_ == nullptr) {
            refusal = "its input and output cannot be opened";
            return false;
        }
        if (!Usable(term, refusal)) return false;
        screen_ = newterm(term, outFile_, inFile_);
        if (screen_ == nullptr) {
            refusal = "no terminal description for it";
            return false;
        }
        set_term(screen_);
        const char* name = term != nullptr ? term : std::getenv("TERM");
        // The Linux console's keypad clashes with F1-F4 only in application mode, which only a
        // description with smkx switches on; without one (linux itself) Esc O P is F1 as from
        // tmux or screen, which send it whatever TERM says.
        decoder_.Family = HasCap("smkx") ? FamilyOfTerm(name != nullptr ? name : "") : TerminalFamily::Xterm;
        // The Linux console has neither mode, and an older one shows such a request as text.
        keysApart_ = FamilyOfTerm(name != nullptr ? name : "") != TerminalFamily::Linux;
        for (std::size_t i = 0; i < TermKeyCapabilityCount(); ++i) {
            const char* bytes = tigetstr(const_cast<char*>(TermKeyCapability(i)));
            if (bytes != nullptr && bytes != reinterpret_cast<const char*>(-1))
                AddTermKey(decoder_, TermKeyCapability(i), bytes);
        }
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);  // application keypad mode: the grey keys send their own sequences
        intrflush(stdscr, FALSE);
        // NO_COLOR set to anything but nothing: no colour at all, as on a monochrome adapter.
        const char* noColour = std::getenv("NO_COLOR");
        colour_ = has_colors() && (noColour == nullptr || *noColour == '\0');
        if (colour_) {
            start_color();
            sixteen_ = COLORS >= 16;
        }
        const char* kmous = tigetstr(const_cast<char*>("kmous"));
        mouseCapable_ = kmous != nullptr && kmous != reinterpret_cast<const char*>(-1) && *kmous != '\0';
        // The cursor shape (block, underline, bar) as DECSCUSR sets it: the description's Ss, or
        // inside tmux, which takes DECSCUSR and passes it on, the plain request. GNU screen and
        // the Linux console take none (the console's own cursor sizes are not a terminfo
        // capability): there the cursor keeps the terminal's one shape.
        const char* ss = tigetstr(const_cast<char*>("Ss"));
        if (ss != nullptr && ss != reinterpret_cast<const char*>(-1)) cursorStyle_ = ss;
        else if (std::getenv("TMUX") != nullptr) cursorStyle_ = "\x1b[%p1%d q";
        ChooseDirectOutput();
        BuildRestoreBytes();
        AppendCap(clearBytes_, "clear");
        if (clearBytes_.empty()) clearBytes_ = "\x1b[H\x1b[2J";
        InstallSignals();
        erase();
        refresh();
        if (keysApart_) WriteOut(KeysApartOnBytes);
        started_ = true;
        return true;
    }

    bool Colour() const override { return colour_; }
    // The size as of the last resize taken (a resize is taken before each showing and input).
    void Size(int& cols, int& rows) const override {
        cols = COLS;
        rows = LINES;
    }

    void Show(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) override {
        if (!started_ || suspended_) return;
        lastCells_ = cells;
        lastCols_ = cols;
        lastRows_ = rows;
        lastCursor_ = cursor;
        TakeResize();
        if (Hidden(cols, rows)) {
            ShowTooSmall(cols, rows);
            return;
        }
        if (tooSmall_) {
            tooSmall_ = false;
            erase();
            full_ = true;
        }
        std::size_t count = static_cast<std::size_t>(cols) * rows;
        // Host texts show their own characters only where the terminal takes UTF-8; a screen
        // without any, the usual case, costs no work per cell for them.
        const bool anyGlyphs = utf8_ && HostTextsPresent();
        if (anyGlyphs) HostTextGlyphs(cells, count, glyphs_);
        else if (glyphsAny_ || glyphs_.size() != count) glyphs_.assign(count, std::string());
        glyphsAny_ = anyGlyphs;
        // One row short: the title row (or a blank one) gives way first.
        int top = LINES >= rows || LINES < rows - 1 ? 0 : OnlyTitleOnRowOne(cells, cols) ? 1 : 0;
        if (top != top_) {
            top_ = top;
            full_ = true;
        }
        if (!full_ && shown_.size() == count && cursor.Column == shownCursor_.Column && cursor.Row == shownCursor_.Row &&
            cursor.StartLine == shownCursor_.StartLine && cursor.EndLine == shownCursor_.EndLine &&
            std::memcmp(shown_.data(), cells, count * sizeof(ScreenCell)) == 0 && AllGlyphsSame())
            return;  // nothing changed: no curses work at all
        if (shown_.size() != count) {
            shown_.assign(count, ScreenCell{0, 0});
            full_ = true;
        }
        if (shownGlyphs_.size() != count) {
            shownGlyphs_.assign(count, std::string());
            shownGlyphsAny_ = false;
        }
        if (direct_) {
            ShowDirect(cells, cols, rows, cursor);
            return;
        }
        int shownRows = std::min(rows - top_, LINES);
        const int shownCols = std::min(cols, COLS);  // a screen laid out for a larger terminal
        for (int r = 0; r < shownRows; ++r) {
            const ScreenCell* row = cells + static_cast<std::size_t>(r + top_) * cols;
            ScreenCell* was = shown_.data() + static_cast<std::size_t>(r + top_) * cols;
            const std::size_t first = static_cast<std::size_t>(r + top_) * cols;
            if (!full_ && std::memcmp(row, was, cols * sizeof(ScreenCell)) == 0 && GlyphsSame(first, cols)) continue;
            for (int c = 0; c < shownCols; ++c) {
                if (!full_ && was[c].Char == row[c].Char && was[c].Attr == row[c].Attr &&
                    glyphs_[first + c] == shownGlyphs_[first + c])
                    continue;
                DrawCell(r, c, row[c], glyphs_[first + c]);
            }
        }
        std::memcpy(shown_.data(), cells, count * sizeof(ScreenCell));
        KeepShownGlyphs();
        full_ = false;
        shownCursor_ = cursor;
        ShowCursor(cursor, cols, rows);
        refresh();
    }

    // The cells that changed, written as one block of bytes: a cursor address where a run of
    // changed cells starts, the attribute's SGR string where it changes (both kept once made),
    // then the characters. A key's update is a few hundred bytes for a handful of instructions
    // a cell, where curses' own bookkeeping and parameter strings cost many times that.
    void ShowDirect(const ScreenCell* cells, int cols, int rows, const CursorView& cursor) {
        std::string out;
        out.reserve(full_ ? 16384 : 512);
        int lastAttr = -1;
        if (full_) {
            out += AttrSgr(0x07);
            lastAttr = 0x07;
            out += clear_;
        }
        int shownRows = std::min(rows - top_, LINES);
        const int shownCols = std::min(cols, COLS);  // a screen laid out for a larger terminal
        int atRow = -1, atCol = -1;
        for (int r = 0; r < shownRows; ++r) {
            const ScreenCell* row = cells + static_cast<std::size_t>(r + top_) * cols;
            const ScreenCell* was = shown_.data() + static_cast<std::size_t>(r + top_) * cols;
            const std::size_t first = static_cast<std::size_t>(r + top_) * cols;
            if (!full_ && std::memcmp(row, was, cols * sizeof(ScreenCell)) == 0 && GlyphsSame(first, cols)) continue;
            for (int c = 0; c < shownCols; ++c) {
                const std::string& glyph = glyphs_[first + c];
                if (!full_ && was[c].Char == row[c].Char && was[c].Attr == row[c].Attr && glyph == shownGlyphs_[first + c])
                    continue;
                if (glyph == HostTextRightHalf) continue;  // drawn with the wide character before it
                if (row[c].Attr != lastAttr) {
                    out += AttrSgr(row[c].Attr);
                    lastAttr = row[c].Attr;
                }
                if (!glyph.empty() && c + 1 < shownCols && glyphs_[first + c + 1] == HostTextRightHalf) {
                    // A terminal that takes the character as narrow still shows its second cell blank.
                    out += CursorAddress(r, c + 1);
                    out += ' ';
                    atCol = -1;
                }
                if (r != atRow || c != atCol) out += CursorAddress(r, c);
                if (glyph.empty()) {
                    AppendUtf8(out, Cp437ToUnicode[row[c].Char]);
                    atRow = r;
                    atCol = c + 1;
                } else {
                    out += glyph;
                    atRow = -1;  // how far the terminal moved is its own affair: the next cell is addressed
                    atCol = -1;
                }
            }
        }
        std::memcpy(shown_.data(), cells, static_cast<std::size_t>(cols) * rows * sizeof(ScreenCell));
        KeepShownGlyphs();
        full_ = false;
        shownCursor_ = cursor;
        int cursorRow = cursor.Row - top_;
        bool hidden = (cursor.StartLine & 0x20) != 0 || cursor.Column < 1 || cursorRow < 1 ||
                      cursor.Column > cols || cursor.Column > COLS || cursor.Row > rows || cursorRow > LINES;
        CursorShape want = hidden ? NoCursor : ShapeOf(cursor);
        if (!hidden) out += CursorAddress(cursorRow - 1, cursor.Column - 1);
        WriteOut(out);
        if (want != cursorVisibility_) {
            curs_set(want == NoCursor ? 0 : want == Block ? 2 : 1);  // curses keeps the visibility
            if (want != NoCursor && !cursorStyle_.empty()) {
                WriteOut(CursorStyleBytes(CursorStyles[want]));
            }
            cursorVisibility_ = want;
        }
    }

    std::string CapOrEmpty(const char* name) {
        std::string s;
        AppendCap(s, name);
        return s;
    }

    // Writing cells past curses needs a terminal that addresses the cursor, keeps the last
    // column's character without scrolling (xenl) and, for colour, sets both colours.
    void ChooseDirectOutput() {
        direct_ = utf8_ && HasCap("cup") && HasCap("sgr0") && HasCap("clear") &&
                  (tigetflag(const_cast<char*>("xenl")) > 0 || tigetflag(const_cast<char*>("am")) <= 0) &&
                  (!colour_ || (HasCap("setaf") && HasCap("setab")));
        if (!direct_) return;
        clear_ = CapOrEmpty("clear");
        cup_ = tigetstr(const_cast<char*>("cup"));
    }

    const std::string& CursorAddress(int row, int col) {
        std::string& s = addresses_[static_cast<std::size_t>(row) * MaxScreenCols + col];
        if (s.empty()) {
            AppendWithoutDelays(s, tiparm(cup_.c_str(), row, col));
        }
        return s;
    }

    // The attribute byte as the terminal's SGR strings: from the plain state, the same choices
    // DrawCell makes.
    const std::string& AttrSgr(std::uint8_t attr) {
        std::string& s = sgr_[attr];
        if (!sgrMade_[attr]) {
            sgrMade_[attr] = true;
            AppendCap(s, "sgr0");
            std::uint8_t fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
            bool blink = (attr & 0x80) != 0;
            if (colour_) {
                int f = PcToCurses[fg & 7], b = PcToCurses[bg];
                if (sixteen_) {
                    if (fg & 8) f += 8;
                    if (blink) b += 8;
                } else {
                    if (fg & 8) AppendCap(s, "bold");
                    if (blink) AppendCap(s, "blink");
                }
                AppendWithoutDelays(s, tiparm(tigetstr(const_cast<char*>("setaf")), f));
                AppendWithoutDelays(s, tiparm(tigetstr(const_cast<char*>("setab")), b));
            } else {
                if (bg != 0) AppendCap(s, "rev");
                if (fg & 8) AppendCap(s, "bold");
                if ((fg & 7) == 1 && bg == 0) AppendCap(s, "smul");
                if (blink) AppendCap(s, "blink");
                if (fg == 0 && bg == 0) AppendCap(s, "invis");
            }
        }
        return s;
    }

    // The title row as start-up drew it; until then any row 1 counts as the title.
    static bool OnlyTitleOnRowOne(const ScreenCell* cells, int cols) {
        if (TitleRowMarked()) return std::memcmp(cells, TitleRowCells(), cols * sizeof(ScreenCell)) == 0;
        for (int c = 0; c < cols; ++c) {
            if (cells[c].Char != ' ' && cells[c].Char != 0) return false;
        }
        return true;
    }

    // Too small for the screen: narrower than 80 columns, or more than one row short of 25. A
    // screen laid out for a terminal since made smaller (a dialog open through the resize) shows
    // its upper-left part until it is laid out again.
    bool Hidden(int cols, int rows) const {
        return COLS < std::min(cols, MinScreenCols) || LINES < std::min(rows, MinScreenRows) - 1;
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
        if (!(fds[0].revents & (POLLIN | POLLHUP))) return;
        std::vector<InputEvent> events;
        if (!ReadAndDecode(events)) {
            ShutdownScreen();  // the terminal has gone
            std::_Exit(1);
        }
        while (InputHeld(decoder_)) {
            pollfd more{in_, POLLIN, 0};
            if (poll(&more, 1, SequenceGraceMs) > 0) {
                if (!ReadAndDecode(events)) break;
            } else {
                FlushInput(decoder_, events);
            }
        }
        if (lastCells_ != nullptr && Hidden(lastCols_, lastRows_)) HoldBack(events);
        DeliverInput(events);
    }

    // While the screen cannot be seen no key may act: all are dropped but Alt-X, which quits
    // (with the terminal restored), and the interrupt key, which ends the program as ever.
    static void HoldBack(std::vector<InputEvent>& events) {
        for (const InputEvent& ev : events) {
            if (ev.What == InputEvent::Key && ev.Code == MakeKeyCode(ScanX, 0) && (ev.Shift & ShiftAlt))
                QuitFromHiddenScreen();
        }
        std::erase_if(events, [](const InputEvent& ev) { return ev.What != InputEvent::CtrlBreak; });
    }

    void DiscardInput() override {
        if (!started_) return;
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
                if (poll(&more, 1, SequenceGraceMs) <= 0 || !ReadAndDecode(events)) FlushInput(decoder_, events);
            }
        }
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
            long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= static_cast<long>(milliseconds)) return;
            pollfd wake{WakePipe[0], POLLIN, 0};
            if (poll(&wake, 1, static_cast<int>(milliseconds - elapsed)) > 0) {
                char drain[64];
                ssize_t ignored = read(WakePipe[0], drain, sizeof drain);
                (void)ignored;
                Repaint();
            }
        }
    }

    void SleepUntilKey(std::uint32_t milliseconds) override {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (BufferedKeys() == 0) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= static_cast<long>(milliseconds)) return;
            PollInput(static_cast<int>(milliseconds - elapsed));
        }
    }

    void Bell() override {
        if (suspended_ || !started_) {
            WriteOut("\a");
        } else {
            beep();
        }
    }

    bool MouseReporting(bool on) override {
        if (!mouseCapable_ || !started_) return false;
        if (on != mouseOn_ && !suspended_) {
            WriteOut(on ? MouseOnBytes : MouseOffBytes);
        }
        mouseOn_ = on;
        return true;
    }

    void Suspend() override {
        if (!started_ || suspended_) return;
        if (mouseOn_) WriteOut(MouseOffBytes);
        if (keysApart_) WriteOut(KeysApartOffBytes);  // the child reads the keys as bytes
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
        clearok(curscr, TRUE);
        if (mouseOn_) WriteOut(MouseOnBytes);
        cursorVisibility_ = Unknown;
        full_ = true;
        refresh();
        if (keysApart_) WriteOut(KeysApartOnBytes);
    }

    void ConsoleText(std::string_view text) override {
        // The terminal in its normal mode makes every line feed a new line itself.
        termios modes{};
        bool newlineAddsReturn = tcgetattr(out_, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            auto code = static_cast<std::uint8_t>(ch);
            if (code == 13 && newlineAddsReturn && i + 1 < text.size() && text[i + 1] == '\n') continue;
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
        started_ = false;
        if (!suspended_) {
            if (mouseOn_) WriteOut(MouseOffBytes);
            if (keysApart_) WriteOut(KeysApartOffBytes);
            curs_set(1);
            endwin();
        }
        if (!cursorStyle_.empty()) WriteOut(CursorStyleBytes(0));
        RemoveSignals();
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
        if (outFile_ != nullptr) std::fflush(outFile_);
        while (!bytes.empty()) {
            ssize_t n = write(out_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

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

    // Without host texts now or last shown, both glyph lists are all empty.
    bool AllGlyphsSame() const { return (!glyphsAny_ && !shownGlyphsAny_) || glyphs_ == shownGlyphs_; }
    void KeepShownGlyphs() {
        if (glyphsAny_ || shownGlyphsAny_) shownGlyphs_ = glyphs_;
        shownGlyphsAny_ = glyphsAny_;
    }
    bool GlyphsSame(std::size_t first, int cols) const {
        if (!glyphsAny_ && !shownGlyphsAny_) return true;
        return std::equal(glyphs_.begin() + static_cast<std::ptrdiff_t>(first),
                          glyphs_.begin() + static_cast<std::ptrdiff_t>(first + cols),
                          shownGlyphs_.begin() + static_cast<std::ptrdiff_t>(first));
    }

    void DrawCell(int r, int c, ScreenCell cell, const std::string& glyph) {
        if (glyph == HostTextRightHalf) return;  // drawn with the wide character before it
        attr_t attrs = A_NORMAL;
        int pair = 0;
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
        attr_set(attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
        if (utf8_ && !glyph.empty()) {
            wchar_t wc[CCHARW_MAX + 1] = {};
            if (std::mbstowcs(wc, glyph.c_str(), CCHARW_MAX) == static_cast<std::size_t>(-1)) wc[0] = L'?';
            cchar_t cc;
            setcchar(&cc, wc, attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
            mvadd_wch(r, c, &cc);
        } else if (utf8_) {
            wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode[cell.Char]), L'\0'};
            cchar_t cc;
            setcchar(&cc, wc, attrs, static_cast<short>(pair > 0x7FFF ? 0 : pair), &pair);
            mvadd_wch(r, c, &cc);
        } else {
            mvaddch(r, c, AsciiOrAcs(cell.Char));
        }
    }

    std::string CursorStyleBytes(int style) {
        std::string s;
        AppendWithoutDelays(s, tiparm(cursorStyle_.c_str(), style));
        return s;
    }

    // The PC's scan-line shapes as a terminal has them: from the top line (or the line below it)
    // a block; three or more lines (the line editor's insert mode) a bar; fewer (overwrite, and
    // the normal cursor) an underline. All blink, as the PC cursor does.
    enum CursorShape { NoCursor, Underline, Block, Bar };
    static constexpr int CursorStyles[] = {0, 3, 1, 5};  // DECSCUSR: blinking underline, block, bar
    static CursorShape ShapeOf(const CursorView& cursor) {
        if (cursor.StartLine <= 1) return Block;
        return cursor.EndLine - cursor.StartLine + 1 >= 3 ? Bar : Underline;
    }

    void ShowCursor(const CursorView& cursor, int cols, int rows) {
        int row = cursor.Row - top_;
        bool hidden = (cursor.StartLine & 0x20) != 0 || cursor.Column < 1 || row < 1 ||
                      cursor.Column > cols || cursor.Column > COLS || cursor.Row > rows || row > LINES;
        CursorShape want = hidden ? NoCursor : ShapeOf(cursor);
        if (!hidden) move(row - 1, cursor.Column - 1);
        if (want != cursorVisibility_) {
            curs_set(want == NoCursor ? 0 : want == Block ? 2 : 1);
            if (want != NoCursor && !cursorStyle_.empty()) {
                refresh();
                WriteOut(CursorStyleBytes(CursorStyles[want]));
            }
            cursorVisibility_ = want;
        }
        leaveok(stdscr, hidden ? TRUE : FALSE);
    }

    void ShowTooSmall(int cols, int rows) {
        tooSmall_ = true;
        erase();
        if (direct_) clearok(curscr, TRUE);  // curses does not know what the cells left there
        attr_set(A_NORMAL, 0, nullptr);
        char text[120];
        std::snprintf(text, sizeof text, "Kestrelon needs a terminal of %d x %d; this one is %d x %d.",
                      std::min(cols, MinScreenCols), std::min(rows, MinScreenRows) - 1, COLS, LINES);
        mvaddnstr(LINES / 2, 0, text, COLS);
        if (LINES > 1) mvaddnstr(LINES / 2 + 1, 0, "Make the window larger to continue.", COLS);
        curs_set(0);
        cursorVisibility_ = NoCursor;
        refresh();
    }

    // Before the description is used: one that cannot place the cursor (dumb, a printing
    // terminal) cannot show the screen.
    static bool Usable(const char* term, std::string& refusal) {
        int status = 0;
        TERMINAL* saved = cur_term;
        if (setupterm(term, -1, &status) != OK) {
            refusal = "no terminal description for it";
            set_curterm(saved);
            return false;
        }
        const char* cup = tigetstr(const_cast<char*>("cup"));
        bool ok = cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0' && !tigetflag(const_cast<char*>("hc"));
        del_curterm(cur_term);
        set_curterm(saved);
        if (!ok) refusal = "it cannot place the cursor";
        return ok;
    }

    static bool HasCap(const char* name) {
        const char* s = tigetstr(const_cast<char*>(name));
        return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0';
    }

    void TakeResize() {
        if (!Resized) return;
        Resized = 0;
        winsize ws{};
        if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
        erase();
        clearok(curscr, TRUE);
        full_ = true;
    }

    void Repaint() {
        if (lastCells_ != nullptr) Show(lastCells_, lastCols_, lastRows_, lastCursor_);
    }


    void BuildRestoreBytes() {
        std::string bytes = MouseOffBytes;
        if (keysApart_) bytes += KeysApartOffBytes;
        AppendCap(bytes, "rmkx");
        AppendCap(bytes, "sgr0");
        AppendCap(bytes, "cnorm");
        AppendCap(bytes, "rmcup");
        if (!cursorStyle_.empty()) bytes += CursorStyleBytes(0);
        SignalRestoreLength = std::min(bytes.size(), sizeof SignalRestoreBytes);
        std::memcpy(SignalRestoreBytes, bytes.data(), SignalRestoreLength);
    }

    void InstallSignals() {
        if (WakePipe[0] < 0 && pipe(WakePipe) == 0) {
            for (int fd : WakePipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        struct sigaction sa{};
        sa.sa_handler = RestoreFromSignal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
            sigaction(FatalSignals[i], &sa, &SavedActions[i]);
        struct sigaction winch{};
        winch.sa_handler = OnWinch;
        sigemptyset(&winch.sa_mask);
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
    bool keysApart_ = false;  // the terminal is asked to report the one-byte Ctrl keys apart
    bool full_ = true, tooSmall_ = false;
    static constexpr int Unknown = -1;
    int cursorVisibility_ = Unknown;
    int top_ = 0;  // the first video row shown, 0-based
    CursorView shownCursor_{};
    bool direct_ = false;
    std::string clear_, cup_;
    std::string addresses_[MaxScreenCols * MaxScreenRows];
    std::string sgr_[256];
    bool sgrMade_[256] = {};
    std::string cursorStyle_;
    std::string clearBytes_;  // the terminal's own clear-screen sequence
    KeyDecoder decoder_;
    std::vector<ScreenCell> shown_;
    std::vector<std::string> glyphs_, shownGlyphs_;  // host texts: now, and as last shown
    bool glyphsAny_ = false, shownGlyphsAny_ = false;  // false: that list is all empty
    const ScreenCell* lastCells_ = nullptr;
    int lastCols_ = 0, lastRows_ = 0;
    CursorView lastCursor_{};
};

}  // namespace

std::unique_ptr<Presenter> MakeTerminalPresenter(int inputFd, int outputFd, const char* term, std::string* refusal) {
    auto p = std::make_unique<TerminalPresenter>(inputFd, outputFd);
    std::string why;
    if (!p->Start(term, why)) {
        if (refusal != nullptr) *refusal = why;
        return nullptr;
    }
    return p;
}
