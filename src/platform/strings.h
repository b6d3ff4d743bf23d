// Length-prefixed texts and the text, number and path helpers built on them.
//
// A DOS text is a length byte and at most 255 characters. Records that keep texts use
// PString<N> (byte-exact: one length byte, then N characters). The helpers take
// std::string_view and return std::string; every result is cut at 255 characters, the
// capacity of a DOS text, and a PString cuts again at its own capacity when assigned.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t MaxTextLength = 255;

// One length byte followed by N characters; bytes behind Len are undefined (kept zero here).
template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255, "a DOS text holds at most 255 characters");
  std::uint8_t Len = 0;
  char Chars[N] = {};

  constexpr PString() = default;
  constexpr PString(std::string_view text) { Assign(text); }
  constexpr PString(const char* text) { Assign(text); }
  constexpr PString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  constexpr PString& operator=(const char* text) {
    Assign(text);
    return *this;
  }

  // Cut at capacity, as DOS string assignment does. Constant-evaluable so that records
  // holding texts stay initialised data.
  constexpr void Assign(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    for (std::size_t i = 0; i < n; ++i) Chars[i] = text[i];
    Len = static_cast<std::uint8_t>(n);
  }
  constexpr std::string_view View() const { return std::string_view(Chars, Length()); }
  constexpr operator std::string_view() const { return View(); }
  std::string Str() const { return std::string(View()); }
  constexpr std::size_t Length() const { return std::min<std::size_t>(Len, N); }
  constexpr bool Empty() const { return Len == 0; }
  static constexpr std::size_t Capacity = N;
};

// Cut a text at the capacity of a DOS text (255).
std::string CutText(std::string_view text, std::size_t capacity = MaxTextLength);

// Numbers.
std::string NumToText(std::int32_t number);
// Thousands separators for 4 to 9 characters, then padded to width: align 'r' pads at the
// start, any other letter at the end; at most 12 characters.
std::string NumWithCommas(std::int32_t number, int width, char align);
// A size right-aligned in a column of the given width, in the first form that fits: with
// separators, bare digits, then whole K, M or G (rounded up, with separators when they fit).
std::string SizeInColumns(std::uint64_t size, int width);

// Filling and building. Padding never cuts a text that is already wide enough.
std::string RepeatChar(char ch, int count);
std::string PadEndWith(std::string_view text, char ch, int width);
std::string PadEnd(std::string_view text, int width);
std::string PadStartWith(std::string_view text, char ch, int width);
std::string PadStart(std::string_view text, int width);
// Odd leftover goes to the right.
std::string CentreWith(std::string_view text, char ch, int width);
std::string Centre(std::string_view text, int width);
// A text longer than width cut in the middle with "..." in place of what goes, keeping its
// start and as much of its end as fits: with backslashes, whole names on either side of the
// mark (C:\...\DEEP\DEEPER). A width too narrow for the mark keeps the start only.
std::string CutInMiddle(std::string_view text, std::size_t width);
// Only a-z change; accented letters stay as they are.
std::string ToUpper(std::string_view text);
std::string TrimLeading(std::string_view text);   // leading blanks
std::string TrimTrailing(std::string_view text);  // trailing blanks
std::string Trim(std::string_view text);          // both; a text of blanks becomes empty

// Heap strings: a length byte and the characters in a block of exactly length + 1 bytes of
// the emulated DOS heap (platform/heap.h). Null when the largest free block is too small.
std::uint8_t* HeapString(std::string_view text);
std::string HeapStringText(const std::uint8_t* block);  // empty for null
void FreeHeapString(std::uint8_t* block);               // null does nothing

// Paths (DOS form: drive letter and colon, backslashes). Delimiters are ':' and '\'.
std::string FileNamePart(std::string_view path);   // after the last delimiter, at most 64
std::string DirectoryPart(std::string_view path);  // C:\DIR\FILE -> C:\DIR, C:\FILE -> C:\ ...
std::string WithBackslash(std::string_view path);  // adds '\' unless empty or ending ':' or '\'

// Full current directory of a drive (0 = current drive, 1 = A: ...), e.g. "C:\WORK".
// ExpandPath asks it through this function; the default asks the DOS view of the host.
using CurrentDirFunc = std::string (*)(int drive);
void SetCurrentDirSource(CurrentDirFunc source);  // null restores the default
std::string ExpandPath(std::string_view path);
