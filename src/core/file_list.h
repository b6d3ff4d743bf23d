// The file lists of the two windows: the directory entry record, where the lists live, the
// per-window and active-window state, the left window's tags and directory reading.
//
// Lists are plain arrays numbered from 1 in the program's terms: entry n is list[n - 1].
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings.h"

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

#pragma pack(push, 1)
struct FileEntry {
  std::uint8_t Attr;   // DOS attribute byte as found
  std::uint16_t Time;  // DOS packed time; Time and Date together are the DOS date-time
  std::uint16_t Date;
  std::uint32_t Size;
  char Name[8];       // base name, zero-padded
  char Ext[3];        // extension without the dot, zero-padded
  std::uint8_t Mark;  // TagMark while tagged
  std::uint8_t Reserved;
};
#pragma pack(pop)

static_assert(sizeof(FileEntry) == 22);
static_assert(offsetof(FileEntry, Attr) == 0);
static_assert(offsetof(FileEntry, Time) == 1);
static_assert(offsetof(FileEntry, Date) == 3);
static_assert(offsetof(FileEntry, Size) == 5);
static_assert(offsetof(FileEntry, Name) == 9);
static_assert(offsetof(FileEntry, Ext) == 17);
static_assert(offsetof(FileEntry, Mark) == 20);
static_assert(offsetof(FileEntry, Reserved) == 21);

constexpr std::uint8_t TagMark = 0x6F;   // "o"
constexpr std::size_t DirSlotSize = 65;  // one directory-list slot (its layout is the tree's)
constexpr std::size_t ListGap = 4;       // spare bytes after each list block

// Name, dot, extension with zero bytes removed: "README." for a name without extension.
std::string EntryFileName(const FileEntry& entry);
// The host files of the left window's tagged entries 1 to n (empty for the others), taken before
// a batch that removes or adds files: an alias passes to another file once a neighbour goes, so
// each step of the batch names the file that was tagged by the name it has then.
std::vector<std::string> TaggedHostFiles(std::uint16_t n);
// Entry i's name in its folder now (8.3 name or alias), from those host files; empty when its
// file is gone or it was not tagged.
std::string LeftNameNow(const std::vector<std::string>& hostFiles, std::uint16_t i);

// Per-window state. Path spec, drive, mask and mask list are the Settings fields
// Left*/Right*; the rest is here.
struct Panel {
  FileEntry* Files = nullptr;  // FileLimitInUse entries
  std::uint16_t Count = 0;
  std::uint16_t SavedCursor = 0;
  std::uint8_t* DirList = nullptr;  // DirLimitInUse slots of DirSlotSize bytes
  std::uint16_t DirCount = 0;
  std::uint16_t DirSavedCursor = 0;
  bool Cut = false;       // the last read stopped at the file limit with more files to list
  std::string Directory;  // the directory the list was read from last
};

extern Panel LeftPanel;   // source
extern Panel RightPanel;  // destination

// Active-window state.
extern FileEntry* ActiveList;
extern std::uint16_t ActiveCount;
extern std::uint16_t CursorIndex;  // 1-based; 0 before the first line is drawn
extern bool RightWindowActive;
extern bool DirectoryView;
// A cursor position ClearTags is to restore (0: none); cleared when used.
extern std::uint16_t PendingCursor;

// Tag state of the left window.
extern std::uint8_t* TagFlags;  // FileLimitInUse bytes, 1 = tagged; TagFlags[n - 1] for entry n
extern std::uint16_t TaggedFileCount;
extern std::uint64_t TaggedBytes;  // sizes rounded up to whole clusters
extern std::uint16_t ClusterSize;  // of the active window's drive, as the status panel found it

// Size rounded up to whole clusters of ClusterSize (unrounded when ClusterSize is 0).
std::uint64_t ClusterRounded(std::uint64_t size);

// The real size of an entry of the left or right list. The record's Size stops at FFFFFFFFh;
// the sizes past it are kept beside the lists, by name, so that sorts and moves of the records
// need not know of them. An entry outside the lists gives its Size.
std::uint64_t EntrySize(const FileEntry& entry);

// Placing the lists, once at start. With expanded memory the four lists are carved, in order
// and each followed by ListGap bytes, out of the 64 KB frame (FileLimitEms/DirLimitEms);
// otherwise they come from the heap with the limits in force. TagFlags always comes from the
// heap. A file limit past DosLimitMaximum puts the file lists and TagFlags in the host's
// memory instead. False when the heap cannot hold them.
bool PlaceListsInFrame(std::uint8_t* frame);
// Whether two file lists of `files` entries and two directory lists of `dirs` slots, each
// followed by ListGap bytes, fit the 64 KB frame.
bool ListsFitFrame(std::uint32_t files, std::uint32_t dirs);
bool PlaceListsOnHeap();
bool AllocateTagFlags();

// Reads the directory named by pathSpec into list (LeftPanel.Files or RightPanel.Files,
// which picks the mask list); error gets a critical DOS error of the search (150-162),
// already shown with ReportError, or 0. Returns the count. The list's Panel.Cut tells
// whether more files would have been listed than the limit let in.
// Tags belong to files, not to list positions: a re-read of the left list's directory puts
// each tag back on the entry of the same name (a file gone takes its tag with it, a new file
// comes untagged) and counts the tags again; a read of another directory drops them.
std::uint16_t ReadPanel(PString<79>& pathSpec, FileEntry* list, std::uint16_t& error, bool sort);
// Appends the matches of one pattern to the list being filled by ReadPanel.
void ReadDirectoryPattern(const PString<79>& pathSpec);

void TagCurrent();  // entry under the cursor of the active (left) list
void UntagCurrent();
void ClearTags();
// Recounts the totals from TagFlags and sets the marks again.
void ReapplyTags(std::uint16_t count);

// The screen side of ClearTags (clearing ArchiveNameHint and blanking column 1 of the
// window's rows 1 to 15): the panel display module installs it.
using ClearTagsHook = void (*)();
void SetClearTagsHook(ClearTagsHook hook);
