// The settings record's shipped defaults, as initialised data of the executable.
#include "core/settings.h"

namespace {

constexpr std::uint8_t ColourDefaults[AttrCount] = {
    0x71, 0x0C, 0x70, 0x70, 0x79, 0x71, 0x71, 0x1F, 0x71, 0x70,  //  0.. 9
    0x74, 0x74, 0x1F, 0x74, 0x0E, 0x0E, 0x1F, 0x1F, 0x1E, 0x5F,  // 10..19
    0x5F, 0x5F, 0x1F, 0x1F, 0x1E, 0x4F, 0x4F, 0x4F, 0x1F, 0x1F,  // 20..29
    0x1E, 0x1F, 0x1F, 0x1E, 0x1F, 0x1F, 0x1E, 0x4F, 0x4F, 0x4E,  // 30..39
    0x1E, 0x1E, 0x1F, 0x1E, 0x1F, 0x1E, 0x1F, 0x1E, 0x1E, 0x5F,  // 40..49
    0x5E, 0x5E, 0x1F, 0x1E, 0x1E, 0x4F, 0x4F, 0x4E, 0x5F, 0x5E,  // 50..59
    0x5E, 0x5F, 0x5E, 0x5E, 0x1F, 0x1E, 0x1E, 0x1F, 0x1F, 0x1E,  // 60..69
};

constexpr std::uint8_t MonoDefaults[AttrCount] = {
    0x0F, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x70, 0x0F, 0x07,  //  0.. 9
    0x07, 0x07, 0x70, 0x0F, 0x07, 0x0E, 0x07, 0x07, 0x0F, 0x07,  // 10..19
    0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07,  // 20..29
    0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F,  // 30..39
    0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07,  // 40..49
    0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07,  // 50..59
    0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F, 0x07, 0x07, 0x0F,  // 60..69
};

constexpr MaskSlot Slot(const char* mask, std::uint8_t enabled) {
  MaskSlot slot{};
  slot.Mask = mask;
  slot.Enabled = enabled;
  return slot;
}

// Evaluated at compile time, which SettingsData needs to be constant-initialised. The block starts
// value-initialised, so a field not assigned here keeps its zero or empty state.
constexpr SettingsBlock MakeDefaults() {
  SettingsBlock b{};
  // The limits in use start equal to the ordinary limits, not the Ems pair, which agrees with
  // EmsInUse being 0.
  b.FileLimitInUse = 250;
  b.DirLimitInUse = 50;
  b.MemberLimitInUse = 50;
  b.FileLimit = 250;
  b.DirLimit = 50;
  b.MemberLimit = 50;
  b.FileLimitEms = 500;
  b.DirLimitEms = 250;
  b.EmsInUse = 0;
  b.ArchiveSystem = 5;
  b.Reserved19 = 1;
  b.ZipTextFactor = "-EA2";
  b.ZipBinFactor = "-EB2";
  b.KeepDateOnConvert = 1;
  b.ProgramName = "KSTR";
  b.MousePresent = 1;
  b.PauseAfterOps = 1;
  b.Reserved536 = 1;
  b.SortAscending = 1;
  b.SortType = 1;
  b.LeftMask = "*.*";
  b.RightMask = "*.*";
  b.EditorName = "QEDIT";
  b.SoundOn = 1;
  b.Reserved907[0] = 1;
  b.Reserved907[1] = 1;
  const char* left[MaskSlotCount] = {"*.*", "*.PAS", "*.BAT", "*.TXT", "*.WKS", "*.PAS"};
  const char* right[MaskSlotCount] = {"*.*", "*.ARC", "*.PAK", "*.ZIP", "*.SAV", "*.IDX"};
  for (int i = 0; i < MaskSlotCount; ++i) {
    // Only the first slot starts enabled, and its mask matches the main mask set above; keep the
    // two in step when changing a default.
    b.LeftMaskList[i] = Slot(left[i], i == 0);
    b.RightMaskList[i] = Slot(right[i], i == 0);
  }
  for (int i = 0; i < AttrCount; ++i) {
    b.ColourAttrs[i] = ColourDefaults[i];
    b.MonoAttrs[i] = MonoDefaults[i];
  }
  return b;
}

constexpr SettingsBlock Defaults = MakeDefaults();

// Builds the marker and the block as one object, so their order in memory is fixed by the packed
// struct. FindSettingsBlock depends on the block following the last marker byte directly.
constexpr SettingsImage MakeImage() {
  SettingsImage image{};
  image.ColourScreen = 1;
  const char text[] = "marker";
  image.Marker[0] = 6;
  // Copies the six letters without the terminating zero; the length byte before them takes its
  // place.
  for (int i = 0; i < 6; ++i) image.Marker[1 + i] = std::uint8_t(text[i]);
  image.MarkerTail[0] = 0x99;
  image.MarkerTail[1] = 0x99;
  image.Block = Defaults;
  return image;
}

}  // namespace

// Writable, constant-initialised: it lands in .data, so the executable file carries the block
// right behind its marker bytes. "used" keeps it even when nothing in a build reads it.
[[gnu::used]] constinit SettingsImage SettingsData = MakeImage();

// Returns a separate constant object, so changes made through Settings do not reach it.
const SettingsBlock& DefaultSettings() { return Defaults; }

bool FindSettingsBlock(std::string_view file, std::size_t& offset) {
  const std::string marker = SettingsMarkerBytes();
  const std::size_t first = file.find(marker);
  // The second search starts one byte after the first hit. No marker or more than one gives false
  // and leaves offset untouched, because the place to write would be unknown or ambiguous.
  if (first == std::string_view::npos || file.find(marker, first + 1) != std::string_view::npos) return false;
  offset = first + marker.size();
  // A marker found at 1000 gives offset 1009, and the file must then hold at least 1009 + 1291 =
  // 2300 bytes. When it is shorter, offset has already been changed although the result is false.
  return offset + sizeof(SettingsBlock) <= file.size();
}

std::string SettingsMarkerBytes() {
  // Assembled from pieces so that no second copy of the sequence lands in the executable.
  std::string bytes(1, char(6));
  for (const char* part : {"ma", "rk", "er"}) bytes += part;
  bytes += char(0x99);
  bytes += char(0x99);
  return bytes;
}

namespace {

// Key of the scrambling routine; after the last key character it restarts at position 3.
constexpr std::uint8_t ScrambleKey[] = {13, 'K', 'e', 's', 't', 'r', 'e', 'l', 'o', 'n', '#', '7', 'q', 'W'};
constexpr int ScrambleRestart = 3;

}  // namespace

// The key position depends only on the index in the text, not on its content, so a second run
// meets the same key bytes and the XOR restores the characters.
std::string ScrambleText(std::string_view text) {
  const int keyLength = ScrambleKey[0];
  std::string out(CutText(text));
  int k = 1;
  for (char& ch : out) {
    ch = char(std::uint8_t(ch) ^ ScrambleKey[k]);
    k = (k + 1) % keyLength;
    if (k == 0) k = ScrambleRestart;
  }
  return out;
}
