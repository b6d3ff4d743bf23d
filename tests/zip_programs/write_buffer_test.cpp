// The new archive's write buffer: whatever libzip's writes and seeks, the file ends up with
// the bytes a plain file written and sought the same way would hold.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../common/scratch_folder.h"
#include "../common/read_all.h"
#include "platform/host/safe_write.h"
#include "zip/zip_write_buffer.h"

namespace {

// One step: a write of count bytes of fill, or a seek (whence SEEK_SET, SEEK_CUR, SEEK_END).
struct Step {
  // Decides how the other fields are read. A write uses offsetOrCount as its length and ignores
  // whence, so the tables put 0 there just to reach fill. A seek uses offset and whence and
  // ignores fill.
  bool write;
  int64_t offsetOrCount;
  int whence = SEEK_SET;
  char fill = 'x';
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  bool afterStub = false;  // starts where a 12-byte stub, written before, ends
};

TEST(ArchiveWriteBufferTest, LeavesTheBytesPlainWritesWould) {
  // That is 1048593 bytes, so a single write of this size cannot stay in memory whole.
  constexpr int64_t Big = (1 << 20) + 17;  // past what is held at once
  const Case cases[] = {
      {"header, data, back to the header, on to the end",
       {{true, 30, 0, 'h'},
        {true, 500, 0, 'd'},
        {false, 0},
        {true, 30, 0, 'H'},
        {false, 0, SEEK_END},
        {true, 5, 0, 'e'}}},
      {"back into a stretch already written out",
       {{true, Big, 0, 'a'},
        {true, 100, 0, 'b'},
        {false, 10},
        {true, 20, 0, 'c'},
        {false, 0, SEEK_END},
        {true, 3, 0, 'z'}}},
      {"a write larger than the buffer after held bytes",
       {{true, 7, 0, 'p'}, {true, Big, 0, 'q'}, {false, -3, SEEK_CUR}, {true, 6, 0, 'r'}}},
      {"back within what is held, the write running past its end",
       {{true, 40, 0, 'a'}, {false, 30}, {true, 25, 0, 'b'}, {true, 2, 0, 'c'}}},
      {"a seek past the end leaves a gap of zeros", {{true, 4, 0, 'a'}, {false, 10, SEEK_END}, {true, 4, 0, 'b'}}},
      {"the stub's end as the start", {{true, 8, 0, 's'}, {false, 12}, {true, 2, 0, 'S'}}, true},
  };
  const auto folder = kstr_test::MakeScratchFolder("kstr-wbuf");
  // Each case does the same steps on a plain file and through the buffer, then compares the two.
  // The gap case, for one, must give 4 + 10 + 4 = 18 bytes with ten zeros in the middle.
  for (const Case& c : cases) {
    const std::string plainPath = (folder / "plain").string(), bufferedPath = (folder / "buffered").string();
    int plain = open(plainPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(plain, 0);
    SafeWrite w;
    ASSERT_TRUE(BeginSafeWrite(w, bufferedPath));
    ArchiveWriteBuffer b;
    const bool stub = c.afterStub;
    if (stub) {
      // The stub goes to the file directly, ahead of the buffer, which is then told to start at
      // 12. Seeks still count from the file's start: seeking to 12 and writing two "S" replaces
      // the first two of the eight "s", and the file stays 20 bytes long.
      ASSERT_TRUE(SafeWriteBytes(w, "0123456789AB", 12));
      ASSERT_EQ(write(plain, "0123456789AB", 12), 12);
    }
    StartArchiveBuffer(b, stub ? 12 : 0);
    for (const Step& s : c.steps) {
      if (s.write) {
        std::string bytes(static_cast<size_t>(s.offsetOrCount), s.fill);
        ASSERT_EQ(write(plain, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ASSERT_TRUE(BufferArchiveBytes(w, b, bytes.data(), bytes.size())) << c.what;
      } else {
        const off_t at = lseek(plain, s.offsetOrCount, s.whence);
        ASSERT_GE(at, 0);
        ASSERT_TRUE(SeekArchiveBuffer(b, s.offsetOrCount, s.whence)) << c.what;
        // lseek's answer is the reference, so a wrong position is reported at the seek that caused
        // it.
        EXPECT_EQ(b.position, static_cast<uint64_t>(at)) << c.what << ": where the next write goes";
      }
    }
    close(plain);
    // Held bytes reach the file only when flushed, so this must come before the commit.
    ASSERT_TRUE(FlushArchiveBuffer(w, b));
    ASSERT_TRUE(CommitSafeWrite(w));
    EXPECT_TRUE(kstr_test::ReadAll(bufferedPath) == kstr_test::ReadAll(plainPath)) << c.what;
  }
  ArchiveWriteBuffer b;
  StartArchiveBuffer(b, 0);
  // A refused seek must return false, as lseek would fail here.
  EXPECT_FALSE(SeekArchiveBuffer(b, -1, SEEK_SET)) << "before the file's start";
  kstr_test::RemoveScratchFolder(folder);
}

}  // namespace
