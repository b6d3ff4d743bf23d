// Text, number and path helpers over DOS texts.
#include "platform/strings.h"

#include "platform/heap.h"
#include "platform/host/dos_drives.h"

namespace {

// Formats numbers, pads and cuts texts, keeps length-prefixed strings on the emulated heap, and
// takes DOS paths apart or completes them. The padding, trimming and path helpers pass their
// results through CutText, which holds them to 255 characters. The path splitters share one search
// for the last delimiter, and ExpandPath learns current directories through CurrentDirSource, a
// replaceable function pointer shared by all callers.
bool IsPathDelimiter(char ch) { return ch == ':' || ch == '\\' || ch == '\0'; }

// Position (0-based) of the last colon or backslash, or npos.
std::size_t LastDelimiter(std::string_view path) {
  // The test comes before the decrement takes effect, so index 0 is still looked at and the
  // unsigned counter does not wrap inside the loop.
  for (std::size_t i = path.size(); i-- > 0;)
    if (IsPathDelimiter(path[i])) return i;
  return std::string_view::npos;
}

// Declared ahead so that the pointer below can start out with it.
std::string DefaultCurrentDir(int drive);
CurrentDirFunc CurrentDirSource = DefaultCurrentDir;

std::string DefaultCurrentDir(int drive) { return DosCurDirOf(drive); }

}  // namespace

std::string CutText(std::string_view text, std::size_t capacity) {
  // A capacity above 255 is brought down to 255.
  return std::string(text.substr(0, std::min(capacity, MaxTextLength)));
}

std::string NumToText(std::int32_t number) { return std::to_string(number); }

std::string NumWithCommas(std::int32_t number, int width, char align) {
  std::string t = NumToText(number);
  // Separators go between digits only: counting the minus sign as a digit would give
  // "-,123". For numbers of 4 to 9 digits; ten digits stay bare to fit 12 columns.
  std::size_t sign = number < 0 ? 1 : 0;
  std::size_t digits = t.size() - sign;
  if (digits >= 4 && digits <= 9) {
    std::size_t at = t.size();
    // Works from the right, so the places still to come do not shift: 1234567 gets a comma at 4,
    // then at 1, giving 1,234,567.
    for (std::size_t groups = (digits - 1) / 3; groups > 0; --groups) t.insert(at -= 3, 1, ',');
  }
  t = align == 'r' ? PadStart(t, width) : PadEnd(t, width);
  return CutText(t, 12);
}

namespace {

std::string WithSeparators(std::uint64_t number) {
  std::string t = std::to_string(number);
  for (std::size_t at = t.size(); at > 3;) t.insert(at -= 3, 1, ',');
  return t;
}

}  // namespace

// Tries each unit with separators, then without. For 1234567 in 6 columns, "1,234,567" and
// "1234567" are too long; divided by 1024 and rounded up it is 1206, and "1,206K" fits.
std::string SizeInColumns(std::uint64_t size, int width) {
  static constexpr const char* Units[] = {"", "K", "M", "G", "T"};
  std::uint64_t scaled = size;
  for (const char* unit : Units) {
    for (const std::string& digits : {WithSeparators(scaled), std::to_string(scaled)}) {
      const std::string text = digits + unit;
      if (int(text.size()) <= width) return PadStart(text, width);
    }
    // Adding the remainder's test, rather than 1023 before dividing, cannot overflow near the top
    // of 64 bits. Rounding up at each step gives the same result as rounding up once at the end.
    scaled = scaled / 1024 + (scaled % 1024 != 0);
  }
  // Reached when even T does not fit; this form is returned whatever its length.
  return std::to_string(scaled) + "P";
}

std::string RepeatChar(char ch, int count) {
  return count > 0 ? std::string(std::min<std::size_t>(count, MaxTextLength), ch) : std::string();
}

std::string PadEndWith(std::string_view text, char ch, int width) {
  std::string out = CutText(text);
  width = std::min<int>(width, MaxTextLength);
  // The lengths were compared as int, so a negative width adds nothing and the subtraction here
  // stays above zero.
  if (int(out.size()) < width) out.append(width - out.size(), ch);
  return out;
}

std::string PadEnd(std::string_view text, int width) { return PadEndWith(text, ' ', width); }

std::string PadStartWith(std::string_view text, char ch, int width) {
  std::string out = CutText(text);
  width = std::min<int>(width, MaxTextLength);  // the text itself stays whole
  if (int(out.size()) < width) out.insert(0, width - out.size(), ch);
  return out;
}

std::string PadStart(std::string_view text, int width) { return PadStartWith(text, ' ', width); }

std::string CentreWith(std::string_view text, char ch, int width) {
  std::string in = CutText(text);
  width = std::min<int>(width, MaxTextLength);
  if (int(in.size()) >= width) return in;
  std::string out = RepeatChar(ch, width);
  // "abc" in 8 columns starts at (8 - 3) / 2 = 2, leaving 2 fillers before it and 3 after.
  std::size_t start = (width - in.size()) / 2;
  out.replace(start, in.size(), in);
  return out;
}

std::string Centre(std::string_view text, int width) { return CentreWith(text, ' ', width); }

// C:\WORK\PROJECTS\DEEP\FILE.TXT has 30 characters. At width 20 there is room for 17: the head
// takes 3, "C:\", and the tail starts at 16, just on a backslash, which gives
// C:\...\DEEP\FILE.TXT.
std::string CutInMiddle(std::string_view text, std::size_t width) {
  constexpr std::string_view Mark = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= Mark.size()) return std::string(text.substr(0, width));
  const std::size_t room = width - Mark.size();
  // The start keeps its first name with its backslash (a drive's root) when that is short.
  const std::size_t firstSlash = text.find('\\');
  const std::size_t head = firstSlash != std::string_view::npos && firstSlash < room / 2 ? firstSlash + 1 : room / 2;
  std::size_t tailStart = text.size() - (room - head);
  const std::size_t slash = text.find('\\', tailStart);
  // The tail moves forward to a whole name, unless the only backslash left ends the text and no
  // name would follow it.
  if (slash != std::string_view::npos && slash + 1 < text.size()) tailStart = slash;
  // Room the tail gave up by moving forward goes to the start, which is then cut back to its last
  // backslash if the tail begins with one.
  std::string_view start = text.substr(0, room - (text.size() - tailStart));
  const std::size_t lastSlash = start.rfind('\\');
  if (lastSlash != std::string_view::npos && text[tailStart] == '\\') start = start.substr(0, lastSlash + 1);
  return std::string(start) + std::string(Mark) + std::string(text.substr(tailStart));
}

std::string ToUpper(std::string_view text) {
  std::string out = CutText(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return out;
}

std::string TrimLeading(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : CutText(text.substr(first));
}

std::string TrimTrailing(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : CutText(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) { return TrimTrailing(TrimLeading(text)); }

std::uint8_t* HeapString(std::string_view text) {
  std::string t = CutText(text);
  std::uint32_t size = std::uint32_t(t.size() + 1);
  if (MaxAvail() < size) return nullptr;
  auto* block = static_cast<std::uint8_t*>(GetMem(size));
  if (!block) return nullptr;
  // The length fits one byte because CutText stops at 255. FreeHeapString works out the block's
  // size from this byte, so it must not change while the block is in use.
  block[0] = std::uint8_t(t.size());
  std::copy(t.begin(), t.end(), block + 1);
  return block;
}

std::string HeapStringText(const std::uint8_t* block) {
  if (!block) return std::string();
  return std::string(reinterpret_cast<const char*>(block + 1), block[0]);
}

void FreeHeapString(std::uint8_t* block) {
  if (block) FreeMem(block, std::uint32_t(block[0]) + 1);
}

std::string FileNamePart(std::string_view path) {
  std::size_t i = LastDelimiter(path);
  std::string_view name = i == std::string_view::npos ? path : path.substr(i + 1);
  return CutText(name, 64);
}

// The backslash is dropped except where it stands for a root. A colon is kept: C:FILE gives "C:",
// and \FILE gives "\".
std::string DirectoryPart(std::string_view path) {
  std::size_t i = LastDelimiter(path);
  if (i == std::string_view::npos) return std::string();
  if (i == 0) return CutText(path.substr(0, 1));
  if (path[i] == '\\' && path[i - 1] != ':') return CutText(path.substr(0, i));
  return CutText(path.substr(0, i + 1));
}

std::string WithBackslash(std::string_view path) {
  if (path.empty() || path.back() == ':' || path.back() == '\\') return CutText(path);
  std::string out(path);
  out += '\\';
  return CutText(out);
}

void SetCurrentDirSource(CurrentDirFunc source) { CurrentDirSource = source ? source : DefaultCurrentDir; }

// A path with a drive and a backslash is already full and is only cut. B:DOC joins drive B's
// current directory, \BIN takes just the current drive's two characters, and other paths follow
// the current directory. Names such as ".." stay as written.
std::string ExpandPath(std::string_view path) {
  std::size_t colon = path.find(':');
  if (colon != std::string_view::npos) {
    if (colon + 1 < path.size() && path[colon + 1] == '\\') return CutText(path);
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char first = ToUpper(path.substr(0, 1))[0];
    std::size_t found = Letters.find(first);
    // A is 1 and B is 2, in either case of letter; anything else before the colon falls back to 0,
    // the current drive.
    int drive = found == std::string_view::npos ? 0 : int(found) + 1;
    return CutText(WithBackslash(CurrentDirSource(drive)) + std::string(path.substr(colon + 1)));
  }
  std::string current = CurrentDirSource(0);
  if (!path.empty() && path[0] == '\\') return CutText(current.substr(0, 2) + std::string(path));
  return CutText(WithBackslash(current) + std::string(path));
}
