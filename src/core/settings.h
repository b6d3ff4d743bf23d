// The settings record: every persistent choice of the program. Its saved part, the
// 1291-byte SettingsBlock, is initialised data of KSTR.EXE, directly after ColourScreen,
// the length-prefixed text "marker" and the bytes 99h 99h; "Save to Disk" finds those
// bytes in the executable file and writes the block after them.
//
// Reach the one global record as `Settings` (a SettingsBlock&), e.g. Settings.FileLimit,
// Settings.ColourAttrs[22]; `ColourScreen` is a uint8_t& beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

#pragma pack(push, 1)

// Little-endian 16-bit number kept byte-exact inside the record (unaligned, so no uint16_t&
// can bind to it); reads convert to std::uint16_t, Value() where a type must be named.
struct Word16 {
  std::uint8_t Lo = 0, Hi = 0;
  constexpr Word16() = default;
  constexpr Word16(std::uint16_t v) : Lo(std::uint8_t(v & 0xFF)), Hi(std::uint8_t(v >> 8)) {}
  constexpr operator std::uint16_t() const { return std::uint16_t(Lo | (Hi << 8)); }
  constexpr Word16& operator=(std::uint16_t v) {
    Lo = std::uint8_t(v & 0xFF);
    Hi = std::uint8_t(v >> 8);
    return *this;
  }
  constexpr Word16& operator+=(std::uint16_t v) { return *this = std::uint16_t(*this + v); }
  constexpr Word16& operator-=(std::uint16_t v) { return *this = std::uint16_t(*this - v); }
  constexpr std::uint16_t Value() const { return *this; }
};
static_assert(sizeof(Word16) == 2);

// One entry of a window's mask list; slot 1 is the window's main mask.
struct MaskSlot {
  PString<12> Mask;
  std::uint8_t Enabled;
};
static_assert(sizeof(MaskSlot) == 14);

constexpr int MaskSlotCount = 6;
constexpr int AttrCount = 70;

struct SettingsBlock {
  std::uint8_t Reserved0;
  Word16 FileLimitInUse;
  Word16 DirLimitInUse;
  Word16 MemberLimitInUse;
  Word16 FileLimit;
  Word16 DirLimit;
  Word16 MemberLimit;
  Word16 FileLimitEms;
  Word16 DirLimitEms;
  std::uint8_t EmsInUse;
  std::uint8_t ArchiveSystem;  // ArchiverKind: 0 PKPAK, 1 PKZIP, 2 PAK, 3 ARCA, 4 ARC, 5 not chosen
  std::uint8_t Reserved19;
  PString<8> ZipTextFactor;
  PString<8> ZipBinFactor;
  std::uint8_t ZipComment;
  std::uint8_t Reserved39[33];
  std::uint8_t PakRemarks;
  std::uint8_t KeepDateOnConvert;
  std::uint8_t UsePassword;
  PString<255> Password;  // in the form ScrambleText gives
  PString<79> TempDir;
  PString<12> ProgramName;
  std::uint8_t KeepTags;
  PString<26> DriveList;
  PString<79> HotArchive;
  std::uint8_t HotArchiveSet;
  std::uint8_t MousePresent;
  std::uint8_t Reserved534;
  std::uint8_t PauseAfterOps;
  std::uint8_t Reserved536;
  std::uint8_t SortAscending;
  PString<79> LeftStartPath;
  PString<79> RightStartPath;
  std::uint8_t SortType;  // SortKind: 0 By Name, 1 Nested, 2 Size, 3 Date, 4 Extension, 5 Unsorted
  PString<2> LeftDrive;
  PString<2> RightDrive;
  PString<12> LeftMask;
  PString<12> RightMask;
  PString<79> LeftPathSpec;
  PString<79> RightPathSpec;
  PString<14> EditorName;
  std::uint8_t SoundOn;
  std::uint8_t Reserved907[2];
  std::uint8_t Reserved909[7];
  std::uint8_t IncludeHidden;
  std::uint8_t SnowCheck;
  MaskSlot LeftMaskList[MaskSlotCount];
  MaskSlot RightMaskList[MaskSlotCount];
  std::uint8_t Reserved1086[65];
  std::uint8_t ColourAttrs[AttrCount];
  std::uint8_t MonoAttrs[AttrCount];
};

// The data image: the marker bytes stand directly before the block.
struct SettingsImage {
  std::uint8_t ColourScreen;
  std::uint8_t Marker[7];      // length-prefixed "marker"
  std::uint8_t MarkerTail[2];  // 99h 99h
  SettingsBlock Block;
};

#pragma pack(pop)

static_assert(sizeof(SettingsBlock) == 1291);
// The limits a user may set for files and archive members: as many as a count of the lists
// and the readers' signed 16-bit results hold. Up to the DOS machine's 800 the lists live in
// its memory as they always did; lists sized past it live in the host's memory.
constexpr std::uint16_t LimitMaximum = 32767;
constexpr std::uint16_t DosLimitMaximum = 800;

static_assert(offsetof(SettingsBlock, FileLimitInUse) == 1);
static_assert(offsetof(SettingsBlock, DirLimitInUse) == 3);
static_assert(offsetof(SettingsBlock, MemberLimitInUse) == 5);
static_assert(offsetof(SettingsBlock, FileLimit) == 7);
static_assert(offsetof(SettingsBlock, DirLimit) == 9);
static_assert(offsetof(SettingsBlock, MemberLimit) == 11);
static_assert(offsetof(SettingsBlock, FileLimitEms) == 13);
static_assert(offsetof(SettingsBlock, DirLimitEms) == 15);
static_assert(offsetof(SettingsBlock, EmsInUse) == 17);
static_assert(offsetof(SettingsBlock, ArchiveSystem) == 18);
static_assert(offsetof(SettingsBlock, Reserved19) == 19);
static_assert(offsetof(SettingsBlock, ZipTextFactor) == 20);
static_assert(offsetof(SettingsBlock, ZipBinFactor) == 29);
static_assert(offsetof(SettingsBlock, ZipComment) == 38);
static_assert(offsetof(SettingsBlock, Reserved39) == 39);
static_assert(offsetof(SettingsBlock, PakRemarks) == 72);
static_assert(offsetof(SettingsBlock, KeepDateOnConvert) == 73);
static_assert(offsetof(SettingsBlock, UsePassword) == 74);
static_assert(offsetof(SettingsBlock, Password) == 75);
static_assert(offsetof(SettingsBlock, TempDir) == 331);
static_assert(offsetof(SettingsBlock, ProgramName) == 411);
static_assert(offsetof(SettingsBlock, KeepTags) == 424);
static_assert(offsetof(SettingsBlock, DriveList) == 425);
static_assert(offsetof(SettingsBlock, HotArchive) == 452);
static_assert(offsetof(SettingsBlock, HotArchiveSet) == 532);
static_assert(offsetof(SettingsBlock, MousePresent) == 533);
static_assert(offsetof(SettingsBlock, Reserved534) == 534);
static_assert(offsetof(SettingsBlock, PauseAfterOps) == 535);
static_assert(offsetof(SettingsBlock, Reserved536) == 536);
static_assert(offsetof(SettingsBlock, SortAscending) == 537);
static_assert(offsetof(SettingsBlock, LeftStartPath) == 538);
static_assert(offsetof(SettingsBlock, RightStartPath) == 618);
static_assert(offsetof(SettingsBlock, SortType) == 698);
static_assert(offsetof(SettingsBlock, LeftDrive) == 699);
static_assert(offsetof(SettingsBlock, RightDrive) == 702);
static_assert(offsetof(SettingsBlock, LeftMask) == 705);
static_assert(offsetof(SettingsBlock, RightMask) == 718);
static_assert(offsetof(SettingsBlock, LeftPathSpec) == 731);
static_assert(offsetof(SettingsBlock, RightPathSpec) == 811);
static_assert(offsetof(SettingsBlock, EditorName) == 891);
static_assert(offsetof(SettingsBlock, SoundOn) == 906);
static_assert(offsetof(SettingsBlock, Reserved907) == 907);
static_assert(offsetof(SettingsBlock, Reserved909) == 909);
static_assert(offsetof(SettingsBlock, IncludeHidden) == 916);
static_assert(offsetof(SettingsBlock, SnowCheck) == 917);
static_assert(offsetof(SettingsBlock, LeftMaskList) == 918);
static_assert(offsetof(SettingsBlock, RightMaskList) == 1002);
static_assert(offsetof(SettingsBlock, Reserved1086) == 1086);
static_assert(offsetof(SettingsBlock, ColourAttrs) == 1151);
static_assert(offsetof(SettingsBlock, MonoAttrs) == 1221);
static_assert(offsetof(SettingsImage, Marker) == 1);
static_assert(offsetof(SettingsImage, MarkerTail) == 8);
static_assert(offsetof(SettingsImage, Block) == 10);

// The one instance, in the executable's initialised data (never const: it is written back).
extern SettingsImage SettingsData;
inline SettingsBlock& Settings = SettingsData.Block;
inline std::uint8_t& ColourScreen = SettingsData.ColourScreen;  // 1: colour table in force

// The shipped defaults, for tests and for starting over.
const SettingsBlock& DefaultSettings();

// The nine bytes that stand before the block in the executable file ("marker" and 99h 99h),
// built at run time so that the searching code does not carry a second copy of them.
std::string SettingsMarkerBytes();
// Where the block starts in a program file: behind the marker, which must stand there exactly
// once, with room for the whole block after it.
bool FindSettingsBlock(std::string_view file, std::size_t& offset);

// Reversible scrambling of a text; its own inverse.
std::string ScrambleText(std::string_view text);
