// Member headers as bytes (read back by formats/arc_headers.h), member names, DOS dates.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "arc_archive.h"

namespace arc {

namespace {

// Low byte first whatever the host's byte order: 0x1234 is stored as 34h 12h.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Returns the header length for the method, so bytes must have room for kHeaderSize. An end marker
// sets only the first two bytes, and MethodStoredOld leaves out the original size. Field offsets
// come from the layout of MemberHeader itself.
size_t EncodeMemberHeader(const MemberHeader& header, uint8_t* bytes) {
  bytes[0] = header.Marker;
  bytes[1] = header.Method;
  if (header.Method == MethodEnd) return ArcEndLength;
  std::memcpy(bytes + offsetof(MemberHeader, Name), header.Name, sizeof header.Name);
  Put32(bytes + offsetof(MemberHeader, CompressedSize), header.CompressedSize);
  Put16(bytes + offsetof(MemberHeader, Date), header.Date);
  Put16(bytes + offsetof(MemberHeader, Time), header.Time);
  Put16(bytes + offsetof(MemberHeader, Crc), header.Crc);
  if (header.Method == MethodStoredOld) return kOldHeaderSize;
  Put32(bytes + offsetof(MemberHeader, OriginalSize), header.OriginalSize);
  return kHeaderSize;
}

std::string MemberName(const MemberHeader& header) { return std::string(header.Name, ArcNameLength(header)); }

// All checks run before the header is touched, so a refused name leaves the old one in place.
// Bytes from 80h up are accepted unchanged; only a to z are folded to upper case.
bool SetMemberName(MemberHeader& header, std::string_view name) {
  if (name.empty() || name.size() > kMaxMemberName) return false;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  if (name == "." || name == "..") return false;
  // Clears what a longer earlier name would leave behind the new one.
  std::memset(header.Name, 0, sizeof header.Name);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    header.Name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return true;
}

// Times outside the DOS range are clamped to its ends, 1980 and 2107, since the year has only
// seven bits.
void HostTimeToDos(int64_t unixSeconds, uint16_t& date, uint16_t& time) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
    date = (1 << 5) | 1;  // 1 January 1980
    time = 0;
    return;
  }
  if (local.tm_year > 80 + 127) {
    date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  // 15 March 2024 gives (44 << 9) | (3 << 5) | 15 = 586Fh. Seconds are halved, so 13:45:31 gives
  // 6DAFh and reads back as 13:45:30.
  date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

int64_t DosToHostTime(uint16_t date, uint16_t time) {
  // Members packed together share their stamps: the zone rules are consulted once a stamp
  // (and again when the zone has changed).
  thread_local uint32_t lastStamp = 0;
  thread_local int64_t lastTime = 0;
  thread_local bool known = false;
  thread_local std::string lastZone;
  const char* zone = std::getenv("TZ");
  const uint32_t stamp = uint32_t{date} << 16 | time;
  if (known && stamp == lastStamp && lastZone == (zone ? zone : "")) return lastTime;
  lastZone = zone ? zone : "";
  std::tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  // Lets mktime work out whether daylight saving applies, as the stamp does not say.
  local.tm_isdst = -1;
  // Month and day 0 are raised to 1, so an all-zero stamp becomes midnight on 1 January 1980.
  // Other impossible dates, such as 31 February, are carried into the next month by mktime.
  if (local.tm_mon < 0) local.tm_mon = 0;
  if (local.tm_mday == 0) local.tm_mday = 1;
  lastTime = static_cast<int64_t>(std::mktime(&local));
  lastStamp = stamp;
  known = true;
  return lastTime;
}

}  // namespace arc
