// What the archive readers need of the DOS view and the heap, for the fuzz targets: one archive
// file in memory, and heap blocks of exactly the size asked, so that the address sanitizer sees
// every store's bounds.
#include "fuzz_standins.h"

#include <cstdlib>
#include <cstring>

#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/host/dos.h"
#include "platform/host/dos_time.h"

namespace {

const std::uint8_t* FileData = nullptr;
std::size_t FileSize = 0;
std::int64_t Position = 0;
bool Open = false;
constexpr std::uint16_t TheHandle = 5;

}  // namespace

void SetFuzzFile(const std::uint8_t* data, std::size_t size) {
  FileData = data;
  FileSize = size;
}

bool FuzzFileOpen() { return Open; }

uint16_t DosOpen(const std::string&, uint8_t, uint16_t& handle) {
  if (Open) std::abort();  // the readers open one file at a time
  Open = true;
  Position = 0;
  handle = TheHandle;
  return DosOk;
}

uint16_t DosRead(uint16_t handle, void* buf, size_t count, size_t& done) {
  done = 0;
  if (handle != TheHandle || !Open) std::abort();
  if (count > 0 && Position < std::int64_t(FileSize)) {
    done = std::min<std::size_t>(count, FileSize - std::size_t(Position));
    std::memcpy(buf, FileData + Position, done);
    Position += std::int64_t(done);
  }
  return DosOk;
}

uint16_t DosSeek(uint16_t handle, int64_t offset, uint8_t origin, int64_t& position) {
  if (handle != TheHandle || !Open) std::abort();
  const std::int64_t base = origin == DosSeekSet ? 0 : origin == DosSeekCur ? Position : std::int64_t(FileSize);
  if (offset < -base) return DosErrInvalidFunction;  // before the start of the file
  position = Position = base + offset;
  return DosOk;
}

uint16_t DosClose(uint16_t handle) {
  if (handle != TheHandle || !Open) std::abort();
  Open = false;
  return DosOk;
}

uint16_t DosTakeIoResult() { return 0; }
std::string DosCurDirOf(int) { return "C:\\"; }
void MapEmsPages() {}

void* GetMem(std::uint32_t size) { return size ? std::malloc(size) : nullptr; }
void FreeMem(void* block, std::uint32_t) { std::free(block); }
void* GetListMem(std::uint32_t size, bool) { return GetMem(size); }
void FreeListMem(void* block, std::uint32_t size, bool) { FreeMem(block, size); }
std::uint32_t MaxAvail() { return 1u << 30; }

// The ZIP reader keeps an extended time as a local DOS date-time; any value serves here.
uint32_t DosTimeFromHost(time_t t) { return static_cast<uint32_t>(t); }
