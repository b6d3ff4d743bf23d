/*
 * Gives libzip a source whose reads and writes go to different files: reads use a descriptor on
 * the existing archive, writes pass through a buffer into a safe write that replaces it on commit.
 * OpenZipForChanges allocates the shared state and hands it to libzip, which then drives Run one
 * command at a time. Reading and writing keep separate positions, Offset and Buffer.position. A
 * write runs from begin through writes and seeks to either commit or rollback, and the free
 * command deletes the state.
 */
#include "zip/zip_safe_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/safe_write.h"
#include "zip/zip_write_buffer.h"

namespace {

// The archive as libzip's source: reads come from the archive as it was, writes go to the
// safe write that replaces it.
struct SafeSource {
  std::string Path;
  bool Exists = false;
  // Taken once at opening; the stat and seek commands use this size rather than asking the file
  // again.
  struct stat Stat {};
  int ReadFd = -1;
  zip_uint64_t Offset = 0;
  SafeWrite Out;
  ArchiveWriteBuffer Buffer;
  zip_error_t Error;
};

// Keeps the error in the state, where libzip collects it through ZIP_SOURCE_ERROR; the -1 only
// says that there is one.
zip_int64_t Fail(SafeSource& s, int zipError, int systemError) {
  zip_error_set(&s.Error, zipError, systemError);
  return -1;
}

zip_int64_t Run(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  SafeSource& s = *static_cast<SafeSource*>(userdata);
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      // The list ends at -1. libzip refuses changes to a source that does not declare the write
      // commands.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                            ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_OPEN:
      // Opened at the first need and reused afterwards, so a later open only rewinds.
      if (s.ReadFd < 0 && (s.ReadFd = open(s.Path.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
        return Fail(s, ZIP_ER_OPEN, errno);
      s.Offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      // pread leaves the descriptor's own position alone; Offset is the only read position, and it
      // moves by what really came. At the end of the file n is 0, which libzip takes as the end of
      // the data.
      do n = pread(s.ReadFd, data, length, static_cast<off_t>(s.Offset));
      while (n < 0 && errno == EINTR);
      if (n < 0) return Fail(s, ZIP_ER_READ, errno);
      s.Offset += static_cast<zip_uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;  // the descriptor stays for the next open
    case ZIP_SOURCE_STAT: {
      // libzip reads this pair of codes as an archive that does not exist yet, which lets
      // ZIP_CREATE start a new one; another code would make the opening fail.
      if (!s.Exists) return Fail(s, ZIP_ER_READ, ENOENT);
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s.Error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(s.Stat.st_size);
      st->mtime = s.Stat.st_mtime;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof *st;
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s.Error, data, length);
    case ZIP_SOURCE_FREE:
      // The descriptor is closed here and not in the close command, and s must not be touched
      // after the delete.
      if (s.ReadFd >= 0) close(s.ReadFd);
      zip_error_fini(&s.Error);
      delete &s;
      return 0;
    case ZIP_SOURCE_SEEK: {
      zip_int64_t at =
          zip_source_seek_compute_offset(s.Offset, static_cast<zip_uint64_t>(s.Stat.st_size), data, length, &s.Error);
      // An offset outside 0 to the archive's size is refused, and Offset keeps its old value.
      if (at < 0) return -1;
      s.Offset = static_cast<zip_uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s.Offset);
    case ZIP_SOURCE_BEGIN_WRITE:
      s.Out.followLink = true;  // an archive reached through a link: the link stays
      if (!BeginSafeWrite(s.Out, s.Path)) return Fail(s, ZIP_ER_TMPOPEN, errno);
      // The new archive is written whole from its first byte, so the buffer starts at 0.
      StartArchiveBuffer(s.Buffer, 0);
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!BufferArchiveBytes(s.Out, s.Buffer, data, length)) return Fail(s, ZIP_ER_WRITE, errno);
      // Either all of length is accepted or the write fails; there is no partial count.
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &s.Error);
      if (args == nullptr) return -1;
      if (!SeekArchiveBuffer(s.Buffer, args->offset, args->whence)) return Fail(s, ZIP_ER_SEEK, EINVAL);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(s.Buffer.position);
    case ZIP_SOURCE_COMMIT_WRITE:
      // The flush must precede the commit: bytes still held would otherwise be absent from the
      // file that takes the archive's name.
      if (!FlushArchiveBuffer(s.Out, s.Buffer)) return Fail(s, ZIP_ER_WRITE, errno);
      if (!CommitSafeWrite(s.Out)) return Fail(s, ZIP_ER_RENAME, errno);
      return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
      // Held bytes are dropped unwritten, since the file they were meant for is given up.
      StartArchiveBuffer(s.Buffer, 0);
      AbandonSafeWrite(s.Out);
      return 0;
    case ZIP_SOURCE_REMOVE:
      // A file already gone counts as removed.
      if (unlink(s.Path.c_str()) != 0 && errno != ENOENT) return Fail(s, ZIP_ER_REMOVE, errno);
      return 0;
    default: return Fail(s, ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace

zip_t* OpenZipForChanges(const std::string& hostPath, int flags, int& code) {
  auto* s = new SafeSource;
  s->Path = hostPath;
  zip_error_init(&s->Error);
  if (stat(hostPath.c_str(), &s->Stat) == 0) {
    // A missing file is no error yet: Exists stays false and libzip decides by flags.
    s->Exists = true;
  } else if (errno != ENOENT) {
    code = ZIP_ER_OPEN;
    zip_error_fini(&s->Error);
    delete s;
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(Run, s, &error);
  if (source == nullptr) {
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    // No source owns s yet, so it is released by hand. Once the source exists, freeing the source
    // frees s.
    zip_error_fini(&s->Error);
    delete s;
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, flags, &error);
  if (archive == nullptr) {
    code = zip_error_code_zip(&error);
    zip_source_free(source);  // frees s as well
  }
  zip_error_fini(&error);
  return archive;
}
