// The archives beyond ZIP, ARC and PAK (tar and its compressions, 7z, rar, cab, iso, cpio, ar,
// a single compressed file), known by their content and read through formats/other_formats.h
// into the MemberTable in its ZIP layout, so that the viewer, the printout, the search and the
// drivers take their members as they take ZIP members. MemberTable.IsOther tells them apart.
#pragma once

#include <cstdint>
#include <string>

// Our program that lists, tests, extracts and shows the members of these archives, in one pass
// over an archive per call: "-x", "-o" (replacing), "-n" (newer members only), "-t", "-v",
// "-c" (to standard output), member names or "@" and a list file, and a target folder.
constexpr const char* OtherProgram = "XTRACT";
// Its exit status when, without "-d", members of one name in different folders met: the later
// ones were refused and named, so the files it made are not all the archive holds.
constexpr int OtherNameTakenExit = 5;
// Its number beside the ArchiveSystem numbers, where a table is keyed by them.
constexpr std::uint8_t OtherFormatsSystem = 6;

// True when the file at the DOS path is such an archive by its content, whatever its name.
bool IsOtherArchiveFile(const std::string& dosPath);

// A quick look at the file's first bytes for the marks these formats begin with (and a tar's or
// an iso's at their places), for walks over whole drives that cannot open every file through
// the reader: false only for files that are none of them (a tar of the oldest form, which has no
// mark, is known by its first header's checksum).
bool MayBeOtherArchive(const std::string& dosPath);

// Reads the members in one pass: -1 when the file is none of these archives (or cannot be
// read), otherwise the number of members read (0 to L). An archive damaged part way gives the
// members before the damage, and MemberTable.OtherDamage names the damage. Sets the ZIP flag
// and IsOther when the result is not -1. Without sizes, a single compressed file is not read
// through for its size (MemberTable.OtherSizesLeft says so): enough for a search by name.
std::int16_t ReadOtherDirectory(const std::string& dosPath, bool sizes = true);
