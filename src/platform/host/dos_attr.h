// DOS file attributes of host files.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

inline constexpr uint8_t DosAttrReadOnly = 0x01;
inline constexpr uint8_t DosAttrHidden = 0x02;
inline constexpr uint8_t DosAttrSystem = 0x04;
inline constexpr uint8_t DosAttrVolume = 0x08;
inline constexpr uint8_t DosAttrDirectory = 0x10;
inline constexpr uint8_t DosAttrArchive = 0x20;

// Attributes of a DOS path: 0, 2, 3, 15 (or a critical-error result).
uint16_t DosGetAttr(const std::string& dosPath, uint8_t& attr);
// Sets read-only, hidden, system and archive (setting read-only removes the host write
// permission); the directory and volume bits cannot be set (5). 0, 2, 3, 5, 15.
uint16_t DosSetAttr(const std::string& dosPath, uint8_t attr);

// The same on a host path (used by directory searches and the outside programs).
uint16_t HostGetDosAttr(const std::string& hostPath, uint8_t& attr);
uint16_t HostSetDosAttr(const std::string& hostPath, uint8_t attr);
// The DOS attributes of a host entry whose name (last component) is known.
uint8_t HostDosAttrOf(const std::string& hostPath, const std::string& hostName);
// The same with the entry's stat (of the link's target, else of the link) already at hand.
uint8_t HostDosAttrOf(const std::string& hostPath, const std::string& hostName, struct stat st);

// True when the folder's file system keeps user extended attributes (hidden, system and a
// cleared archive bit survive); without them the archive bit always reads as set.
bool HostKeepsDosAttr(const std::string& hostPath);
