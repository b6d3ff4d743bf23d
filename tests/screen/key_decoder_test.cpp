// Terminal bytes to BIOS key codes, per terminal, from the bytes each one sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepage/cp437.h"
#include "platform/screen/key_decoder.h"
#include "platform/screen/keyboard.h"

namespace {

// A key as the PC BIOS gives it: scan code in the high byte, character in the low byte. 0x1C0D is
// scan code 1C with carriage return, and F1 has no character, so its low byte is 0. Characters
// outside ASCII are expected with scan code 0, as in 0x0082. Shift holds the modifier bits seen
// with the key, and both fields count in a comparison.
struct Key {
  std::uint16_t Code;
  std::uint8_t Shift;
  bool operator==(const Key&) const = default;
};

// Lets a failed comparison print a key as hexadecimal, such as 320D, a slash and the modifier
// bits, instead of raw bytes. The longest result is 7 characters, well within the buffer.
std::ostream& operator<<(std::ostream& os, const Key& k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X/%X", k.Code, k.Shift);
  return os << buf;
}

// Bytes that arrive together with nothing behind them.
std::vector<Key> Keys(TerminalFamily family, std::string_view bytes) {
  // A new decoder for each call, so bytes held back by one case cannot leak into the next.
  KeyDecoder decoder;
  decoder.Family = family;
  std::vector<InputEvent> events;
  DecodeInput(decoder, bytes, events);
  // Says that no more bytes are coming. A lone Esc is held until then, since it may begin a
  // sequence; the flush turns it into the Esc key, while an unfinished longer sequence is dropped.
  FlushInput(decoder, events);
  std::vector<Key> keys;
  // Mouse events carry no key and are left out. Ctrl-Break is another kind of event but stays in,
  // as code 0 with the Ctrl bit.
  for (const InputEvent& e : events)
    if (e.What != InputEvent::Mouse) keys.push_back({e.Code, e.Shift});
  return keys;
}

// One table row: the bytes a terminal sends and the single key they must give. Name labels the row
// in a failure message.
struct Case {
  const char* Name;
  std::string Bytes;
  Key Want;
};

// Short names to keep the tables readable; combinations are written as C | S. They have to be
// constants: the or-ed value is an int, and putting a non-constant int into the 8-bit Shift field
// inside braces would not compile.
constexpr std::uint8_t C = ShiftCtrl, A = ShiftAlt, S = ShiftLeft;

// Decodes each row by itself and expects exactly one key from it, so both a lost key and a stray
// extra one fail. The count is asserted before got[0] is read, which would be out of range on an
// empty result; a wrong count also ends the rest of the table.
void CheckTable(TerminalFamily family, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Key> got = Keys(family, c.Bytes);
    ASSERT_EQ(got.size(), 1u) << c.Name;
    EXPECT_EQ(got[0], c.Want) << c.Name;
  }
}

TEST(KeyDecoder, XtermSequences) {
  // The modifier number is 1 plus the sum of Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and 3 is Alt.
  // It sits before the final byte, after a filler 1 where the key has no number of its own:
  // Ctrl-F1 is 1;5P and Ctrl-F5 is 15;5~. Cursor keys come with either [ or O after the Esc,
  // depending on the terminal's mode, and both must give the same code.
  CheckTable(TerminalFamily::Xterm, {
                                        {"F1", "\x1bOP", {0x3B00, 0}},
                                        {"F4", "\x1bOS", {0x3E00, 0}},
                                        {"F5", "\x1b[15~", {0x3F00, 0}},
                                        {"F10", "\x1b[21~", {0x4400, 0}},
                                        {"F11", "\x1b[23~", {0x8500, 0}},
                                        {"F12", "\x1b[24~", {0x8600, 0}},
                                        {"Shift-F1", "\x1b[1;2P", {0x5400, S}},
                                        {"Ctrl-F1", "\x1b[1;5P", {0x5E00, C}},
                                        {"Ctrl-F1 old form", "\x1bO5P", {0x5E00, C}},
                                        {"Alt-F1", "\x1b[1;3P", {0x6800, A}},
                                        {"Ctrl-F5", "\x1b[15;5~", {0x6200, C}},
                                        {"Alt-F12", "\x1b[24;3~", {0x8C00, A}},
                                        {"Home", "\x1b[H", {0x4700, 0}},
                                        {"Home app", "\x1bOH", {0x4700, 0}},
                                        {"End", "\x1b[F", {0x4F00, 0}},
                                        {"End app", "\x1bOF", {0x4F00, 0}},
                                        {"Up app", "\x1bOA", {0x4800, 0}},
                                        {"Down", "\x1b[B", {0x5000, 0}},
                                        {"Ctrl-Left", "\x1b[1;5D", {0x7300, C}},
                                        {"Ctrl-Right", "\x1b[1;5C", {0x7400, C}},
                                        {"Ctrl-Home", "\x1b[1;5H", {0x7700, C}},
                                        {"Ctrl-End", "\x1b[1;5F", {0x7500, C}},
                                        {"Ins", "\x1b[2~", {0x5200, 0}},
                                        {"Del", "\x1b[3~", {0x5300, 0}},
                                        {"PgUp", "\x1b[5~", {0x4900, 0}},
                                        {"Ctrl-PgDn", "\x1b[6;5~", {0x7600, C}},
                                        {"grey +", "\x1bOk", {0x4E2B, 0}},
                                        {"grey -", "\x1bOm", {0x4A2D, 0}},
                                        {"grey *", "\x1bOj", {0x372A, 0}},
                                        {"keypad Enter", "\x1bOM", {0x1C0D, 0}},
                                        {"Shift-Tab", "\x1b[Z", {0x0F00, S}},
                                        {"Ctrl-M (CSI u)", "\x1b[109;5u", {0x320D, C}},
                                        {"Ctrl-Backspace (CSI u)", "\x1b[127;5u", {0x0E7F, C}},
                                        {"Ctrl-M (modifyOtherKeys)", "\x1b[27;5;109~", {0x320D, C}},
                                    });
}

// A terminal asked to tell the one-byte keys apart (xterm's modifyOtherKeys, the kitty
// protocol's disambiguate flag, tmux with extended-keys) reports them, and any key with a
// modifier, as CSI 27 ; modifier ; code ~ or CSI code ; modifier u: each comes out as the PC
// keyboard gives it, so the keys that worked as single bytes keep working.
TEST(KeyDecoder, KeysReportedApartFromTheirBytes) {
  // Higher modifier bits follow the kitty protocol: 133 is 1 + 4 + 128, Ctrl with Num Lock, and
  // the lock is ignored; 33 is 1 + 32, Meta, and counts as Alt. After a colon come extras: 5:2 is
  // a repeat, which still gives the key, and 109:77 adds an alternate code, which is skipped.
  // Ctrl-M must keep M's scan code, 0x320D, to differ from Enter's 0x1C0D. When Alt and Ctrl are
  // both down the code is Alt's, with character 0. Shift-A gives a capital whether the terminal
  // sends 65 or 97.
  CheckTable(TerminalFamily::Xterm, {
                                        {"Ctrl-M (modifyOtherKeys)", "\x1b[27;5;109~", {0x320D, C}},
                                        {"Ctrl-M (CSI u)", "\x1b[109;5u", {0x320D, C}},
                                        {"Ctrl-Shift-M (CSI u)", "\x1b[109;6u", {0x320D, C | S}},
                                        {"Ctrl-Shift-M (modifyOtherKeys, capital)", "\x1b[27;6;77~", {0x320D, C | S}},
                                        {"Ctrl-H (modifyOtherKeys)", "\x1b[27;5;104~", {0x2308, C}},
                                        {"Ctrl-H (CSI u)", "\x1b[104;5u", {0x2308, C}},
                                        {"Ctrl-I (modifyOtherKeys)", "\x1b[27;5;105~", {0x1709, C}},
                                        {"Ctrl-I (CSI u)", "\x1b[105;5u", {0x1709, C}},
                                        {"Ctrl-J (CSI u)", "\x1b[106;5u", {0x240A, C}},
                                        {"Ctrl-[ (CSI u)", "\x1b[91;5u", {0x1A1B, C}},
                                        {"Ctrl-E (modifyOtherKeys)", "\x1b[27;5;101~", {0x1205, C}},
                                        {"Ctrl-T (CSI u)", "\x1b[116;5u", {0x1414, C}},
                                        {"Ctrl-2 (CSI u)", "\x1b[50;5u", {0x0300, C}},
                                        {"Ctrl-6 (modifyOtherKeys)", "\x1b[27;5;54~", {0x071E, C}},
                                        {"Ctrl-minus (CSI u)", "\x1b[45;5u", {0x0C1F, C}},
                                        {"Enter with Ctrl", "\x1b[13;5u", {0x1C0A, C}},
                                        {"Enter with Shift", "\x1b[27;2;13~", {0x1C0D, S}},
                                        {"Enter with Alt", "\x1b[13;3u", {0x1C00, A}},
                                        {"Tab with Shift (CSI u)", "\x1b[9;2u", {0x0F00, S}},
                                        {"Tab with Ctrl", "\x1b[27;5;9~", {0x9400, C}},
                                        {"Tab with Alt", "\x1b[9;3u", {0xA500, A}},
                                        {"Backspace with Ctrl", "\x1b[127;5u", {0x0E7F, C}},
                                        {"Backspace with Ctrl (^H form)", "\x1b[27;5;8~", {0x0E7F, C}},
                                        {"Backspace with Shift", "\x1b[27;2;127~", {0x0E08, S}},
                                        {"Backspace with Alt", "\x1b[127;3u", {0x0E00, A}},
                                        {"Esc (kitty)", "\x1b[27u", {0x011B, 0}},
                                        {"Esc with Ctrl", "\x1b[27;5u", {0x011B, C}},
                                        {"Esc with Alt", "\x1b[27;3u", {0x0100, A}},
                                        {"Space with Ctrl", "\x1b[32;5u", {0x3920, C}},
                                        {"Alt-X (CSI u)", "\x1b[120;3u", {0x2D00, A}},
                                        {"Alt-X (modifyOtherKeys)", "\x1b[27;3;120~", {0x2D00, A}},
                                        {"Alt-Shift-X", "\x1b[120;4u", {0x2D00, A | S}},
                                        {"Ctrl-Alt-M", "\x1b[109;7u", {0x3200, A | C}},
                                        {"Alt-M", "\x1b[109;3u", {0x3200, A}},
                                        {"Alt-1", "\x1b[27;3;49~", {0x7800, A}},
                                        {"Shift-A (modifyOtherKeys, capital)", "\x1b[27;2;65~", {0x1E41, S}},
                                        {"Shift-A (lower-case code)", "\x1b[97;2u", {0x1E41, S}},
                                        {"Shift-8 as *", "\x1b[27;2;42~", {0x092A, S}},
                                        {"Ctrl-M with Num Lock on", "\x1b[109;133u", {0x320D, C}},
                                        {"Ctrl-M as a repeat", "\x1b[109;5:2u", {0x320D, C}},
                                        {"Ctrl-M with its alternate keys", "\x1b[109:77;5u", {0x320D, C}},
                                        {"Alt-X with kitty's Meta", "\x1b[120;33u", {0x2D00, A}},
                                        {"e-acute", "\x1b[233u", {0x0082, 0}},
                                        {"keypad +", "\x1b[57413u", {0x4E2B, 0}},
                                        {"keypad -", "\x1b[57412u", {0x4A2D, 0}},
                                        {"keypad *", "\x1b[57411u", {0x372A, 0}},
                                        {"keypad /", "\x1b[57410u", {0x352F, 0}},
                                        {"keypad Enter", "\x1b[57414u", {0x1C0D, 0}},
                                        {"keypad Ctrl-Enter", "\x1b[57414;5u", {0x1C0A, C}},
                                        {"keypad 7", "\x1b[57406u", {0x4737, 0}},
                                        {"keypad 0", "\x1b[57399u", {0x5230, 0}},
                                        {"keypad point", "\x1b[57409u", {0x532E, 0}},
                                        {"keypad =", "\x1b[57415u", {0x0D3D, 0}},
                                        {"keypad Home", "\x1b[57423u", {0x4700, 0}},
                                        {"keypad Ctrl-Left", "\x1b[57417;5u", {0x7300, C}},
                                        {"keypad Del", "\x1b[57426u", {0x5300, 0}},
                                        {"keypad centre", "\x1b[57427~", {0x4C00, 0}},
                                        {"F3 (kitty)", "\x1b[13~", {0x3D00, 0}},
                                        {"Ctrl-F1 (kitty)", "\x1b[1;5P", {0x5E00, C}},
                                    });
  // Ctrl-C stays the interrupt key, Ctrl-Break, in both forms.
  for (std::string_view bytes : {"\x1b[99;5u", "\x1b[27;5;99~", "\x1b[99;6u"}) {
    // Decoded here and not through Keys, because Keys drops the kind of event and that kind is
    // what matters: an interrupt, not a C key with Ctrl. Adding Shift, modifier 6, makes no
    // difference.
    KeyDecoder d;
    std::vector<InputEvent> events;
    DecodeInput(d, bytes, events);
    // The leading Esc is cut from the failure text so that printing it does not send the terminal
    // a control sequence.
    ASSERT_EQ(events.size(), 1u) << bytes.substr(1);
    EXPECT_EQ(events[0].What, InputEvent::CtrlBreak) << bytes.substr(1);
  }
  // A key let go, keys the PC has not (F13, Caps Lock, the keypad separator, Ctrl-1, Alt with
  // a letter of another alphabet), and the terminal's answer about its flags are no keys.
  for (const char* bytes :
       {"\x1b[109;5:3u", "\x1b[57376u", "\x1b[57358u", "\x1b[57416u", "\x1b[49;5u", "\x1b[233;3u", "\x1b[?1u"})
    EXPECT_TRUE(Keys(TerminalFamily::Xterm, bytes).empty()) << bytes + 1;
}

TEST(KeyDecoder, TmuxAndScreenSequences) {
  // These terminals send Home and End as numbered keys, 1~ and 4~, where xterm uses the letters H
  // and F. The Xterm family accepts both forms, so they need no family of their own.
  CheckTable(TerminalFamily::Xterm, {
                                        {"Home", "\x1b[1~", {0x4700, 0}},
                                        {"End", "\x1b[4~", {0x4F00, 0}},
                                        {"Ctrl-Home", "\x1b[1;5H", {0x7700, C}},
                                        {"Ctrl-F1", "\x1b[1;5P", {0x5E00, C}},
                                        {"grey +", "\x1bOk", {0x4E2B, 0}},
                                        {"Alt-X", "\x1bx", {0x2D00, A}},
                                    });
}

TEST(KeyDecoder, LinuxConsoleSequences) {
  // The console marks F1 to F5 with a second bracket and a letter, and gives shifted function keys
  // numbers of their own instead of a modifier. Those numbers have gaps: Shift-F1 is 25 but
  // Shift-F8 is 34, so the key cannot be found by adding an offset.
  CheckTable(TerminalFamily::Linux, {
                                        {"F1", "\x1b[[A", {0x3B00, 0}},
                                        {"F5", "\x1b[[E", {0x3F00, 0}},
                                        {"F6", "\x1b[17~", {0x4000, 0}},
                                        {"F12", "\x1b[24~", {0x8600, 0}},
                                        {"Shift-F1", "\x1b[25~", {0x5400, S}},
                                        {"Shift-F8", "\x1b[34~", {0x5B00, S}},
                                        {"Home", "\x1b[1~", {0x4700, 0}},
                                        {"End", "\x1b[4~", {0x4F00, 0}},
                                        {"grey + (application keypad)", "\x1bOl", {0x4E2B, 0}},
                                        {"grey - (application keypad)", "\x1bOS", {0x4A2D, 0}},
                                        {"grey * (application keypad)", "\x1bOR", {0x372A, 0}},
                                        {"keypad 7", "\x1bOw", {0x4737, 0}},
                                    });
  // The same bytes mean different keys in the two families: Esc O S is F4 for xterm and the grey
  // minus on the Linux console. This is why the decoder has to know its family before it reads
  // input.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1bOS"), (std::vector<Key>{{0x3E00, 0}}));  // F4 there
  EXPECT_TRUE(Keys(TerminalFamily::Linux, "\x1bOP").empty());                         // Num Lock is no key
}

TEST(KeyDecoder, RxvtSequences) {
  // In rxvt's forms the modifier is in the final byte: ^ for Ctrl and $ for Shift in place of ~,
  // and a small letter for a modified arrow, after O for Ctrl and after [ for Shift. An Esc in
  // front of a complete sequence adds Alt, which changes the code as well: Up is 0x4800 and Alt-Up
  // 0x9800.
  CheckTable(TerminalFamily::Xterm, {
                                        {"Home", "\x1b[7~", {0x4700, 0}},
                                        {"End", "\x1b[8~", {0x4F00, 0}},
                                        {"Ctrl-F1", "\x1b[11^", {0x5E00, C}},
                                        {"Shift-Ins", "\x1b[2$", {0x5200, S}},
                                        {"Ctrl-Left", "\x1bOd", {0x7300, C}},
                                        {"Shift-Up", "\x1b[a", {0x4800, S}},
                                        {"Alt-Up (Esc prefix)", "\x1b\x1b[A", {0x9800, A}},
                                    });
}

TEST(KeyDecoder, SingleBytesAndAltForms) {
  // A plain byte tells less than a reported key. Shift is inferred from the character, as for A
  // and *, but Esc X gives Alt alone, while the CSI form of Alt-Shift-X also carries Shift. Byte
  // 0D has to be Enter and 09 Tab; 08 is read as Ctrl-H because Backspace sends 7F. Esc [ also
  // begins most sequences and becomes Alt-[ when nothing follows. The Esc in the Alt-digit rows is
  // a separate literal because a hex escape would swallow the digit after it.
  CheckTable(TerminalFamily::Xterm, {
                                        {"a", "a", {0x1E61, 0}},
                                        {"A", "A", {0x1E41, S}},
                                        {"8 key's *", "*", {0x092A, S}},
                                        {"=", "=", {0x0D3D, 0}},
                                        {"space", " ", {0x3920, 0}},
                                        {"Enter", "\r", {0x1C0D, 0}},
                                        {"Tab", "\t", {0x0F09, 0}},
                                        {"Backspace", "\x7f", {0x0E08, 0}},
                                        {"Ctrl-A", "\x01", {0x1E01, C}},
                                        {"Ctrl-E", "\x05", {0x1205, C}},
                                        {"Ctrl-Z", "\x1a", {0x2C1A, C}},
                                        {"Ctrl-H", "\x08", {0x2308, C}},
                                        {"Ctrl-Break", "\x03", {0x0000, C}},
                                        {"Alt-X", "\x1bx", {0x2D00, A}},
                                        {"Alt-Shift-X", "\x1bX", {0x2D00, A}},
                                        {"Alt-S", "\x1bs", {0x1F00, A}},
                                        {"Alt-1",
                                         "\x1b"
                                         "1",
                                         {0x7800, A}},
                                        {"Alt-0",
                                         "\x1b"
                                         "0",
                                         {0x8100, A}},
                                        {"Alt-[ typed", "\x1b[", {0x1A00, A}},
                                        {"CP437 e-acute from UTF-8", "\xc3\xa9", {0x0082, 0}},
                                        {"CP437 box line from UTF-8", "\xe2\x94\x80", {0x00C4, 0}},
                                    });
}

TEST(KeyDecoder, EscAloneIsTheEscKeyOnlyWhenNothingIsWaitingBehindIt) {
  KeyDecoder d;
  std::vector<InputEvent> events;
  DecodeInput(d, "\x1b", events);
  EXPECT_TRUE(events.empty());
  // InputHeld tells the caller that bytes are waiting for a decision, which a later byte or a
  // flush will bring.
  EXPECT_TRUE(InputHeld(d));
  DecodeInput(d, "x", events);  // the next byte came before the decoder was flushed: Alt-X
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 0x2D00);

  // DecodeInput appends to the list, so the Alt-X found above has to be cleared before counting
  // again.
  events.clear();
  DecodeInput(d, "\x1b", events);
  FlushInput(d, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Code, 0x011B);
  EXPECT_FALSE(InputHeld(d));

  // A second Esc does not make Alt-Esc: each becomes a key of its own.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1b\x1b"), (std::vector<Key>{{0x011B, 0}, {0x011B, 0}}));
  // The first Esc is given out alone and the second one joins the x. This differs from rxvt's
  // Alt-Up, where a whole sequence follows the second Esc.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1b\x1bx"), (std::vector<Key>{{0x011B, 0}, {0x2D00, A}}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  std::vector<InputEvent> events;
  // The cuts fall inside the parameters, before the final byte and inside a three-byte UTF-8
  // character, so five reads must give two keys. No flush comes between them, as it would end the
  // wait for the rest.
  for (std::string_view part : {"\x1b[1", ";5", "P", "\xe2\x94", "\x80"}) DecodeInput(d, part, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Code, 0x5E00);
  EXPECT_EQ(events[1].Code, 0x00C4);
}

TEST(KeyDecoder, UnknownAndUnfinishedSequencesAreDroppedWhole) {
  // An unknown sequence is read up to its final byte and then discarded. If it were given up
  // earlier, its tail would arrive as typed characters, here 99~ in front of the a.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1b[99~a"), (std::vector<Key>{{0x1E61, 0}}));
  // A terminal's reply about itself has the same shape as a key sequence and must not type
  // anything either.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1b[?1;2cb"), (std::vector<Key>{{0x3062, 0}}));
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1bOzq"), (std::vector<Key>{{0x1071, 0}}));
  // Cut off before its final byte, the sequence gives nothing at the flush, not even an Esc key.
  EXPECT_TRUE(Keys(TerminalFamily::Xterm, "\x1b[1;5").empty());
  // FF cannot occur in UTF-8, and C3 is a first byte whose second is missing.
  EXPECT_TRUE(Keys(TerminalFamily::Xterm, "\xff\xc3").empty());
  EXPECT_TRUE(Keys(TerminalFamily::Xterm, "\xe2\x98\x83").empty());  // a snowman has no CP437 code
  // An Esc in the middle of a sequence starts a new one. The abandoned Esc [ is dropped here and
  // does not become Alt-[, because more bytes followed it.
  EXPECT_EQ(Keys(TerminalFamily::Xterm, "\x1b[\x1b[A"), (std::vector<Key>{{0x4800, 0}}));
}

TEST(KeyDecoder, MouseReportsInBothForms) {
  KeyDecoder d;
  std::vector<InputEvent> events;
  // In this form the numbers are button, column and row, with M for a press and m for a release.
  // 35 is 32 + 3, motion with no button held, and 65 is 64 + 1, the wheel turned down.
  DecodeInput(d, "\x1b[<0;10;5M\x1b[<35;12;6M\x1b[<2;12;6M\x1b[<2;12;6m\x1b[<65;1;1M", events);
  // The older form sends three single bytes, each with 32 added to keep it printable: button 1,
  // column 40 and row 20. In the release below, # is 32 + 3 and each ! is 32 + 1.
  std::string x10 = "\x1b[M";
  x10 += static_cast<char>(32 + 1);  // middle pressed
  x10 += static_cast<char>(32 + 40);
  x10 += static_cast<char>(32 + 20);
  x10 += "\x1b[M#!!";  // X10 release: which button is not said
  DecodeInput(d, x10, events);
  // Five reports in the first form and two in the older one; the count must hold before the loop
  // indexes the list.
  ASSERT_EQ(events.size(), 7u);
  for (const InputEvent& e : events) EXPECT_EQ(e.What, InputEvent::Mouse);
  // A button of -1 means the report names no single button, and the loop then leaves that field
  // unchecked.
  struct Want {
    MouseReport::Action what;
    int button, column, row;
  } want[] = {
      {MouseReport::Press, 0, 10, 5},      {MouseReport::Motion, -1, 12, 6},   {MouseReport::Press, 2, 12, 6},
      {MouseReport::Release, 2, 12, 6},    {MouseReport::WheelDown, -1, 1, 1}, {MouseReport::Press, 1, 40, 20},
      {MouseReport::ReleaseAll, -1, 1, 1},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(events[i].Pointer.What, want[i].what) << i;
    if (want[i].button >= 0) {
      EXPECT_EQ(events[i].Pointer.Button, want[i].button) << i;
    }
    EXPECT_EQ(events[i].Pointer.Column, want[i].column) << i;
    EXPECT_EQ(events[i].Pointer.Row, want[i].row) << i;
  }
}

// Every upper-half CP437 character written as UTF-8 (as the screen shows it) reads back as
// itself when typed: the table has no two codes on one character.
TEST(KeyDecoder, EveryUpperCp437CharacterRoundTripsThroughUtf8) {
  for (int code = 0x80; code < 0x100; ++code) {
    std::string bytes;
    AppendUtf8(bytes, Cp437ToUnicode[code]);
    // The expected code is the CP437 value with scan code 0, so 0x82 comes back as 0x0082. If two
    // codes shared a character, the way back could give just one of them and the other would fail
    // here.
    EXPECT_EQ(Keys(TerminalFamily::Xterm, bytes), (std::vector<Key>{{static_cast<std::uint16_t>(code), 0}}))
        << std::hex << code;
  }
  // Below 0x20 the table holds the picture shown for a code, not the control character. The loop
  // starts at 0x80 and does not reach these.
  EXPECT_EQ(Cp437ToUnicode[0x04], U'\u2666');  // the diamond
}

TEST(KeyDecoder, FamilyFromTerm) {
  // The Linux console is picked out by name; the other names tried here, an empty one included,
  // get the Xterm family.
  EXPECT_EQ(FamilyOfTerm("linux"), TerminalFamily::Linux);
  for (const char* t : {"xterm-256color", "screen", "tmux-256color", "rxvt-unicode", ""})
    EXPECT_EQ(FamilyOfTerm(t), TerminalFamily::Xterm) << t;
}

}  // namespace

namespace {

// Sequences from a terminal's description come before the built-in table: keys the table does
// not know, and keys it reads otherwise for the family, arrive as the description names them.
TEST(KeyDecoder, TerminalDescriptionSequencesComeFirst) {
  // One decoder serves the whole test, because the sequences added to it must still be there in
  // the later checks. The Linux family is chosen so that Esc O P has a built-in meaning for the
  // description to override.
  KeyDecoder decoder;
  decoder.Family = TerminalFamily::Linux;
  // A capability name, the bytes listed for it, and whether AddTermKey should accept the pair.
  struct Cap {
    const char* Name;
    const char* Bytes;
    bool Taken;
  };
  // The order matters: kf2 is refused because kf1 has already claimed the same bytes, and with kf2
  // first the result would be the other way round.
  const Cap caps[] = {
      {"kf1", "\x1bOP", true},                                // the Linux family takes this for Num Lock
      {"kf10", "\x1b[OY", true},                              // no built-in form
      {"kf13", "\x1b[OA", false},                             // terminals number kf13 and above differently
      {"kf23", "\x1b[11^", false},                            // rxvt's Ctrl-F1, not Shift-F11
      {"kLFT", "\x1b[OD", true},                              // Shift-Left
      {"khome", "\x1b[ZZ", true},  {"kcub1", "\x08", false},  // a bare control byte stays Ctrl-H
      {"kmous", "\x1b[M", false},                             // no key
      {"kf2", "\x1bOP", false},                               // the first capability of a sequence names it
  };
  for (const Cap& c : caps) EXPECT_EQ(AddTermKey(decoder, c.Name, c.Bytes), c.Taken) << c.Name;
  // Unlike Keys, this works on the shared decoder, so added sequences and held bytes carry over
  // between calls. Passing false for flush imitates a read that ends in the middle of a sequence.
  auto decode = [&](std::string_view bytes, bool flush) {
    std::vector<InputEvent> events;
    DecodeInput(decoder, bytes, events);
    if (flush) FlushInput(decoder, events);
    std::vector<Key> keys;
    for (const InputEvent& e : events) keys.push_back({e.Code, e.Shift});
    return keys;
  };
  // Without the added kf1 this family gives no key at all for these bytes.
  EXPECT_EQ(decode("\x1bOP", true), (std::vector<Key>{{0x3B00, 0}}));
  // Three added sequences in one read, each ending at the right byte. kLFT brings its own Shift
  // bit, though the bytes contain no modifier number.
  EXPECT_EQ(decode("\x1b[OY\x1b[OD\x1b[ZZ", true), (std::vector<Key>{{0x4400, 0}, {0x4B00, S}, {0x4700, 0}}));
  // The refused kf23 left no trace, so these bytes still mean Ctrl-F1.
  EXPECT_EQ(decode("\x1b[11^", true), (std::vector<Key>{{0x5E00, C}}));  // the built-in rxvt form
  // Split over two reads: held until the rest comes.
  EXPECT_TRUE(decode("\x1b[O", false).empty());
  // The single byte completes the held Esc [ O into kf10. Had the start been dropped, a plain Y
  // would have come out.
  EXPECT_EQ(decode("Y", false), (std::vector<Key>{{0x4400, 0}}));
  // The built-in table still answers for everything else.
  EXPECT_EQ(decode("\x1b[[A\x1b[15~\x08x", true),
            (std::vector<Key>{{0x3B00, 0}, {0x3F00, 0}, {0x2308, C}, {0x2D78, 0}}));
}

}  // namespace
