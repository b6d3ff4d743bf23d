#include "core/dir_catalog.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/host/dos_file.h"

DirSlot* SlotAt(std::uint8_t* list, std::uint16_t n) {
    return reinterpret_cast<DirSlot*>(list + std::size_t(n - 1) * DirSlotSize);
}

std::string_view SlotText(const std::uint8_t* list, std::uint16_t n) {
    const auto* slot = reinterpret_cast<const DirSlot*>(list + std::size_t(n - 1) * DirSlotSize);
    return std::string_view(slot->Chars, std::min<std::size_t>(slot->Len, DirSlotTextLength));
}

void SetSlotText(std::uint8_t* list, std::uint16_t n, std::string_view text) {
    DirSlot* slot = SlotAt(list, n);
    std::size_t length = std::min(text.size(), DirSlotTextLength);
    std::memset(slot->Chars, 0, DirSlotTextLength);
    std::memcpy(slot->Chars, text.data(), length);
    slot->Len = static_cast<std::uint8_t>(length);
}

std::string DirCatalogPath(std::string_view pathSpec) {
    return std::string(pathSpec.substr(0, 3)) + DirCatalogName;
}

bool WriteDirCatalog(const std::string& catalogPath, const std::uint8_t* list, std::uint16_t count) {
    std::uint16_t handle = 0;
    if (DosCreate(catalogPath, 0, handle) != 0) {
        // A disk that refuses the file (write-protected, full directory) is no error to
        // report: the list is shown all the same.
        TakeErrorCode();
        return false;
    }
    const std::size_t bytes = std::size_t(count) * DirSlotSize;
    std::size_t done = 0;
    bool whole = DosWrite(handle, list, bytes, done) == 0 && done == bytes && !DosWriteWasShort();
    whole = DosClose(handle) == 0 && whole;
    if (!whole) DosDelete(catalogPath);
    TakeErrorCode();
    return whole;
}

CatalogRead ReadDirCatalog(const std::string& catalogPath, std::uint8_t* list, std::uint16_t limit,
                           std::uint16_t& count) {
    std::uint16_t handle = 0;
    if (DosOpen(catalogPath, DosOpenRead, handle) != 0) {
        TakeErrorCode();
        return CatalogRead::NotOpened;
    }
    std::size_t done = 0;
    bool ok = DosRead(handle, list, std::size_t(limit) * DirSlotSize, done) == 0;
    DosClose(handle);
    TakeErrorCode();
    count = static_cast<std::uint16_t>(done / DirSlotSize);
    // Another writer may leave anything behind a slot's length; the sort compares those
    // bytes, so they are made zero (and a length past the slot is cut to it).
    for (std::uint16_t n = 1; n <= count; ++n) {
        DirSlot* slot = SlotAt(list, n);
        std::size_t length = std::min<std::size_t>(slot->Len, DirSlotTextLength);
        std::memset(slot->Chars + length, 0, DirSlotTextLength - length);
        slot->Len = static_cast<std::uint8_t>(length);
    }
    return ok ? CatalogRead::Read : CatalogRead::Failed;
}
