/*
 * Pins the byte layout and default values of the settings block, so that a moved, resized or
 * re-valued field fails at a known offset. The first three tests check DefaultSettings() against
 * literal values, through a byte pointer or its fields. It then serves as the reference for the
 * global Settings and, through ExpectBlockBehindMarker, for the copy stored in two executable
 * files. The ScrambleText test stands apart from the block.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

TEST(Settings, DefaultsAtTheirOffsets) {
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&DefaultSettings());
  // Words are stored low byte first: 500 at offset 13 is F4 01, read as 244 + (1 << 8).
  auto word = [&](int offset) { return raw[offset] | (raw[offset + 1] << 8); };
  // A length byte, then the characters: "-EA2" at 20 is a 4 followed by bytes 21 to 24.
  auto text = [&](int offset) { return std::string(reinterpret_cast<const char*>(raw + offset + 1), raw[offset]); };

  EXPECT_EQ(word(1), 250);
  EXPECT_EQ(word(3), 50);
  EXPECT_EQ(word(5), 50);
  EXPECT_EQ(word(7), 250);
  EXPECT_EQ(word(9), 50);
  EXPECT_EQ(word(11), 50);
  EXPECT_EQ(word(13), 500);
  EXPECT_EQ(word(15), 250);
  const std::pair<int, int> bytes[] = {
      {0, 0},   {17, 0},  {18, 5},  {19, 1},  {38, 0},  {72, 0},  {73, 1},  {74, 0},  {424, 0}, {532, 0}, {533, 1},
      {534, 0}, {535, 1}, {536, 1}, {537, 1}, {698, 1}, {906, 1}, {907, 1}, {908, 1}, {916, 0}, {917, 0},
  };
  for (auto [offset, value] : bytes) EXPECT_EQ(raw[offset], value) << "offset " << offset;
  const std::pair<int, const char*> texts[] = {
      {20, "-EA2"}, {29, "-EB2"}, {75, ""},  {331, ""},    {411, "KSTR"}, {425, ""}, {452, ""}, {538, ""},
      {618, ""},    {699, ""},    {702, ""}, {705, "*.*"}, {718, "*.*"},  {731, ""}, {811, ""}, {891, "QEDIT"},
  };
  // An empty text needs only a zero length byte; what follows it is not looked at.
  for (auto [offset, value] : texts) EXPECT_EQ(text(offset), value) << "offset " << offset;
  // The runs are 39-71, 909-915 and 1086-1150; the last ends just before the colour table at 1151.
  for (int offset : {39, 909, 1086})
    for (int i = 0; i < (offset == 39 ? 33 : offset == 909 ? 7 : 65); ++i)
      EXPECT_EQ(raw[offset + i], 0) << "reserved at " << offset + i;
}

TEST(Settings, MaskListDefaults) {
  const char* left[] = {"*.*", "*.PAS", "*.BAT", "*.TXT", "*.WKS", "*.PAS"};
  const char* right[] = {"*.*", "*.ARC", "*.PAK", "*.ZIP", "*.SAV", "*.IDX"};
  const SettingsBlock& d = DefaultSettings();
  for (int i = 0; i < MaskSlotCount; ++i) {
    EXPECT_EQ(d.LeftMaskList[i].Mask.View(), left[i]);
    EXPECT_EQ(d.RightMaskList[i].Mask.View(), right[i]);
    // Only the first slot, "*.*", starts enabled in either list.
    EXPECT_EQ(d.LeftMaskList[i].Enabled, i == 0);
    EXPECT_EQ(d.RightMaskList[i].Enabled, i == 0);
  }
  // Slot 2 of the right list starts 14 bytes after the list.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&d);
  // The 5 is the length byte of "*.ARC", so six bytes are compared.
  EXPECT_EQ(std::memcmp(raw + 1002 + 14, "\x05*.ARC", 6), 0);
}

TEST(Settings, AttributeTablesSampledFromBothEnds) {
  const SettingsBlock& d = DefaultSettings();
  const std::uint8_t* raw = reinterpret_cast<const std::uint8_t*>(&d);
  const struct {
    int Pos;
    std::uint8_t Colour, Mono;
  } samples[] = {
      {0, 0x71, 0x0F},  {1, 0x0C, 0x0F},  {4, 0x79, 0x0F},  {7, 0x1F, 0x70},  {12, 0x1F, 0x70}, {13, 0x74, 0x0F},
      {14, 0x0E, 0x07}, {15, 0x0E, 0x0E}, {19, 0x5F, 0x07}, {21, 0x5F, 0x0F}, {22, 0x1F, 0x07}, {24, 0x1E, 0x0F},
      {25, 0x4F, 0x07}, {27, 0x4F, 0x0F}, {39, 0x4E, 0x0F}, {42, 0x1F, 0x0F}, {44, 0x1F, 0x07}, {46, 0x1F, 0x07},
      {55, 0x4F, 0x07}, {57, 0x4E, 0x0F}, {61, 0x5F, 0x07}, {64, 0x1F, 0x07}, {66, 0x1E, 0x0F}, {69, 0x1E, 0x0F},
  };
  for (auto s : samples) {
    // The tables lie 70 bytes apart, so the last sample, 69, reads bytes 1220 and 1290.
    EXPECT_EQ(raw[1151 + s.Pos], s.Colour) << "colour " << s.Pos;
    EXPECT_EQ(raw[1221 + s.Pos], s.Mono) << "mono " << s.Pos;
  }
  // Positions 16 onward: the mono table repeats 07 07 0F in threes.
  for (int pos = 16; pos < AttrCount; ++pos) EXPECT_EQ(d.MonoAttrs[pos], (pos - 16) % 3 == 2 ? 0x0F : 0x07) << pos;
}

TEST(Settings, GlobalRecordStartsAsTheDefaults) {
  // Holds only while nothing earlier in the process has changed Settings.
  EXPECT_EQ(std::memcmp(&Settings, &DefaultSettings(), sizeof(SettingsBlock)), 0);
  EXPECT_EQ(ColourScreen, 1);
}

// The executable carries the block behind its marker bytes, exactly once, so that saving
// the settings can find and rewrite it.
void ExpectBlockBehindMarker(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Asked for at run time: the marker spelled out here could put a second copy into the test's own
  // executable and fail the uniqueness check.
  const std::string marker = SettingsMarkerBytes();
  ASSERT_EQ(marker.size(), 9u);
  std::size_t at = file.find(marker);
  ASSERT_NE(at, std::string::npos) << path;
  // Searching from at + 1 also finds a copy that overlaps the first.
  EXPECT_EQ(file.find(marker, at + 1), std::string::npos) << "marker occurs twice in " << path;
  EXPECT_EQ(file[at - 1], 1) << "ColourScreen stands before the marker";
  // Must stay an ASSERT: it returns before memcmp could read past the end of a truncated file.
  ASSERT_LE(at + marker.size() + sizeof(SettingsBlock), file.size());
  EXPECT_EQ(std::memcmp(file.data() + at + marker.size(), &DefaultSettings(), sizeof(SettingsBlock)), 0);
}

TEST(Settings, MarkerAndBlockSitInTheExecutableFile) { ExpectBlockBehindMarker("/proc/self/exe"); }

TEST(Settings, MarkerAndBlockSitInTheBuiltProgram) {
  const std::string program = std::string(KSTR_DOS_DIR) + "/KSTR.EXE";
  ASSERT_TRUE(std::ifstream(program)) << program << " is not built";
  ExpectBlockBehindMarker(program);
}

TEST(ScrambleText, IsItsOwnInverseAndHidesTheText) {
  const std::string texts[] = {"", "a", "secret", std::string(255, 'P'), "with\0nul", "\xff\x80 mixed"};
  for (const std::string& t : texts) {
    std::string once = ScrambleText(t);
    EXPECT_EQ(once.size(), t.size());
    EXPECT_EQ(ScrambleText(once), t);
    // Short texts are exempt, as the empty one cannot differ from its scrambled form.
    if (t.size() >= 4) {
      EXPECT_NE(once, t);
    }
  }
  // The key restarts inside itself: a long run of one letter is not periodic in the key length.
  std::string run = ScrambleText(std::string(40, 'A'));
  // The input letter is the same throughout, so a difference between the two slices comes from
  // position alone.
  EXPECT_NE(run.substr(0, 12), run.substr(12, 12));
}

}  // namespace
