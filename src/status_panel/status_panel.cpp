/*
 * Draws the status rows under the two windows and the memory summary box. Each draw of the panel
 * first has ComputeTotalBytes sum the active list again, into the total that belongs to the active
 * half, and then prints from that total. The memory figures rest on ProgramSizeK, which
 * MeasureProgramMemory must fill before FreeMemoryKB or the summary box can count the program
 * itself.
 */
#include "status_panel/status_panel.h"

#include "core/settings.h"
#include "core/file_list.h"
#include "core/screen_layout.h"
#include "panels/panel_display.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos_disk.h"
#include "platform/run_program.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "ui/windows.h"

// One total for each half, rewritten only while that half is active; 0 after a critical disk
// error.
std::uint64_t LeftTotalBytes = 0;
std::uint64_t RightTotalBytes = 0;
// A snapshot in K, 0 until MeasureProgramMemory runs; later heap use does not change it.
std::uint32_t ProgramSizeK = 0;

namespace {

// Where the emulated program sits in the 640 KB: DOS and its drivers below it.
constexpr std::uint32_t ProgramSegment = 0x0B00;  // the program segment prefix
constexpr std::uint32_t ProgramImageK = 96;       // code and static data of the program

// Indexed by Settings.ArchiveSystem, so the order is fixed by those values, and the bound of 5 in
// DrawStatusPanel must follow the number of names.
const char* const SystemNames[] = {"PKPAK/PKUNPAK", "PKZIP/PKUNZIP", "PAK", "ARCA/ARCE", "ARC"};

std::uint8_t Attr(std::uint8_t position) { return Settings.ColourAttrs[position]; }

// Drive number with A as 1, so "c:\x" gives 3. A path without a drive letter gives 0, which DOS
// takes as the current drive.
int DriveOfPath(const PString<79>& path) {
  if (path.Length() < 2 || path.Chars[1] != ':') return 0;
  char letter = ToUpper(std::string(1, path.Chars[0]))[0];
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// A segment counts 16-byte paragraphs, 64 to the K, rounded up: 0x0B00 is 2816 paragraphs, so 44K.
std::uint32_t BelowProgramK() { return (ProgramSegment + 63) / 64; }

std::string Number(std::uint32_t value) { return NumWithCommas(static_cast<std::int32_t>(value), 10, 'r'); }

// A count line takes as many columns as its widest figure ("2,147,483,647" overflows the 10
// columns by 3), so a shorter figure drawn over a wider one leaves none of its digits behind.
constexpr int CountLineWidth = 15 + 13;

// An empty text writes 28 blanks, which is how DrawStatusPanel clears a line.
void PutCountLine(const std::string& text, std::uint8_t row, std::uint8_t column, std::uint8_t attr) {
  PutText(PadEnd(text, CountLineWidth), row, column, attr);
}

// A byte figure: as the other counts while it fits their 32 signed bits, past that in the unit
// (K, M, G) that fits its 10 columns.
std::string Bytes(std::uint64_t value) {
  constexpr std::uint64_t LargestCount = 0x7FFFFFFF;
  return value <= LargestCount ? Number(static_cast<std::uint32_t>(value)) : SizeInColumns(value, 10);
}

}  // namespace

// Clusters times bytes per sector times sectors per cluster: 1000 free clusters of 4 sectors of
// 512 bytes give 2,048,000. A failed query gives 0, the same as a full disk.
std::uint32_t DriveFreeBytes(int drive) {
  std::uint16_t freeClusters = 0, total = 0, bytes = 0, sectors = 0;
  if (!DiskSpace(static_cast<std::uint8_t>(drive), freeClusters, total, bytes, sectors)) return 0;
  return static_cast<std::uint32_t>(freeClusters) * bytes * sectors;
}

// Sums the active list's sizes, each passed through ClusterRounded, for the active half. False
// means a critical error was reported and the total stays 0.
bool ComputeTotalBytes(std::uint16_t count) {
  std::uint64_t& total = RightWindowActive ? RightTotalBytes : LeftTotalBytes;
  total = 0;
  // Cleared first, so that a failed query does not leave the cluster size of the drive asked
  // before.
  ClusterSize = 0;
  const PString<79>& path = RightWindowActive ? Settings.RightPathSpec : Settings.LeftPathSpec;
  std::uint16_t freeClusters = 0, clusters = 0, bytes = 0, sectors = 0;
  if (DiskSpace(static_cast<std::uint8_t>(DriveOfPath(path)), freeClusters, clusters, bytes, sectors))
    ClusterSize = static_cast<std::uint16_t>(bytes * sectors);
  // Only a code with a nonzero high byte, a critical error, is reported and ends the count; a
  // plain DOS error is dropped here and the sum goes on.
  std::uint16_t code = TakeErrorCode();
  if (code != 0 && (code >> 8) != 0) {
    ReportError(code);
    return false;
  }
  std::uint64_t sum = 0;
  // Without a list the loop does not start, and the total is 0 whatever the count says.
  for (std::uint16_t k = 1; k <= count && ActiveList; ++k) sum += ClusterRounded(EntrySize(ActiveList[k - 1]));
  total = sum;
  return true;
}

void DrawStatusPanel(std::uint32_t taggedCount, std::uint64_t taggedBytes, std::uint32_t entryCount) {
  // Six rows at the bottom, under the windows: the left half's column, the right half's.
  const ScreenLayout& l = CurrentLayout();
  const std::uint8_t top = l.StatusTop;
  const auto right = static_cast<std::uint8_t>(l.RightHalf + 2);
  std::uint8_t column = RightWindowActive ? right : 3;
  std::uint8_t attr = Attr(14);
  // Must run before the total is read below. Its result can be ignored, as a failure has already
  // been reported and leaves a total of 0.
  ComputeTotalBytes(static_cast<std::uint16_t>(entryCount));
  std::uint64_t total = DirectoryView ? 0 : (RightWindowActive ? RightTotalBytes : LeftTotalBytes);
  // The other column's counts belong to the window that lost the focus: blank them.
  std::uint8_t otherColumn = RightWindowActive ? 3 : right;
  PutCountLine("", top, otherColumn, attr);
  PutCountLine("", static_cast<std::uint8_t>(top + 1), otherColumn, attr);
  PutCountLine((DirectoryView ? "Total Dirs   = " : "Total Files  = ") + Number(entryCount), top, column, attr);
  PutCountLine("Total Bytes  = " + Bytes(total), static_cast<std::uint8_t>(top + 1), column, attr);
  // The tag counts have room in the left half only, since the right half of these two rows holds
  // the menu hint and the archive system. They are blanked while the right window is active.
  if (!RightWindowActive) {
    PutCountLine("Files Tagged = " + Number(taggedCount), static_cast<std::uint8_t>(top + 2), 3, attr);
    PutCountLine("Bytes Tagged = " + Bytes(taggedBytes), static_cast<std::uint8_t>(top + 3), 3, attr);
  } else {
    PutCountLine("", static_cast<std::uint8_t>(top + 2), 3, attr);
    PutCountLine("", static_cast<std::uint8_t>(top + 3), 3, attr);
  }
  PutText("Slash (/ or \\) key for menu", static_cast<std::uint8_t>(top + 2), right, Attr(1));
  std::string system = Settings.ArchiveSystem < 5 ? SystemNames[Settings.ArchiveSystem] : "No archive system";
  // Padded to 34 columns, so that a shorter system name wipes out a longer one.
  PutText(PadEnd(system + " is active", 34), static_cast<std::uint8_t>(top + 3), right, 0x0F);
  // Taken from the right window's path whichever window is active.
  std::uint32_t freeBytes = DriveFreeBytes(DriveOfPath(Settings.RightPathSpec));
  PutText("Bytes free = " + NumWithCommas(static_cast<std::int32_t>(freeBytes), 12, 'l'),
          static_cast<std::uint8_t>(top + 4), right, 0x0F);
  // Both branches fill the same 34 columns, so a hot archive that is no longer set disappears from
  // the row.
  if (Settings.HotArchiveSet)
    PutText(PadEnd("Hot ARC is " + FileNamePart(Settings.HotArchive.View()), 34), static_cast<std::uint8_t>(top + 5),
            right, 0x0F);
  else
    PutText(std::string(34, ' '), static_cast<std::uint8_t>(top + 5), right, 0x0F);
}

void RedrawStatusPanel() { DrawStatusPanel(TaggedFileCount, TaggedBytes, ActiveCount); }

// Heap in use at this moment, rounded up to whole K (1 byte counts as 1K), on top of the fixed
// image size.
void MeasureProgramMemory() {
  std::uint32_t usedHeap = HeapSize() - MemAvail();
  ProgramSizeK = ProgramImageK + (usedHeap + 1023) / 1024;
}

std::uint32_t FreeMemoryKB() {
  std::uint32_t total = static_cast<std::uint32_t>(MemorySizeK);
  std::uint32_t used = BelowProgramK() + ProgramSizeK;
  // The figures are unsigned, so the comparison keeps a shortage from wrapping to a huge number.
  // With 640K in total, 44K below and a program of 196K, 400K are free.
  return total > used ? total - used : 0;
}

void ShowMemorySummary() {
  bool ems = Settings.EmsInUse != 0;
  TextWindow* box = nullptr;
  // The box is two rows taller with EMS, for its three lines in place of one.
  if (!CreateWindow(box, 20, 4, 60, ems ? 18 : 16, true, true, false, Attr(40), Attr(41), Attr(42),
                    " System Memory Summary "))
    return;
  if (!OpenWindow(box)) {
    // A window that was created but could not be opened still has to be freed.
    FreeWindow(box);
    return;
  }
  std::uint8_t a = Attr(40);
  auto line = [&](std::uint8_t row, const std::string& text) { PutWinText(text, row, 7, a); };
  std::uint32_t occupiedK = ProgramSizeK;  // rounded down from the heap top in the original
  line(2, "Total RAM on board  = " + NumToText(MemorySizeK) + "K");
  line(3, "System RAM in use   = " + PadStart(NumToText(static_cast<std::int32_t>(BelowProgramK())) + "K", 4));
  line(4, "Kestrelon occupies  = " + NumToText(static_cast<std::int32_t>(occupiedK)) + "K");
  line(5, "RAM available       = " + NumToText(static_cast<std::int32_t>(FreeMemoryKB())) + "K");
  // Bits 6 and 7 of the BIOS equipment word hold the number of floppy drives less one: 01 there
  // means 2 drives.
  line(6, "Floppy Disks        = " + NumToText(((BiosEquipmentWord() >> 6) & 3) + 1));
  line(7, "Fixed Disks         = " + NumToText(BiosFixedDiskCount()));
  line(8, "Disk space on LEFT  = " +
              NumToText(static_cast<std::int32_t>(DriveFreeBytes(DriveOfPath(Settings.LeftPathSpec)) / 1024)) + "K");
  line(9, "Disk space on RIGHT = " +
              NumToText(static_cast<std::int32_t>(DriveFreeBytes(DriveOfPath(Settings.RightPathSpec)) / 1024)) + "K");
  line(10, "Mouse driver        = ");
  // Column 29 follows the 22 characters of the label that starts at column 7; " NO" is padded to
  // the width of "YES".
  PutWinText(Settings.MousePresent ? "YES" : " NO", 10, 29, a);
  if (ems) {
    std::uint8_t version = EmsDriverVersion();
    // An EMS page is 16K, so 25 free pages show as 400K.
    line(11, "EMS memory avail    = " + NumToText(static_cast<std::int32_t>(EmsFreePages()) * 16) + "K");
    // The high four bits are the major version and the low four the minor: 0x40 shows as 4.0.
    line(12, "EMS version         = " + NumToText(version >> 4) + "." + NumToText(version & 0x0F));
    line(13, "Using 4 EMS pages (64K)");
  } else {
    line(11, "EMS not in use");
  }
  // The finished box is brought to the screen before the wait for a key, then closed before its
  // memory is freed.
  UpdateScreen();
  ReadKeyCode();
  CloseWindow();
  FreeWindow(box);
}
