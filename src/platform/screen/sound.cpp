// The speaker and the delay. A terminal has one sound, its bell: the speaker rings it when it
// starts sounding, and a tune keeps its length.
#include "platform/screen/sound.h"

#include "platform/screen/presenter.h"
#include "platform/screen/screen.h"

namespace {

bool Sounding = false;

void Tone(std::uint16_t hertz, std::uint16_t milliseconds) {
  SpeakerOn(hertz);
  WaitMs(milliseconds);
}

}  // namespace

void SpeakerOn(std::uint16_t hertz) {
  if (hertz <= 18) return;  // below what the timer divisor can hold
  if (!Sounding) ActivePresenter().Bell();
  Sounding = true;
}

void SpeakerOff() { Sounding = false; }

bool SpeakerSounding() { return Sounding; }

void WaitMs(std::uint16_t milliseconds) {
  if (milliseconds == 0) return;
  UpdateScreen();
  ActivePresenter().Sleep(milliseconds);
}

void WaitMsOrKey(std::uint16_t milliseconds) {
  if (milliseconds == 0) return;
  UpdateScreen();
  ActivePresenter().SleepUntilKey(milliseconds);
}

namespace {
const std::uint8_t SilentByDefault = 0;
const std::uint8_t* SoundSwitch = &SilentByDefault;
}  // namespace

void BindSoundSwitch(const std::uint8_t* on) { SoundSwitch = on ? on : &SilentByDefault; }

void Alarm() {
  if (!*SoundSwitch) return;
  Tone(1400, 200);
  Tone(1000, 300);
  SpeakerOff();
}

void Chime() {
  if (!*SoundSwitch) return;
  Tone(800, 100);
  Tone(1000, 100);
  Tone(1200, 100);
  SpeakerOff();
}
