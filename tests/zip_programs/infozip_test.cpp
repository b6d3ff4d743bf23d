// Archives written by Info-ZIP zip, also streamed ones with data descriptors, read by
// PKUNZIP.EXE and updated by PKZIP.EXE.
#include <zip.h>

#include <filesystem>

#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

class InfoZipTest : public ZipProgramTest {
 protected:
  void SetUp() override {
    ZipProgramTest::SetUp();
    WriteFile("SRC/prose.txt", TextData(40000, 3));
    WriteFile("SRC/noise.bin", BinaryData(30000, 4));
    WriteFile("SRC/sub/table.dat", StructuredBinary(20000, 5));
  }
  // Info-ZIP through a host shell pipeline, run in SRC.
  void InfoZip(const std::string& pipeline) {
    // The shell gives the status of a pipeline's last command, which is cat for the streamed
    // archives, so zip's own result shows only in the header checks.
    RunResult r = Shell({"/bin/sh", "-c", pipeline}, Host("SRC"));
    ASSERT_EQ(r.status, 0) << pipeline << "\n" << r.out << r.err;
  }
};

TEST_F(InfoZipTest, PkunzipExtractsWhatInfoZipWrote) {
  InfoZip("zip -q -r ../PLAIN.ZIP prose.txt noise.bin sub");
  InfoZip("zip -q - prose.txt noise.bin sub/table.dat | cat > ../DESC.ZIP");
  // Data read from standard input are stored under the name "-", hence the extracted file OUT/-.
  InfoZip("cat prose.txt | zip -q - - | cat > ../PIPE.ZIP");
  std::vector<LocalHeader> streamed = ReadLocalHeaders(Host("DESC.ZIP"));
  ASSERT_FALSE(streamed.empty());
  ASSERT_NE(streamed[0].flags & 8, 0) << "the fixture must carry data descriptors";
  ASSERT_NE(ReadLocalHeaders(Host("PIPE.ZIP")).at(0).flags & 8, 0);

  struct Case {
    const char* command;
    // Without -d the folder part is dropped: sub/table.dat lands at OUT/table.dat, with -d at
    // OUT/sub/table.dat.
    std::vector<std::pair<std::string, std::string>> files;  // extracted file, source file
  } cases[] = {
      {"-x C:\\PLAIN.ZIP C:\\OUT", {{"OUT/prose.txt", "SRC/prose.txt"}, {"OUT/table.dat", "SRC/sub/table.dat"}}},
      {"-d -o C:\\PLAIN.ZIP C:\\OUT", {{"OUT/sub/table.dat", "SRC/sub/table.dat"}, {"OUT/noise.bin", "SRC/noise.bin"}}},
      {"-o C:\\DESC.ZIP C:\\OUT", {{"OUT/noise.bin", "SRC/noise.bin"}, {"OUT/table.dat", "SRC/sub/table.dat"}}},
      {"-o C:\\PIPE.ZIP C:\\OUT", {{"OUT/-", "SRC/prose.txt"}}},
  };
  for (const Case& c : cases) {
    // OUT starts empty for each command, so no file of the case before can pass for this one's
    // output.
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directory(Host("OUT"));
    RunResult r = Unzip(c.command);
    EXPECT_EQ(r.status, 0) << c.command << "\n" << r.out;
    for (const auto& [extracted, source] : c.files) {
      ASSERT_TRUE(Exists(extracted)) << c.command << ": " << extracted << "\n" << r.out;
      EXPECT_TRUE(ReadFile(extracted) == ReadFile(source)) << c.command << ": " << extracted;
    }
  }
  for (const char* archive : {"C:\\PLAIN.ZIP", "C:\\DESC.ZIP", "C:\\PIPE.ZIP"}) {
    RunResult t = Unzip(std::string("-t ") + archive);
    EXPECT_EQ(t.status, 0) << archive << "\n" << t.out;
  }
}

// Members copied unchanged from a streamed archive get their real sizes in the local header.
TEST_F(InfoZipTest, PkzipUpdatingAStreamedArchiveWritesRealSizes) {
  InfoZip("zip -q - prose.txt noise.bin | cat > ../DESC.ZIP");
  ASSERT_NE(ReadLocalHeaders(Host("DESC.ZIP")).at(0).flags & 8, 0) << "the fixture must carry data descriptors";
  WriteFile("SRC/NEW.TXT", "a new member");
  RunOptions options;
  options.cwdSub = "SRC";
  RunResult r = Zip("-a C:\\DESC.ZIP NEW.TXT", options);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ArchiveNames(Host("DESC.ZIP")), (Names{"prose.txt", "noise.bin", "NEW.TXT"}));
  std::vector<LocalHeader> headers = ReadLocalHeaders(Host("DESC.ZIP"));
  ASSERT_EQ(headers.size(), 3u);
  int code = 0;
  zip_t* z = zip_open(Host("DESC.ZIP").c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(z, nullptr);
  for (size_t i = 0; i < headers.size(); ++i) {
    zip_stat_t st;
    // These sizes come from the central directory; comparing by index relies on the local headers
    // being in the same order.
    ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
    EXPECT_EQ(headers[i].flags & 8, 0) << headers[i].name;
    EXPECT_EQ(headers[i].compressedSize, st.comp_size) << headers[i].name;
    EXPECT_EQ(headers[i].size, st.size) << headers[i].name;
  }
  zip_discard(z);
  RunResult check = Shell({"/usr/bin/unzip", "-tq", Host("DESC.ZIP")});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(ArchiveMemberData(Host("DESC.ZIP"), "noise.bin"), ReadFile("SRC/noise.bin"));
}

}  // namespace
