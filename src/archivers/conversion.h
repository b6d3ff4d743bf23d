// Archive conversion: each tagged archive of the left window is extracted into a temporary
// directory with one archiver and packed from there with another into the right window's
// directory, whatever archive system is active.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Direction codes of the conversion.
constexpr std::uint8_t ConvertArcToZip = 0;
constexpr std::uint8_t ConvertZipToArc = 1;
constexpr std::uint8_t ConvertPakToZip = 2;
constexpr std::uint8_t ConvertZipToPak = 3;
// Archives of other formats (tar and the rest, archive/other_directory.h), through our
// extractor, into the active system's format.
constexpr std::uint8_t ConvertOtherToZip = 4;
constexpr std::uint8_t ConvertOtherToArc = 5;
constexpr std::uint8_t ConvertOtherToPak = 6;

// Commands at most this long are taken; longer ones are cut.
constexpr std::size_t ConvertCommandLimit = 64;
// The directory each run makes for itself and removes, inside the settings' temporary
// directory or, when they name none, the current directory; a number follows when it is taken.
constexpr std::string_view OwnTempDirName = "$!$";

// What a direction is: its title, the new archive's extension, the extractor named in the
// messages and the source extensions the first tagged archive must have.
struct ConvertDirection {
  const char* Title;
  const char* NewExtension;
  const char* Extractor;
  const char* Accepted[2];  // null when fewer
  bool ZipTarget;
  const char* ShortFormat;  // "ARC", "PAK": a target whose headers hold 12-character names
  // The source is an archive of another format, known by its content, not its extension. A
  // ZIP target takes the folders the archive holds: the files are added from inside the
  // temporary directory by their paths there, listed in the response file.
  bool OtherSource = false;
};
// The direction of a code (0 to 6); null for any other.
const ConvertDirection* DirectionOf(std::uint8_t code);

// Converts the tagged entries among the first n of the left window's list. The caller has
// prepared the plain DOS screen and restores it and reads the windows again afterwards.
void ConvertArchives(std::string_view extractCommand, std::string_view addCommand, std::uint8_t direction,
                     std::uint16_t n);
