// The file lists (directory reading follows when the DOS view of the host lands).
#include "panels/file_list.h"

#include <cstring>

std::string EntryFileName(const FileEntry& entry) {
    std::string name;
    for (char ch : entry.Name)
        if (ch) name += ch;
    name += '.';
    for (char ch : entry.Ext)
        if (ch) name += ch;
    return name;
}
