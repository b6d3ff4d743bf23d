// Writing a file so that neither a failure nor a kill ever leaves a half-written target or a
// stray file: the data go to an unnamed temporary file in the target's folder, which gets a
// name only when it is complete and is renamed over the target at once. That name, and the
// temporary file's own name where the folder's file system has no unnamed files, is
// ".kstr-<pid>-<host>-XXXXXX", <host> eight hex digits of a hash of the host's name (hidden in
// DOS listings); a process killed while it held one leaves it for the next look at the folder
// (a DOS listing of it, the first write of a later process into it), which removes those of
// this host's processes that are gone. A folder shared with other hosts keeps theirs.
// Only a regular file is ever replaced: a device, a pipe or a socket of the target's name is
// left as it is and the write refused (EPERM), whatever DOS name led there.
#pragma once

#include <cstddef>
#include <string>

enum class SafeWriteSync : unsigned char {
  Always,         // the new file is on disk before it gets the target's name
  WhenReplacing,  // only when it replaces a file: a new file (say, extracted) loses nothing
};

// What the caller of BeginSafeWrite knows of the target.
enum class SafeWriteTarget : unsigned char {
  Look,    // nothing: BeginSafeWrite looks
  Absent,  // just found missing: the new file takes the creation mode without a look
};

struct SafeWrite {
  std::string target;  // host path of the file being made or replaced
  std::string temp;    // host path of the named temporary file; empty for an unnamed one
  int fd = -1;
  bool failed = false;   // a write went wrong: commit refuses
  bool existed = false;  // the target was there when the write began
  SafeWriteSync sync = SafeWriteSync::Always;
  // A symbolic link at the target stays, and the file it leads to is replaced (an archive
  // reached through a link); otherwise the link itself is replaced (an extracted file).
  bool followLink = false;
  // A descriptor of the target's folder that the caller keeps open over many writes into it
  // (O_PATH will do), or -1: the new file is made and named relative to it, so that a file
  // costs no walk of the folder's path. Not with followLink.
  int folderFd = -1;
  // false: a target that appears during the write is left as it is, and the commit fails
  // with EEXIST (for a caller that decided on the target's absence without a look of its own).
  bool replaceCameSince = true;
  SafeWrite() = default;
  SafeWrite(SafeWrite&& other) noexcept;
  SafeWrite& operator=(SafeWrite&& other) noexcept;
  SafeWrite(const SafeWrite&) = delete;
  SafeWrite& operator=(const SafeWrite&) = delete;
  ~SafeWrite();  // abandons a write that was neither committed nor abandoned
};

// Creates the temporary file, in the folder of the file that is replaced (w.target: a link's
// file when followLink is set). A target that exists lends the new file its permission bits
// and, where this process may give them, its owner and group; a new file has the mode any new
// file gets there. False (errno set) when the folder cannot take a new file.
bool BeginSafeWrite(SafeWrite& w, const std::string& hostTarget, SafeWriteTarget known = SafeWriteTarget::Look);
bool SafeWriteBytes(SafeWrite& w, const void* data, size_t size);
// Syncs (by w.sync), names and renames into place; on any failure the temporary file is
// removed and the old target (if any) is left as it was.
bool CommitSafeWrite(SafeWrite& w);
// Closes and removes the temporary file; the target is untouched.
void AbandonSafeWrite(SafeWrite& w);

// A read-write scratch file that no folder ever lists (in $TMPDIR or /tmp), gone when closed
// or when the process dies; -1 when none can be made.
int OpenScratchFile();

// A temporary name of this host's process that is gone: a file a kill left. The older form
// ".kstr-<pid>-XXXXXX" has no host part and counts as this host's.
bool IsLeftoverTemp(const char* name);

// What an existing host path is when it is a special file ("a device", "a pipe", "a socket"),
// links followed; null for a file, a folder or nothing there. For the programs' own message
// before they write (or open an archive there: a pipe would wait for a writer).
const char* SpecialFileKind(const std::string& hostPath);

// Tests: take the host's name to be this one (null: the real one).
void SafeWriteHostName(const char* name);
// Tests: behave as on a file system without unnamed files.
void SafeWriteNamedTempsOnly(bool on);
// Tests: called where a replace has named its temporary file and not yet renamed it.
void SafeWriteBetweenNames(void (*hook)());
