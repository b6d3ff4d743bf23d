// Critical errors, the combined error code, the error box and the drive queries.
#include "platform/dos_errors.h"

#include "platform/host/dos.h"

std::int32_t MemorySizeK = 0;
bool DosVersion3 = false;

namespace {

// Key is compared with the whole code in SpecialCodes, but with the high byte alone in HighBytes.
struct MessageRow {
  std::uint16_t Key;
  const char* Text;
};

// Whole codes the callers pass themselves.
constexpr MessageRow SpecialCodes[] = {
    {ErrNoRam, "Insufficient RAM to continue."},
    {ErrDiskFull, "Disk full!  Terminating copy!"},
    {ErrInvalidDrive, "Invalid drive designator."},
    {ErrNotFloppy, "Not a floppy disk drive!"},
};

// High bytes: the DOS critical errors, then the response-file failure (9900h).
constexpr MessageRow HighBytes[] = {
    {1, "Invalid drive number."},
    {2, "Drive not ready."},
    {3, "Unkown command."},
    {4, "CRC error."},
    {5, "Bad request structure length."},
    {6, "Seek error."},
    {7, "Disk format unrecognized."},
    {8, "Sector not found."},
    {9, "Printer error."},
    {10, "Write error."},
    {11, "Read error."},
    {12, "General failure."},
    {13, "Disk is write protected."},
    {0x99, "Cannot create temporary response file."},
};

void NoErrorBox(std::string_view) {}

// Both pointers start equal, so Box follows the first default installed; neither setter leaves
// them null, so they can be called unchecked.
ErrorBoxFunc DefaultBox = NoErrorBox;
ErrorBoxFunc Box = NoErrorBox;

}  // namespace

void InstallCritHandler() {
  std::uint16_t version = DosGetVersion();  // major in the low byte, minor in the high byte
  // The bytes are swapped so that versions compare in order: 1E03h, DOS 3.30, becomes 031Eh.
  std::uint16_t majorMinor = std::uint16_t((version & 0xFF) << 8 | version >> 8);
  DosVersion3 = majorMinor >= 0x0300;
  std::uint8_t discarded;
  DosTakeCritError(discarded);
}

std::uint16_t TakeErrorCode() {
  std::uint16_t code = DosTakeIoResult() & 0xFF;
  std::uint8_t number = 0;
  // DOS numbers write protection 0, which in the high byte would read as no error, so it becomes
  // 13. Number 2 with I/O result 5 gives 0205h.
  if (DosTakeCritError(number)) code |= std::uint16_t((number == 0 ? CritWriteProtected : number) << 8);
  return code;
}

std::string ErrorMessage(std::uint16_t code) {
  for (const MessageRow& row : SpecialCodes)
    if (row.Key == code) return row.Text;
  // The low byte is ignored here: 0205h finds row 2, "Drive not ready."
  for (const MessageRow& row : HighBytes)
    if (row.Key == code >> 8) return row.Text;
  return "Undetermined error.";
}

void ReportError(std::uint16_t code) {
  // The call also clears the pending state, so the same failure is not reported again later.
  if ((TakeErrorCode() >> 8) == CritWriteProtected) code = CritWriteProtected << 8;
  Box(ErrorMessage(code));
}

void ReportErrorWithNote(std::uint16_t code, std::string_view note) {
  if ((TakeErrorCode() >> 8) == CritWriteProtected) code = CritWriteProtected << 8;
  Box(ErrorMessage(code) + "\n" + std::string(note));
}

void ReportErrorText(std::string_view message) {
  TakeErrorCode();
  Box(message);
}

void SetDefaultErrorBox(ErrorBoxFunc box) {
  // Compared before DefaultBox changes; a different box set through SetErrorBox stays in place.
  bool followsDefault = Box == DefaultBox;
  DefaultBox = box ? box : NoErrorBox;
  if (followsDefault) Box = DefaultBox;
}

void SetErrorBox(ErrorBoxFunc box) { Box = box ? box : DefaultBox; }

bool IsFixedDisk(char letter) {
  DosDriveParams block{};
  // This call counts drives from 1 for A, so 'C' gives 3, while DriveSelectable counts from 0. FFh
  // means the call failed; F8h is the media byte of a fixed disk.
  return DosGetDriveParams(letter - 0x40, block) != 0xFF && block.Media == 0xF8;
}

namespace {
PString<26> UnboundDriveList;
PString<26>* DriveListTarget = &UnboundDriveList;
}  // namespace

void BindDriveList(PString<26>* list) { DriveListTarget = list ? list : &UnboundDriveList; }

void FillDriveList() {
  // A list that already has letters is kept as it is.
  if (!DriveListTarget->Empty()) return;
  std::string letters;
  for (char letter = 'C'; letter <= 'Z'; ++letter)
    if (IsFixedDisk(letter)) letters += letter;
  *DriveListTarget = letters;
}

bool DriveSelectable(int drive) {
  // The drive is tested by selecting it and reading back the current one; the earlier drive is
  // selected again before the result is returned.
  int remembered = DosGetCurrentDrive();
  DosSelectDrive(drive);
  int readBack = DosGetCurrentDrive();
  DosSelectDrive(remembered);
  return readBack == drive;
}

void ReadMemorySize() {
  MemorySizeK = BiosMemorySizeK();
  FillDriveList();
}
