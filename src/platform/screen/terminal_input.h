// The terminal's input: raw bytes read from its descriptor and decoded by the key decoder (not
// by curses), with a sequence split over two reads waited for.
#pragma once

#include <vector>

#include "platform/screen/key_decoder.h"

class TerminalInput {
 public:
  explicit TerminalInput(int in) : in_(in) {}

  // The decoder for the terminal named term: its family, and the key sequences the
  // description curses has current gives.
  void Start(const char* term);
  // Reads what has arrived and what follows within the wait for a split sequence; false when
  // nothing could be read (the terminal has gone).
  bool Read(std::vector<InputEvent>& events);
  // A key asked for on the plain DOS screen (a pause after a child program): the terminal
  // stays in its normal mode but for the moment of reading, which takes single keys unechoed
  // and leaves Ctrl-C to be Ctrl-Break. What is read is delivered.
  void PollOnDosScreen(int timeoutMs);
  // Drops what has been typed and not yet read.
  void Discard();

  // While the screen cannot be seen no key may act: all are dropped but Alt-X, which quits
  // (with the terminal restored), and the interrupt key, which ends the program as ever.
  static void HoldBack(std::vector<InputEvent>& events);

 private:
  bool ReadAndDecode(std::vector<InputEvent>& events);

  int in_;
  KeyDecoder decoder_;
};
