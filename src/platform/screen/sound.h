// The speaker, the tunes and the millisecond delay.
//
// A terminal has no tone generator: switching the speaker on rings the terminal bell once, and
// the tunes keep their timing. Alarm and Chime play only while the sound switch is set.
#pragma once

#include <cstdint>

void SpeakerOn(std::uint16_t hertz);  // 18 Hz and below: ignored
void SpeakerOff();
bool SpeakerSounding();
// A real sleep (the screen is shown first); 0 returns at once.
void WaitMs(std::uint16_t milliseconds);
// WaitMs that a key ends at once (the key stays in the buffer); mouse reports do not end it.
void WaitMsOrKey(std::uint16_t milliseconds);
// The byte Alarm and Chime read on each call (the settings record's switch, bound before
// main by app/floor_bindings.cpp); null or never bound: silent.
void BindSoundSwitch(const std::uint8_t* on);
void Alarm();  // 1400 Hz 200 ms, 1000 Hz 300 ms
void Chime();  // 800, 1000, 1200 Hz, 100 ms each
