// The saved block is a fixed byte layout that other copies of the program read back: every
// field is set to a value of its own, saved, and found again at its offset in the file. The
// offsets are written here from the layout, not taken from the record, so that fields moved or
// swapped in the record (with its checks edited alike) still fail.
#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "dialogs/save_defaults.h"

namespace {

// Where the saved copy of each field must stand, and what was stored in it.
struct RawField {
  // Appears only in failure messages. The slots and attributes of one table share a name, so the
  // offset is printed beside it to tell them apart.
  const char* Name;
  // Counted from the first byte after the settings marker, not from the start of the file.
  int Offset;
  std::string Bytes;  // the exact bytes expected, length prefix included for texts
};

// One length byte, then the characters without a terminator: "PW" becomes 02 50 57. The length
// must fit in a byte. Whatever follows the text inside its field is not compared.
std::string Text(std::string_view text) { return std::string(1, char(text.size())) + std::string(text); }
// Low byte first, so 0x0144 becomes 44 01. The two bytes differ in every word stored here, so a
// swapped byte order shows up as well.
std::string Word(int value) { return {char(value & 0xFF), char(value >> 8)}; }
std::string Byte(int value) { return std::string(1, char(value)); }

// These values are repeated by hand in ExpectedLayout rather than read back from Settings, so a
// text cut short on assignment also fails. A change to a value here needs the same change there.
void SetEveryField() {
  Settings.FileLimitInUse = 0x0111;
  Settings.DirLimitInUse = 0x0122;
  Settings.MemberLimitInUse = 0x0133;
  Settings.FileLimit = 0x0144;
  Settings.DirLimit = 0x0155;
  Settings.MemberLimit = 0x0166;
  Settings.FileLimitEms = 0x0177;
  Settings.DirLimitEms = 0x0188;
  Settings.EmsInUse = 0x11;
  Settings.ArchiveSystem = 0x03;
  Settings.ZipTextFactor = "-EA3";
  Settings.ZipBinFactor = "-EB4";
  Settings.ZipComment = 0x12;
  Settings.PakRemarks = 0x13;
  Settings.KeepDateOnConvert = 0x14;
  Settings.UsePassword = 0x15;
  Settings.Password = "PW";
  Settings.TempDir = "C:\\TEMPDIR";
  Settings.ProgramName = "PROGNAME";
  Settings.KeepTags = 0x16;
  Settings.DriveList = "CDE";
  Settings.HotArchive = "C:\\HOT.ZIP";
  Settings.HotArchiveSet = 0x17;
  Settings.MousePresent = 0x18;
  Settings.PauseAfterOps = 0x19;
  Settings.SortAscending = 0x1A;
  Settings.LeftStartPath = "C:\\LSTART";
  Settings.RightStartPath = "C:\\RSTART";
  Settings.SortType = 0x04;
  Settings.LeftDrive = "L:";
  Settings.RightDrive = "R:";
  Settings.LeftMask = "*.LM";
  Settings.RightMask = "*.RM";
  Settings.LeftPathSpec = "C:\\LP\\*.LM";
  Settings.RightPathSpec = "C:\\RP\\*.RM";
  Settings.EditorName = "EDITNAME";
  Settings.SoundOn = 0x1B;
  Settings.IncludeHidden = 0x1C;
  Settings.SnowCheck = 0x1D;
  for (int i = 0; i < MaskSlotCount; ++i) {
    Settings.LeftMaskList[i].Mask = "*.L" + std::to_string(i);
    Settings.LeftMaskList[i].Enabled = std::uint8_t(0x20 + i);
    Settings.RightMaskList[i].Mask = "*.R" + std::to_string(i);
    Settings.RightMaskList[i].Enabled = std::uint8_t(0x30 + i);
  }
  for (int i = 0; i < AttrCount; ++i) {
    Settings.ColourAttrs[i] = std::uint8_t(0x80 + i);
    Settings.MonoAttrs[i] = std::uint8_t(0x40 + i);
  }
}

// Offsets step by the full width of a field, not by the text in it: LeftStartPath stands at 538
// and its neighbour at 618, 80 bytes on, though only 10 bytes are compared. Gaps in the list, such
// as byte 19, are not checked.
std::vector<RawField> ExpectedLayout() {
  // clang-format off
    std::vector<RawField> fields = {
        {"FileLimitInUse", 1, Word(0x0111)},  {"DirLimitInUse", 3, Word(0x0122)},
        {"MemberLimitInUse", 5, Word(0x0133)}, {"FileLimit", 7, Word(0x0144)},
        {"DirLimit", 9, Word(0x0155)},         {"MemberLimit", 11, Word(0x0166)},
        {"FileLimitEms", 13, Word(0x0177)},    {"DirLimitEms", 15, Word(0x0188)},
        {"EmsInUse", 17, Byte(0x11)},          {"ArchiveSystem", 18, Byte(0x03)},
        {"ZipTextFactor", 20, Text("-EA3")},   {"ZipBinFactor", 29, Text("-EB4")},
        {"ZipComment", 38, Byte(0x12)},        {"PakRemarks", 72, Byte(0x13)},
        {"KeepDateOnConvert", 73, Byte(0x14)}, {"UsePassword", 74, Byte(0x15)},
        {"Password", 75, Text("PW")},          {"TempDir", 331, Text("C:\\TEMPDIR")},
        {"ProgramName", 411, Text("PROGNAME")}, {"KeepTags", 424, Byte(0x16)},
        {"DriveList", 425, Text("CDE")},       {"HotArchive", 452, Text("C:\\HOT.ZIP")},
        {"HotArchiveSet", 532, Byte(0x17)},    {"MousePresent", 533, Byte(0x18)},
        {"PauseAfterOps", 535, Byte(0x19)},    {"SortAscending", 537, Byte(0x1A)},
        {"LeftStartPath", 538, Text("C:\\LSTART")}, {"RightStartPath", 618, Text("C:\\RSTART")},
        {"SortType", 698, Byte(0x04)},         {"LeftDrive", 699, Text("L:")},
        {"RightDrive", 702, Text("R:")},       {"LeftMask", 705, Text("*.LM")},
        {"RightMask", 718, Text("*.RM")},      {"LeftPathSpec", 731, Text("C:\\LP\\*.LM")},
        {"RightPathSpec", 811, Text("C:\\RP\\*.RM")}, {"EditorName", 891, Text("EDITNAME")},
        {"SoundOn", 906, Byte(0x1B)},          {"IncludeHidden", 916, Byte(0x1C)},
        {"SnowCheck", 917, Byte(0x1D)},
    };
  // clang-format on
  for (int i = 0; i < MaskSlotCount; ++i) {
    const std::string n = std::to_string(i);
    // A slot takes 14 bytes: 13 for the length byte and up to 12 characters of mask, then the
    // enabled flag. Slot 2 on the left has its mask at 946 and its flag at 959. The right list
    // starts 84 bytes after the left, which is room for six slots.
    fields.push_back({"LeftMaskList mask", 918 + 14 * i, Text("*.L" + n)});
    fields.push_back({"LeftMaskList enabled", 918 + 14 * i + 13, Byte(0x20 + i)});
    fields.push_back({"RightMaskList mask", 1002 + 14 * i, Text("*.R" + n)});
    fields.push_back({"RightMaskList enabled", 1002 + 14 * i + 13, Byte(0x30 + i)});
  }
  for (int i = 0; i < AttrCount; ++i) {
    // The two tables start 70 bytes apart, so more than 70 attributes would make the expected
    // ranges overlap.
    fields.push_back({"ColourAttrs", 1151 + i, Byte(0x80 + i)});
    fields.push_back({"MonoAttrs", 1221 + i, Byte(0x40 + i)});
  }
  return fields;
}

class SaveLayoutTest : public DialogTest {};

TEST_F(SaveLayoutTest, EveryFieldLandsAtItsOffsetInTheSavedFile) {
  Start();
  fs::create_directories(c_ / "prog");
  const fs::path program = c_ / "prog" / "KSTR.EXE";
  const fs::path built = fs::path(KSTR_DOS_DIR) / "KSTR.EXE";
  ASSERT_TRUE(fs::exists(built)) << "the program is built first (target kstr_exe)";
  // The save writes into the program file itself, so it is given a copy and the built program
  // stays as it was.
  fs::copy_file(built, program);
  SetEveryField();
  int error = -1;
  ASSERT_TRUE(SaveDefaultsTo("C:\\PROG\\KSTR.EXE", error)) << error;

  const std::string file = Bytes(program);
  const std::string marker = SettingsMarkerBytes();
  // The block is located by its marker because its position in the executable can change with each
  // build.
  const std::size_t at = file.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::size_t block = at + marker.size();
  // 1291 is the mono table's start, 1221, plus 70 entries. Stopping here on a short file keeps
  // substr below from throwing on an offset past the end.
  ASSERT_LE(block + 1291, file.size());
  // A mismatch does not end the loop, so one run reports every field that moved.
  for (const RawField& f : ExpectedLayout())
    EXPECT_EQ(file.substr(block + f.Offset, f.Bytes.size()), f.Bytes) << f.Name << " at " << f.Offset;
}

}  // namespace
