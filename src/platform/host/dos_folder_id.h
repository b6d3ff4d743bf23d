// Which host folder a DOS path reaches. Links let one folder stand under several DOS paths,
// and a link to a folder above it makes a path that never ends; a walk of the tree tells
// them apart by this identity.
#pragma once
#include <compare>
#include <cstdint>
#include <string>

struct DosFolderId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  auto operator<=>(const DosFolderId&) const = default;
};

// The identity (device and inode, links followed) of the folder the DOS path names; false
// when it names no folder.
bool DosFolderIdentity(const std::string& dosPath, DosFolderId& id);
