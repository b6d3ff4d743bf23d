// The archives of the sample tree each peer tool makes, and what a reader must find in them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct PeerArchive {
  const char* label;                 // the test's name for it
  const char* tool;                  // the program that must be installed
  std::vector<std::string> command;  // run in the tree's folder; writes ../<archive>
  const char* archive;               // the file it makes beside the tree
  const char* method;                // the reader's method text
  bool symlinks;                     // keeps symbolic links as links
  bool folders;                      // holds folder entries
};

inline void PrintTo(const PeerArchive& peer, std::ostream* os) { *os << peer.label; }

inline const std::vector<PeerArchive>& PeerArchives() {
  static const std::vector<PeerArchive> peers = {
      {"GnuTar", "tar", {"tar", "cf", "../s.tar", "."}, "s.tar", "tar", true, true},
      {"GnuTarGzip", "gzip", {"tar", "czf", "../s.tgz", "."}, "s.tgz", "tar.gz", true, true},
      {"GnuTarBzip2", "bzip2", {"tar", "cjf", "../s.tar.bz2", "."}, "s.tar.bz2", "tar.bz2", true, true},
      {"GnuTarXz", "xz", {"tar", "cJf", "../s.tar.xz", "."}, "s.tar.xz", "tar.xz", true, true},
      {"GnuTarZstd", "zstd", {"tar", "--zstd", "-cf", "../s.tar.zst", "."}, "s.tar.zst", "tar.zst", true, true},
      {"GnuTarLz4", "lz4", {"tar", "-I", "lz4", "-cf", "../s.tar.lz4", "."}, "s.tar.lz4", "tar.lz4", true, true},
      {"BsdtarPax", "bsdtar", {"bsdtar", "--format", "pax", "-cf", "../s.pax", "."}, "s.pax", "tar", true, true},
      {"BsdtarXz", "bsdtar", {"bsdtar", "-cJf", "../s.btxz", "."}, "s.btxz", "tar.xz", true, true},
      {"SevenZip", "7zz", {"7zz", "a", "-bd", "-bso0", "-snl", "../s.7z", "."}, "s.7z", "7z", true, true},
      {"CpioNewc", "cpio", {"sh", "-c", "find . | cpio --quiet -o -H newc > ../s.cpio"}, "s.cpio", "cpio", true, true},
      {"IsoRockRidge",
       "genisoimage",
       {"genisoimage", "-quiet", "-R", "-J", "-o", "../s.iso", "."},
       "s.iso",
       "iso",
       true,
       true},
  };
  return peers;
}
