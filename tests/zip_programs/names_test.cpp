// Names between a Linux home and ZIP archives: PKZIP is given DOS names, as the drivers pass
// them, and stores the names of the files behind them; PKUNZIP writes what an archive holds,
// from every writer, as Info-ZIP's unzip and libarchive's bsdtar write it.
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/host/dos_names.h"
#include "zip_test_support.h"

namespace {

using Names = std::vector<std::string>;

// A home folder's names: blanks, UTF-8, mixed case, names differing only in case, long
// names, dot-files.
// clang-format off
const Names HomeNames = {
    "Meeting Notes 2026.txt",
    "r\xC3\xA9sum\xC3\xA9.pdf",
    "README.TXT",
    "readme.txt",
    "Readme.txt",
    "affs_hardblocks.h",
    "a file name far beyond eight and three, with blanks and, commas.text",
    ".bashrc",
    ".config.ini",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",
    "MixedCase.Md",
    "PLAIN.TXT",
};
// clang-format on

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

Names Lines(const std::string& text) {
  Names lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return Sorted(lines);
}

bool Installed(const std::string& program) { return access(program.c_str(), X_OK) == 0; }

// The Info-ZIP Unicode Path field: version 1, the CRC-32 of the name it was made for, UTF-8.
std::string UnicodePathField(const std::string& madeFor, const std::string& utf8) {
  std::string field;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) field += static_cast<char>(value >> (8 * i));
  };
  put(0x7075, 2);
  put(static_cast<uint32_t>(5 + utf8.size()), 2);
  put(1, 1);
  put(static_cast<uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(madeFor.data()), static_cast<uInt>(madeFor.size()))),
      4);
  return field + utf8;
}

class ZipNamesTest : public ZipProgramTest {
 protected:
  // A host command in a UTF-8 locale; its output lines, sorted.
  Names Listed(const std::string& command, const std::string& cwd = "") {
    RunResult r = Shell({"/usr/bin/env", "LC_ALL=C.UTF-8", "PYTHONIOENCODING=utf-8", "/bin/sh", "-c", command}, cwd);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return Lines(r.out);
  }
  // The archive's names as each peer that is installed lists them.
  void ExpectPeersList(const std::string& archive, const Names& expected) {
    const std::string path = "'" + Host(archive) + "'";
    const std::pair<const char*, std::string> peers[] = {
        {"/usr/bin/unzip", "unzip -Z1 " + path},
        {"/usr/bin/bsdtar", "bsdtar -tf " + path},
        {"/usr/bin/python3",
         "python3 -c 'import sys, zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " + path},
    };
    for (const auto& [program, command] : peers) {
      if (!Installed(program)) continue;
      EXPECT_EQ(Listed(command), expected) << program;
    }
  }
  // PKUNZIP's extraction into a fresh folder, and the names written there.
  Names PkunzipNames(const std::string& archive, const std::string& folder) {
    std::filesystem::remove_all(Host(folder));
    std::filesystem::create_directories(Host(folder));
    RunResult r = Unzip("-o C:\\" + archive + " C:\\" + folder);
    EXPECT_EQ(r.status, 0) << archive << "\n" << r.out;
    return FolderNames(folder);
  }
};

// The drivers' way: the DOS names in a response file, run in the files' folder. Every name
// comes back, in our programs and in every peer, with the UTF-8 flag exactly where a name is
// beyond ASCII.
TEST_F(ZipNamesTest, HomeNamesGoInThroughDosNamesAndComeBackWhole) {
  std::string list;
  for (const DosNamedEntry& e : AssignDosNames(HomeNames)) {
    WriteFile("SRC/" + e.HostName, "the file " + e.HostName);
    list += e.DosName + "\r\n";
  }
  WriteFile("LIST.$$$", list);
  RunOptions inSrc;
  inSrc.cwdSub = "SRC";
  RunResult r = Zip("-a C:\\HOME @C:\\LIST.$$$", inSrc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("HOME.ZIP"))), Sorted(HomeNames));
  for (const LocalHeader& h : ReadLocalHeaders(Host("HOME.ZIP"))) {
    const bool ascii =
        std::all_of(h.name.begin(), h.name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_EQ((h.flags & 0x800) != 0, !ascii) << h.name;
  }
  ExpectPeersList("HOME.ZIP", Sorted(HomeNames));
  if (Installed("/usr/bin/unzip")) {
    std::filesystem::create_directories(Host("IZ"));
    Listed("unzip -q '" + Host("HOME.ZIP") + "' -d '" + Host("IZ") + "'");
    EXPECT_EQ(FolderNames("IZ"), Sorted(HomeNames));
  }

  EXPECT_EQ(PkunzipNames("HOME.ZIP", "BACK"), Sorted(HomeNames));
  for (const std::string& name : HomeNames) EXPECT_EQ(ReadFile("BACK/" + name), "the file " + name) << name;
  // Listing and test show the names extraction wrote.
  RunOptions utf8;
  utf8.env = {{"LC_ALL", "C.UTF-8"}};
  const std::string view = Unzip("-v C:\\HOME.ZIP", utf8).out, test = Unzip("-t C:\\HOME.ZIP", utf8).out;
  for (const std::string& name : HomeNames) {
    EXPECT_NE(view.find(" " + name + "\n"), std::string::npos) << name << "\n" << view;
    EXPECT_NE(test.find("Testing: " + name), std::string::npos) << name << "\n" << test;
  }
}

// Members are matched by the file's own name, so of three names differing only in case each
// replaces its own; an archive of DOS names (an alias, an upper-cased name) still meets its
// files by their DOS names, and the member takes the file's name.
TEST_F(ZipNamesTest, FreshenUpdateAndDeleteMatchHostNamesThenDosNames) {
  // Written now: newer than the members of 2025.
  for (const char* name : {"README.TXT", "readme.txt", "Readme.txt", "Meeting Notes.txt", "notes.md"})
    WriteFile(std::string("SRC/") + name, std::string("new ") + name);
  WriteFile("DOS.ZIP", RawZip({{"README.TXT", "old upper", false},
                               {"readme.txt", "old lower", false, 0, 3},
                               {"MEETIN~1.TXT", "old alias", false},
                               {"NOTES.MD", "old upper-cased", false}}));
  RunOptions inSrc;
  inSrc.cwdSub = "SRC";
  RunResult r = Zip("-f C:\\DOS.ZIP", inSrc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("DOS.ZIP"))),
            Sorted({"README.TXT", "readme.txt", "Meeting Notes.txt", "notes.md"}));
  for (const char* name : {"README.TXT", "readme.txt", "Meeting Notes.txt", "notes.md"})
    EXPECT_EQ(ArchiveMemberData(Host("DOS.ZIP"), name), std::string("new ") + name) << name;

  std::string dosName;
  for (const DosNamedEntry& e : AssignDosNames(FolderNames("SRC")))
    if (e.HostName == "Readme.txt") dosName = e.DosName;
  ASSERT_EQ(dosName.find('~'), 6u) << dosName;
  r = Zip("-u C:\\DOS.ZIP " + dosName, inSrc);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(ArchiveNames(Host("DOS.ZIP")).size(), 5u);
  EXPECT_EQ(ArchiveMemberData(Host("DOS.ZIP"), "Readme.txt"), "new Readme.txt");

  struct Case {
    const char* name;  // as typed, or as the viewer passes it
    Names left;
  } deletes[] = {
      {"readme.txt", {"Meeting Notes.txt", "README.TXT", "Readme.txt", "notes.md"}},  // exactly that one
      {"meeting notes.txt", {"README.TXT", "Readme.txt", "notes.md"}},                // no exact name: any case
      {"NOTES.MD", {"README.TXT", "Readme.txt"}},
  };
  for (const Case& c : deletes) {
    r = Zip(std::string("-d C:\\DOS.ZIP \"") + c.name + "\"");
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(Sorted(ArchiveNames(Host("DOS.ZIP"))), Sorted(c.left)) << c.name;
  }
}

// -P stores the folders a name was given through, under their host names, whatever DOS form
// (alias, drive, root, "..") the command used.
TEST_F(ZipNamesTest, WithPathsTheFoldersGoInUnderTheirHostNames) {
  WriteFile(
      "My Docs/Sub Folder/\xC3\x9C"
      "ber.txt",
      "deep");
  WriteFile("My Docs/plain.txt", "plain");
  struct Case {
    const char* names;  // as a command gives them
    Names stored;
  } cases[] = {
      {"MYDOCS~1\\SUBFOL~1\\*.*",
       {"My Docs/Sub Folder/\xC3\x9C"
        "ber.txt"}},
      {"C:\\MYDOCS~1\\PLAIN.TXT", {"My Docs/plain.txt"}},
      {"MYDOCS~1\\SUBFOL~1\\..\\PLAIN.TXT .\\MYDOCS~1\\PLAIN.TXT", {"My Docs/plain.txt"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Host("P.ZIP"));
    RunResult r = Zip(std::string("-a -P C:\\P.ZIP ") + c.names);
    EXPECT_EQ(r.status, 0) << c.names << "\n" << r.out;
    EXPECT_EQ(ArchiveNames(Host("P.ZIP")), c.stored) << c.names;
  }
  // An update meets the member by its path; -d gives the folders back.
  ASSERT_EQ(Zip("-a -P C:\\P.ZIP MYDOCS~1\\SUBFOL~1\\*.*").status, 0);
  RunOptions utf8;
  utf8.env = {{"LC_ALL", "C.UTF-8"}};
  RunResult r = Zip("-a -P C:\\P.ZIP MYDOCS~1\\SUBFOL~1\\*.*", utf8);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Updating: My Docs/Sub Folder/\xC3\x9C"
                       "ber.txt"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Sorted(ArchiveNames(Host("P.ZIP"))), Sorted({"My Docs/plain.txt",
                                                         "My Docs/Sub Folder/\xC3\x9C"
                                                         "ber.txt"}));
  std::filesystem::create_directories(Host("OUT"));
  ASSERT_EQ(Unzip("-d -o C:\\P.ZIP C:\\OUT").status, 0);
  EXPECT_EQ(ReadFile("OUT/My Docs/Sub Folder/\xC3\x9C"
                     "ber.txt"),
            "deep");
  EXPECT_EQ(ReadFile("OUT/My Docs/plain.txt"), "plain");
}

// The name a Unicode Path field gives is what would be written, so it is what must stay inside
// the target folder.
TEST_F(ZipNamesTest, TheUnicodePathFieldIsCheckedLikeAnyName) {
  ASSERT_FALSE(Exists("evil.txt"));
  WriteFile("UP.ZIP",
            RawZip({{"safe.txt", "escape", false, 0, 3, 0x20, -1, UnicodePathField("safe.txt", "../evil.txt")},
                    {"abs.txt", "absolute", false, 0, 3, 0x20, -1, UnicodePathField("abs.txt", "/tmp/evil.txt")},
                    {"flat.txt", "deep", false, 0, 3, 0x20, -1, UnicodePathField("flat.txt", "sub/inner.txt")}}));
  for (const char* command : {"-o C:\\UP.ZIP C:\\OUT", "-d -o C:\\UP.ZIP C:\\OUT"}) {
    std::filesystem::remove_all(Host("OUT"));
    std::filesystem::create_directories(Host("OUT"));
    RunResult r = Unzip(command);
    EXPECT_EQ(r.status, 1) << command << "\n" << r.out;
    EXPECT_NE(r.out.find("Refused: ../evil.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Refused: /tmp/evil.txt"), std::string::npos) << r.out;
    EXPECT_FALSE(Exists("evil.txt"));
    EXPECT_EQ(FolderNames("OUT"), (Names{std::string(command).find("-d") == 0 ? "sub" : "inner.txt"})) << command;
  }
}

// Archives the peers make on Linux, and the Unicode Path field that writers on other systems
// add: PKUNZIP writes the names unzip and bsdtar write.
TEST_F(ZipNamesTest, PkunzipWritesTheNamesPeersWrite) {
  const Names tree = {"caf\xC3\xA9.txt",
                      "\xC3\x9Cn\xC3\xAF"
                      "c\xC3\xB8"
                      "d\xC3\xA9 name.txt",
                      "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                      "plain.txt",
                      "MiXed.TXT",
                      ".hidden"};
  for (const std::string& name : tree) WriteFile("SRC/" + name, name);
  struct Writer {
    const char* archive;
    const char* command;  // run in SRC, in the C or a UTF-8 locale
    const char* program;
  } writers[] = {
      {"IZC.ZIP", "LC_ALL=C zip -q ../IZC.ZIP * .hidden", "/usr/bin/zip"},
      {"IZU.ZIP", "zip -q ../IZU.ZIP * .hidden", "/usr/bin/zip"},
      {"PY.ZIP",
       "python3 -c 'import os, zipfile; z = zipfile.ZipFile(\"../PY.ZIP\", \"w\"); [z.write(f) for f in sorted(os.listdir()) if f != \"SRC\"]; z.close()'",
       "/usr/bin/python3"},
      {"BSD.ZIP", "bsdtar --format zip -cf ../BSD.ZIP * .hidden", "/usr/bin/bsdtar"},
      {"BSDC.ZIP", "LC_ALL=C bsdtar --format zip -cf ../BSDC.ZIP * .hidden", "/usr/bin/bsdtar"},
      {"7Z.ZIP", "7zz a -tzip ../7Z.ZIP * .hidden > /dev/null", "/usr/bin/7zz"},
  };
  // What writers elsewhere store: a code-page name with its UTF-8 form in the field, a field
  // that a later rename made stale, a Unix name with the field.
  WriteFile("FIELD.ZIP",
            RawZip({{"caf\x82.txt", "dos", false, 0, 0, 0x20, -1, UnicodePathField("caf\x82.txt", "caf\xC3\xA9.txt")},
                    {"old.txt", "stale", false, 0, 3, 0x20, -1, UnicodePathField("other.txt", "new.txt")},
                    {"n_ive.txt", "unix", false, 0, 3, 0x20, -1, UnicodePathField("n_ive.txt", "na\xC3\xAFve.txt")}}));
  const Names field = {"caf\xC3\xA9.txt", "na\xC3\xAFve.txt", "old.txt"};
  for (const Writer& w : writers) {
    if (!Installed(w.program)) continue;
    Listed(w.command, Host("SRC"));
    EXPECT_EQ(PkunzipNames(w.archive, "OUT"), Sorted(tree)) << w.archive;
  }
  EXPECT_EQ(PkunzipNames("FIELD.ZIP", "OUT"), field);
  // The peers themselves, on the same archives.
  for (const Writer& w : writers) {
    if (!Installed(w.program)) continue;
    for (const char* peer : {"/usr/bin/unzip", "/usr/bin/bsdtar"}) {
      if (!Installed(peer)) continue;
      std::filesystem::remove_all(Host("PEER"));
      std::filesystem::create_directories(Host("PEER"));
      const std::string archive = "'" + Host(w.archive) + "' ", into = "'" + Host("PEER") + "'";
      Listed(std::string(peer) == "/usr/bin/unzip" ? "unzip -q " + archive + "-d " + into
                                                   : "bsdtar -xf " + archive + "-C " + into);
      EXPECT_EQ(FolderNames("PEER"), Sorted(tree)) << peer << " on " << w.archive;
    }
  }
  const std::string fieldArchive = "'" + Host("FIELD.ZIP") + "' ";
  const std::pair<const char*, std::string> fieldPeers[] = {
      {"/usr/bin/unzip", "unzip -q " + fieldArchive + "-d '" + Host("PEER") + "'"},
      {"/usr/bin/bsdtar", "bsdtar -xf " + fieldArchive + "-C '" + Host("PEER") + "' 2>/dev/null"},
  };
  for (const auto& [program, command] : fieldPeers) {
    if (!Installed(program)) continue;
    std::filesystem::remove_all(Host("PEER"));
    std::filesystem::create_directories(Host("PEER"));
    Listed(command);
    EXPECT_EQ(FolderNames("PEER"), field) << program;
  }
  // A Unix name in an encoding other than UTF-8 comes back as the same bytes, as unzip writes it,
  // not as code page 437 text; a DOS name with the same bytes is code page 437.
  WriteFile("LATIN1.ZIP", RawZip({{"caf\xE9.txt", "unix", false, 0, 3}, {"na\xEFve.txt", "dos", false, 0, 0}}));
  const Names latin1 = {"caf\xE9.txt", "na\xE2\x88\xA9ve.txt"};
  EXPECT_EQ(PkunzipNames("LATIN1.ZIP", "OUT"), latin1);
  if (Installed("/usr/bin/unzip")) {
    std::filesystem::remove_all(Host("PEER"));
    std::filesystem::create_directories(Host("PEER"));
    Listed("unzip -q '" + Host("LATIN1.ZIP") + "' -d '" + Host("PEER") + "'");
    EXPECT_EQ(FolderNames("PEER")[0], latin1[0]) << "unzip";
  }
}

}  // namespace

// The "Adding:" column is twelve terminal cells wide, whatever bytes a name's characters take:
// a wide character takes two cells, a combining mark none.
TEST_F(ZipNamesTest, TheAddingColumnIsPaddedByTheCellsANameTakes) {
  const struct {
    const char* Name;
    size_t Blanks;  // to fill twelve cells
  } cases[] = {
      {"A.TXT", 7},
      {"\xC3\xBCn\xC3\xAF.txt", 5},         // two accented letters: two bytes, one cell each
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", 4},  // two wide characters: three bytes, two cells each
      {"e\xCC\x81te.txt", 5},               // e and a combining acute: one cell
  };
  for (const auto& c : cases) WriteFile(std::string("COL/") + c.Name, "x");
  RunOptions utf8;
  utf8.env = {{"LC_ALL", "C.UTF-8"}};
  RunResult r = Zip("-a C:\\COL.ZIP C:\\COL\\*.*", utf8);
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& c : cases) {
    const std::string line = "  Adding: " + std::string(c.Name) + std::string(c.Blanks, ' ') + " Storing, done.\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << c.Name << "\n" << r.out;
  }
}
