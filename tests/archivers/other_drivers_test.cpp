// Every menu item of the ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK drivers (and the PKZIP modes
// beyond its own test), add and extract, with files tagged, with members tagged, with single
// archives, with a hot archive, each without and with a stored password, from the main loop's
// keys against the recording command processor. The command lines the recorder saw must be,
// byte for byte, the ones written out below.
#include "../common/param_name.h"
#include "driver_fixture.h"

#include <vector>

namespace driver_test {
namespace {

// One row of the table: the arguments for one RunItem call and what the recorder must show
// afterwards. It is a plain aggregate filled by position, so the order of the fields is part of
// the table's format, and a field added anywhere but at the end shifts the values of the rows
// below. The last field has a default, so a row may stop after its list of commands.
struct DriverCase {
  // The archive system made active by Start. RunItem also derives the extension of its test
  // archives from it: ".PAK" for KindPak, ".ZIP" for KindPkzip and ".ARC" for the rest, which is
  // why the ARCA and PKPAK rows name A.ARC and HOT.ARC too.
  std::uint8_t System;
  // Decides which files RunItem creates and which key opens the menu. Files, Single and Hot work
  // on ONE.TXT and TWO.TXT, both tagged; Archives tags A and B, and Members tags M1.TXT and M3.TXT
  // inside A. M2.TXT stays untagged, so a row that named it would show that the tags were ignored.
  Way How;
  // With Way::Single these follow Alt+S, and no archive name is typed. Usually one hot letter, but
  // the PAK add menu stays open after "r", which switches remarks over, so its rows can hold
  // several keys: "ra" turns remarks on and adds with "/R", "rra" turns them on and off again and
  // adds without it, and "rrrm" makes three switches, ends with them on and moves with "/R".
  const char* Keys;      // after F1 (and "WORK" and Enter for the name dialog) or F2
  // RunItem tests the pointer and not the text, so an empty string would still turn "Use Password"
  // on. The text is given in the clear here and goes through ScrambleText before it is stored. The
  // PKZIP and ARCA rows that give one expect command lines without it, which proves that it is
  // left out for those systems.
  const char* Password;  // a stored password with "Use Password" on; nullptr: none
  // One entry for each program call, in the order of the calls and without the "/C " that the
  // recorder shows in front. Blanks count: the ARCA file batch ends in one after the last name,
  // and its single-archive form has two after the program name. An empty list means that nothing
  // may run, as in the PAK row that leaves the menu with Esc.
  std::vector<std::string> Expected;
  // Names in tag order, each ended by CR and LF. A null pointer means that the contents are not
  // compared, not that no response file was used: the ARC row for "a" with the password "pw" names
  // the file in its command but leaves this out.
  const char* ResponseLines = nullptr;  // what the response file held, when one was used
};

// The response file argument with its leading blank, so that a row can put it straight after the
// archive name: "PKZIP -d C:\\LEFT\\A.ZIP" + R. The file name is spelled out here, while SetUp
// builds the path that the recorder watches from ResponseFileName, so the two must agree. R and
// Work are std::string objects, which lets the rows join literals to them with +, and they must
// stay above Cases, because objects of one source file are initialized in the order of their
// definitions.
const std::string R = " @C:\\LEFT\\KSTRRESP.$!$";
// The target for the name "WORK" typed in the dialog: the folder of the other panel and no
// extension, as the ARC, ARCA and PKPAK rows expect it. The PAK rows write the path out in full
// because there the name gains ".PAK". The leading blank serves the same purpose as in R, so "ARC
// -a" + Work + R gives the three parts with one blank between them.
const std::string Work = " C:\\RIGHT\\WORK";

// clang-format off
const DriverCase Cases[] = {
    // PKZIP here for the modes its own table does not cover; a password never reaches it.
    {KindPkzip, Way::Single, "a", "pw", {"PKZIP -a -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -a -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Single, "i", nullptr, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -i -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Single, "m", nullptr, {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKZIP -m -EA2 -EB2 C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkzip, Way::Hot, "i", nullptr, {"PKZIP -i -EA2 -EB2 C:\\RIGHT\\HOT.ZIP"}},
    {KindPkzip, Way::Hot, "m", "pw", {"PKZIP -m -EA2 -EB2 C:\\RIGHT\\HOT.ZIP" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkzip, Way::Archives, "x", "pw", {"PKUNZIP -x A.ZIP C:\\RIGHT", "PKUNZIP -x B.ZIP C:\\RIGHT"}},
    {KindPkzip, Way::Members, "d", "pw", {"PKZIP -d C:\\LEFT\\A.ZIP" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkzip, Way::Members, "o", "pw", {"PKUNZIP -o C:\\LEFT\\A.ZIP" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARC: the switch, "g" and the password directly after it.
    {KindArc, Way::Files, "a", nullptr, {"ARC -a" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "f", nullptr, {"ARC -f" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "u", nullptr, {"ARC -u" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "m", nullptr, {"ARC -m" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "a", "pw", {"ARC -agpw" + Work + R}},
    {KindArc, Way::Single, "a", "pw", {"ARC -agpw C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -agpw C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Hot, "u", nullptr, {"ARC -u C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Archives, "x", nullptr, {"ARC e A.ARC C:\\RIGHT\\*.*", "ARC e B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "o", nullptr, {"ARC eo A.ARC C:\\RIGHT\\*.*", "ARC eo B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "t", nullptr, {"ARC t A.ARC C:\\RIGHT\\*.*", "ARC t B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "p", "pw", {"ARC pgpw A.ARC C:\\RIGHT\\*.*", "ARC pgpw B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "d", nullptr, {"ARC d A.ARC C:\\RIGHT\\*.*", "ARC d B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Members, "x", nullptr, {"ARC e C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "o", "pw", {"ARC eogpw C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "t", nullptr, {"ARC t C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "p", nullptr, {"ARC p C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "d", nullptr, {"ARC d C:\\LEFT\\A.ARC" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    // The same system's every item every way, without and with the password "Pw9x".
    {KindArc, Way::Single, "a", nullptr, {"ARC -a C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -a C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "f", nullptr, {"ARC -f C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -f C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "u", nullptr, {"ARC -u C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -u C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "m", nullptr, {"ARC -m C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -m C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Hot, "a", nullptr, {"ARC -a C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Hot, "f", nullptr, {"ARC -f C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Hot, "m", nullptr, {"ARC -m C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Archives, "p", nullptr, {"ARC p A.ARC C:\\RIGHT\\*.*", "ARC p B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Members, "o", nullptr, {"ARC eo C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Files, "a", "Pw9x", {"ARC -agPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "f", "Pw9x", {"ARC -fgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "u", "Pw9x", {"ARC -ugPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Files, "m", "Pw9x", {"ARC -mgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Single, "a", "Pw9x", {"ARC -agPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -agPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "f", "Pw9x", {"ARC -fgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -fgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "u", "Pw9x", {"ARC -ugPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -ugPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Single, "m", "Pw9x", {"ARC -mgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARC -mgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArc, Way::Hot, "a", "Pw9x", {"ARC -agPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Hot, "f", "Pw9x", {"ARC -fgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Hot, "u", "Pw9x", {"ARC -ugPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Hot, "m", "Pw9x", {"ARC -mgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindArc, Way::Archives, "x", "Pw9x", {"ARC egPw9x A.ARC C:\\RIGHT\\*.*", "ARC egPw9x B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "o", "Pw9x", {"ARC eogPw9x A.ARC C:\\RIGHT\\*.*", "ARC eogPw9x B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "t", "Pw9x", {"ARC tgPw9x A.ARC C:\\RIGHT\\*.*", "ARC tgPw9x B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "p", "Pw9x", {"ARC pgPw9x A.ARC C:\\RIGHT\\*.*", "ARC pgPw9x B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Archives, "d", "Pw9x", {"ARC dgPw9x A.ARC C:\\RIGHT\\*.*", "ARC dgPw9x B.ARC C:\\RIGHT\\*.*"}},
    {KindArc, Way::Members, "x", "Pw9x", {"ARC egPw9x C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "o", "Pw9x", {"ARC eogPw9x C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "t", "Pw9x", {"ARC tgPw9x C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "p", "Pw9x", {"ARC pgPw9x C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindArc, Way::Members, "d", "Pw9x", {"ARC dgPw9x C:\\LEFT\\A.ARC" + R}, "M1.TXT\r\nM3.TXT\r\n"},
    // ARCA adds in file batches and takes no password; ARCE's switch ends every call.
    {KindArca, Way::Files, "a", "pw", {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}},
    {KindArca, Way::Files, "m", nullptr, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT  /D"}},
    {KindArca, Way::Single, "a", nullptr, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArca, Way::Single, "m", nullptr, {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT /D", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT /D"}},
    {KindArca, Way::Hot, "a", nullptr, {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT "}},
    {KindArca, Way::Archives, "x", "pw", {"ARCE A.ARC C:\\RIGHT", "ARCE B.ARC C:\\RIGHT"}},
    {KindArca, Way::Archives, "r", nullptr, {"ARCE A.ARC C:\\RIGHT /R", "ARCE B.ARC C:\\RIGHT /R"}},
    {KindArca, Way::Archives, "p", nullptr, {"ARCE A.ARC C:\\RIGHT /P", "ARCE B.ARC C:\\RIGHT /P"}},
    {KindArca, Way::Archives, "t", nullptr, {"ARCE A.ARC C:\\RIGHT /T", "ARCE B.ARC C:\\RIGHT /T"}},
    {KindArca, Way::Members, "r", nullptr, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /R"}},
    {KindArca, Way::Members, "x", nullptr, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT"}},
    // The same system's every item every way, without and with the password "Pw9x".
    {KindArca, Way::Files, "a", nullptr, {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}},
    {KindArca, Way::Hot, "m", nullptr, {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT  /D"}},
    {KindArca, Way::Archives, "x", nullptr, {"ARCE A.ARC C:\\RIGHT", "ARCE B.ARC C:\\RIGHT"}},
    {KindArca, Way::Members, "p", nullptr, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /P"}},
    {KindArca, Way::Members, "t", nullptr, {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /T"}},
    {KindArca, Way::Files, "a", "Pw9x", {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT "}},
    {KindArca, Way::Files, "m", "Pw9x", {"ARCA C:\\RIGHT\\WORK ONE.TXT TWO.TXT  /D"}},
    {KindArca, Way::Single, "a", "Pw9x", {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindArca, Way::Single, "m", "Pw9x", {"ARCA  C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT /D", "ARCA  C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT /D"}},
    {KindArca, Way::Hot, "a", "Pw9x", {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT "}},
    {KindArca, Way::Hot, "m", "Pw9x", {"ARCA C:\\RIGHT\\HOT.ARC ONE.TXT TWO.TXT  /D"}},
    {KindArca, Way::Archives, "x", "Pw9x", {"ARCE A.ARC C:\\RIGHT", "ARCE B.ARC C:\\RIGHT"}},
    {KindArca, Way::Archives, "r", "Pw9x", {"ARCE A.ARC C:\\RIGHT /R", "ARCE B.ARC C:\\RIGHT /R"}},
    {KindArca, Way::Archives, "p", "Pw9x", {"ARCE A.ARC C:\\RIGHT /P", "ARCE B.ARC C:\\RIGHT /P"}},
    {KindArca, Way::Archives, "t", "Pw9x", {"ARCE A.ARC C:\\RIGHT /T", "ARCE B.ARC C:\\RIGHT /T"}},
    {KindArca, Way::Members, "x", "Pw9x", {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT"}},
    {KindArca, Way::Members, "r", "Pw9x", {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /R"}},
    {KindArca, Way::Members, "p", "Pw9x", {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /P"}},
    {KindArca, Way::Members, "t", "Pw9x", {"ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT /T"}},
    // PKPAK: item 4 shows "-axk" and passes "-axc"; "-i" still goes through the response file.
    {KindPkpak, Way::Files, "a", nullptr, {"PKPAK -a" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "x", nullptr, {"PKPAK -ax" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "c", nullptr, {"PKPAK -ac" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "k", nullptr, {"PKPAK -axc" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "f", nullptr, {"PKPAK -f" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "u", nullptr, {"PKPAK -u" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "i", nullptr, {"PKPAK -i" + Work + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "m", "pw", {"PKPAK -mgpw" + Work + R}},
    {KindPkpak, Way::Single, "a", nullptr, {"PKPAK -a C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -a C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Hot, "a", "pw", {"PKPAK -agpw C:\\RIGHT\\HOT.ARC" + R}},
    {KindPkpak, Way::Archives, "x", nullptr, {"PKUNPAK -x A.ARC C:\\RIGHT", "PKUNPAK -x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "r", nullptr, {"PKUNPAK -r A.ARC C:\\RIGHT", "PKUNPAK -r B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "n", nullptr, {"PKUNPAK -n A.ARC C:\\RIGHT", "PKUNPAK -n B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "a", nullptr, {"PKUNPAK -pa A.ARC C:\\RIGHT", "PKUNPAK -pa B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "b", nullptr, {"PKUNPAK -pb A.ARC C:\\RIGHT", "PKUNPAK -pb B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "t", "pw", {"PKUNPAK -tgpw A.ARC C:\\RIGHT", "PKUNPAK -tgpw B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "e", nullptr, {"PKUNPAK -d A.ARC C:\\RIGHT", "PKUNPAK -d B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "v", "pw", {"PKPAK -vcgpw C:\\LEFT\\A.ARC", "PKPAK -vcgpw C:\\LEFT\\B.ARC"}},
    {KindPkpak, Way::Members, "x", nullptr, {"PKUNPAK -x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "n", "pw", {"PKUNPAK -ngpw C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}},
    {KindPkpak, Way::Members, "e", nullptr, {"PKPAK -d C:\\LEFT\\A.ARC M1.TXT M3.TXT"}},
    {KindPkpak, Way::Members, "v", nullptr, {"PKPAK -vc C:\\LEFT\\A.ARC"}},
    // The same system's every item every way, without and with the password "Pw9x".
    {KindPkpak, Way::Files, "m", nullptr, {"PKPAK -m C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Single, "x", nullptr, {"PKPAK -ax C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -ax C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "c", nullptr, {"PKPAK -ac C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -ac C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "k", nullptr, {"PKPAK -axc C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -axc C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "f", nullptr, {"PKPAK -f C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -f C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "u", nullptr, {"PKPAK -u C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -u C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "i", nullptr, {"PKPAK -i C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -i C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "m", nullptr, {"PKPAK -m C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -m C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Hot, "a", nullptr, {"PKPAK -a C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "x", nullptr, {"PKPAK -ax C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "c", nullptr, {"PKPAK -ac C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "k", nullptr, {"PKPAK -axc C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "f", nullptr, {"PKPAK -f C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "u", nullptr, {"PKPAK -u C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "i", nullptr, {"PKPAK -i C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "m", nullptr, {"PKPAK -m C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Archives, "t", nullptr, {"PKUNPAK -t A.ARC C:\\RIGHT", "PKUNPAK -t B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "v", nullptr, {"PKPAK -vc C:\\LEFT\\A.ARC", "PKPAK -vc C:\\LEFT\\B.ARC"}},
    {KindPkpak, Way::Members, "r", nullptr, {"PKUNPAK -r C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "n", nullptr, {"PKUNPAK -n C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "a", nullptr, {"PKUNPAK -pa C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "b", nullptr, {"PKUNPAK -pb C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "t", nullptr, {"PKUNPAK -t C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Files, "a", "Pw9x", {"PKPAK -agPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "x", "Pw9x", {"PKPAK -axgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "c", "Pw9x", {"PKPAK -acgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "k", "Pw9x", {"PKPAK -axcgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "f", "Pw9x", {"PKPAK -fgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "u", "Pw9x", {"PKPAK -ugPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "i", "Pw9x", {"PKPAK -igPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Files, "m", "Pw9x", {"PKPAK -mgPw9x C:\\RIGHT\\WORK" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Single, "a", "Pw9x", {"PKPAK -agPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -agPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "x", "Pw9x", {"PKPAK -axgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -axgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "c", "Pw9x", {"PKPAK -acgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -acgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "k", "Pw9x", {"PKPAK -axcgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -axcgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "f", "Pw9x", {"PKPAK -fgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -fgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "u", "Pw9x", {"PKPAK -ugPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -ugPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "i", "Pw9x", {"PKPAK -igPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -igPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Single, "m", "Pw9x", {"PKPAK -mgPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PKPAK -mgPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPkpak, Way::Hot, "a", "Pw9x", {"PKPAK -agPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "x", "Pw9x", {"PKPAK -axgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "c", "Pw9x", {"PKPAK -acgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "k", "Pw9x", {"PKPAK -axcgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "f", "Pw9x", {"PKPAK -fgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "u", "Pw9x", {"PKPAK -ugPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "i", "Pw9x", {"PKPAK -igPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Hot, "m", "Pw9x", {"PKPAK -mgPw9x C:\\RIGHT\\HOT.ARC" + R}, "ONE.TXT\r\nTWO.TXT\r\n"},
    {KindPkpak, Way::Archives, "x", "Pw9x", {"PKUNPAK -xgPw9x A.ARC C:\\RIGHT", "PKUNPAK -xgPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "r", "Pw9x", {"PKUNPAK -rgPw9x A.ARC C:\\RIGHT", "PKUNPAK -rgPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "n", "Pw9x", {"PKUNPAK -ngPw9x A.ARC C:\\RIGHT", "PKUNPAK -ngPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "a", "Pw9x", {"PKUNPAK -pagPw9x A.ARC C:\\RIGHT", "PKUNPAK -pagPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "b", "Pw9x", {"PKUNPAK -pbgPw9x A.ARC C:\\RIGHT", "PKUNPAK -pbgPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "t", "Pw9x", {"PKUNPAK -tgPw9x A.ARC C:\\RIGHT", "PKUNPAK -tgPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "e", "Pw9x", {"PKUNPAK -dgPw9x A.ARC C:\\RIGHT", "PKUNPAK -dgPw9x B.ARC C:\\RIGHT"}},
    {KindPkpak, Way::Archives, "v", "Pw9x", {"PKPAK -vcgPw9x C:\\LEFT\\A.ARC", "PKPAK -vcgPw9x C:\\LEFT\\B.ARC"}},
    {KindPkpak, Way::Members, "x", "Pw9x", {"PKUNPAK -xgPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "r", "Pw9x", {"PKUNPAK -rgPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "n", "Pw9x", {"PKUNPAK -ngPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "a", "Pw9x", {"PKUNPAK -pagPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "b", "Pw9x", {"PKUNPAK -pbgPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "t", "Pw9x", {"PKUNPAK -tgPw9x C:\\LEFT\\A.ARC" + R + " C:\\RIGHT"}, "M1.TXT\r\nM3.TXT\r\n"},
    {KindPkpak, Way::Members, "e", "Pw9x", {"PKPAK -dgPw9x C:\\LEFT\\A.ARC M1.TXT M3.TXT"}},
    {KindPkpak, Way::Members, "v", "Pw9x", {"PKPAK -vcgPw9x C:\\LEFT\\A.ARC"}},
    // PAK: a dialog name gets ".PAK"; remarks and the password follow the letter with slashes.
    {KindPak, Way::Files, "a", nullptr, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "f", nullptr, {"PAK f C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "u", nullptr, {"PAK u C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "m", nullptr, {"PAK m C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "ra", "pw", {"PAK a /R /Gpw C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "rra", nullptr, {"PAK a C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "\x19\x19\x19\x19\r\x1b", nullptr, {}},  // Enter toggles; Esc there runs nothing
    {KindPak, Way::Single, "u", nullptr, {"PAK u C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK u C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Hot, "a", nullptr, {"PAK a C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Archives, "e", nullptr, {"PAK E /WP A.PAK C:\\RIGHT", "PAK E /WP B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "x", nullptr, {"PAK X /WP A.PAK C:\\RIGHT", "PAK X /WP B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "n", nullptr, {"PAK E /WO A.PAK C:\\RIGHT", "PAK E /WO B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "o", nullptr, {"PAK E /WA A.PAK C:\\RIGHT", "PAK E /WA B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "v", nullptr, {"PAK V /R A.PAK C:\\RIGHT", "PAK V /R B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "t", "pw", {"PAK T /Gpw A.PAK C:\\RIGHT", "PAK T /Gpw B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "d", nullptr, {"PAK D A.PAK C:\\RIGHT", "PAK D B.PAK C:\\RIGHT"}},
    {KindPak, Way::Members, "e", nullptr, {"PAK E /WP C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "d", "pw", {"PAK D /Gpw C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    // The same system's every item every way, without and with the password "Pw9x".
    {KindPak, Way::Files, "ra", nullptr, {"PAK a /R C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "rrrm", nullptr, {"PAK m /R C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Single, "a", nullptr, {"PAK a C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK a C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "f", nullptr, {"PAK f C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK f C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "m", nullptr, {"PAK m C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK m C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "ra", nullptr, {"PAK a /R C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK a /R C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "rrrm", nullptr, {"PAK m /R C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK m /R C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Hot, "f", nullptr, {"PAK f C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "u", nullptr, {"PAK u C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "m", nullptr, {"PAK m C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "ra", nullptr, {"PAK a /R C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "rrrm", nullptr, {"PAK m /R C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Archives, "t", nullptr, {"PAK T A.PAK C:\\RIGHT", "PAK T B.PAK C:\\RIGHT"}},
    {KindPak, Way::Members, "x", nullptr, {"PAK X /WP C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "n", nullptr, {"PAK E /WO C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "o", nullptr, {"PAK E /WA C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "v", nullptr, {"PAK V /R C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "t", nullptr, {"PAK T C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "d", nullptr, {"PAK D C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Files, "a", "Pw9x", {"PAK a /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "f", "Pw9x", {"PAK f /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "u", "Pw9x", {"PAK u /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "m", "Pw9x", {"PAK m /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "ra", "Pw9x", {"PAK a /R /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Files, "rrrm", "Pw9x", {"PAK m /R /GPw9x C:\\RIGHT\\WORK.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Single, "a", "Pw9x", {"PAK a /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK a /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "f", "Pw9x", {"PAK f /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK f /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "u", "Pw9x", {"PAK u /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK u /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "m", "Pw9x", {"PAK m /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK m /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "ra", "Pw9x", {"PAK a /R /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK a /R /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Single, "rrrm", "Pw9x", {"PAK m /R /GPw9x C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "PAK m /R /GPw9x C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"}},
    {KindPak, Way::Hot, "a", "Pw9x", {"PAK a /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "f", "Pw9x", {"PAK f /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "u", "Pw9x", {"PAK u /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "m", "Pw9x", {"PAK m /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "ra", "Pw9x", {"PAK a /R /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Hot, "rrrm", "Pw9x", {"PAK m /R /GPw9x C:\\RIGHT\\HOT.PAK ONE.TXT TWO.TXT "}},
    {KindPak, Way::Archives, "e", "Pw9x", {"PAK E /WP /GPw9x A.PAK C:\\RIGHT", "PAK E /WP /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "x", "Pw9x", {"PAK X /WP /GPw9x A.PAK C:\\RIGHT", "PAK X /WP /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "n", "Pw9x", {"PAK E /WO /GPw9x A.PAK C:\\RIGHT", "PAK E /WO /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "o", "Pw9x", {"PAK E /WA /GPw9x A.PAK C:\\RIGHT", "PAK E /WA /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "v", "Pw9x", {"PAK V /R /GPw9x A.PAK C:\\RIGHT", "PAK V /R /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "t", "Pw9x", {"PAK T /GPw9x A.PAK C:\\RIGHT", "PAK T /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Archives, "d", "Pw9x", {"PAK D /GPw9x A.PAK C:\\RIGHT", "PAK D /GPw9x B.PAK C:\\RIGHT"}},
    {KindPak, Way::Members, "e", "Pw9x", {"PAK E /WP /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "x", "Pw9x", {"PAK X /WP /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "n", "Pw9x", {"PAK E /WO /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "o", "Pw9x", {"PAK E /WA /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "v", "Pw9x", {"PAK V /R /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "t", "Pw9x", {"PAK T /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
    {KindPak, Way::Members, "d", "Pw9x", {"PAK D /GPw9x C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT"}},
};
// clang-format on

using OtherDriversTest = DriverFixture;

// Lets googletest print a failing row in words. The library finds this function by the namespace
// of its argument, so it has to stay in the same namespace as DriverCase. The system is cast to
// int because a std::uint8_t would be written as a character. WayNames is indexed by the value of
// the enum, so its order must follow that of Way. The password is tested first, since a null char
// pointer must not be streamed; a row with Way::Files, "a" and "pw" ends in ", files, keys a,
// password pw".
void PrintTo(const DriverCase& c, std::ostream* os) {
  *os << "system " << int(c.System) << ", " << WayNames[static_cast<int>(c.How)] << ", keys " << c.Keys
      << (c.Password ? std::string(", password ") + c.Password : std::string());
}

// Adds the table row to the driver fixture. Since the fixture already derives from
// ::testing::Test, the parameter comes in through WithParamInterface and not through
// TestWithParam, which would bring in a second Test base. Every row runs as a test of its own,
// with a new scratch folder and environment from SetUp, so no file, tag or record is carried over
// from the row before.
class EveryItemComposesItsCommandsTest : public OtherDriversTest, public ::testing::WithParamInterface<DriverCase> {};

// Runs one row from the key press to the recorded command line, then compares the calls, the
// response file's contents where the row gives them, and the clean-up. The keys go through the
// real main loop, so a failure can come from the menu, the tagging or the building of the command
// and not just from the table of switches.
TEST_P(EveryItemComposesItsCommandsTest, Case) {
  const auto& c = GetParam();
  // Creates the files, starts the program, tags, and sends the keys in one loop turn. For KindArc,
  // Way::Archives and "x" that means A.ARC and B.ARC, two presses of Space, then F2 and x. A
  // failed ASSERT inside RunItem leaves just that function, so the checks below still run and may
  // report further failures that follow from the first one.
  RunItem(c.System, c.How, c.Keys, c.Password);
  // The same text that Calls makes, put together here because Calls takes an initializer list and
  // the row holds a vector. With no commands it stays empty, which matches a run that recorded
  // nothing.
  std::string expected;
  // The two ARC extract calls of the row for "x" become "/C ARC e A.ARC C:\\RIGHT\\*.*" and "/C
  // ARC e B.ARC C:\\RIGHT\\*.*", one to a line.
  for (const std::string& command : c.Expected) expected += "/C " + command + "\n";
  // Compares the whole record, so an extra call, a missing one, a changed order or a single blank
  // too many fails the row.
  EXPECT_EQ(Record(), expected);
  // Rows without lines skip this check, including some whose command does name the response file.
  if (c.ResponseLines) {
    // Reads the copy taken by the recorder during the call, since the file itself must be gone by
    // now. The copy starts with a "--" line; the rows that give lines expect one call each, so one
    // such heading is enough. For the PKZIP hot archive with "m" the text is "--", then ONE.TXT
    // and TWO.TXT, with CR and LF after the names but a bare LF after the heading.
    EXPECT_EQ(Watched(), std::string("--\n") + c.ResponseLines);
  }
  // Checked for every row, also for those that pass names on the command line: whichever form the
  // driver chose, no response file may stay behind in the LEFT folder.
  EXPECT_FALSE(ResponseFileLeft());
}

// Turns every row of Cases into a test, so a new row needs no other registration. The last
// argument makes the part of the test name that tells the rows apart; googletest wants these to be
// unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OtherDriversTest, EveryItemComposesItsCommandsTest, ::testing::ValuesIn(Cases),
                         kstr_test::CaseName());

// One way of answering the password dialog and the command that must follow. The system, the file
// and the menu item are the same for all rows and are set in the test itself.
struct PasswordCase {
  // Typed directly after the "a" that chooses the menu item, in the notation of Type: "pw\\rY" is
  // p, w, Enter and Y, and "\\x1b" is the Esc key.
  const char* Answer;
  // The command without its response file argument, which the test appends. The two rows differ in
  // the switch: "-agpw" is "-a", then "g", then the password with no blank between them, while
  // "-a" alone shows that the "g" goes away together with the password.
  const char* Expected;
};
// clang-format off
const PasswordCase PasswordDialogOpensWhenNoneIsStoredCases[] = {
    {"pw\rY", "ARC -agpw C:\\RIGHT\\WORK"},
    {"\x1b", "ARC -a C:\\RIGHT\\WORK"},  // left empty: the command goes without one
};
// clang-format on

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << (c.Answer); }

// A suite of its own, because a googletest suite has one fixture class and one parameter type, and
// this table holds PasswordCase rows.
class PasswordDialogOpensWhenNoneIsStoredTest : public OtherDriversTest,
                                                public ::testing::WithParamInterface<PasswordCase> {};

// Covers the state that RunItem never sets up: "Use Password" is on, but the test stores no
// password, so the add command has to ask for one. The answer then decides whether the switch
// carries a password or the command runs without it.
TEST_P(PasswordDialogOpensWhenNoneIsStoredTest, Case) {
  const auto& c = GetParam();
  // One file is enough here, and the expected command still uses the response file, so ARC's add
  // form does not depend on there being several names.
  AddFile("left", "ONE.TXT");
  Start(KindArc);
  // Has to come after Start, which replaces the whole of Settings and would wipe the flag.
  // Settings.Password is left as Start made it; that is the difference from RunItem, which sets
  // both.
  Settings.UsePassword = 1;
  TagFirst(1);
  // All keys are queued before the one loop turn and are read in this order: F1, the name WORK and
  // Enter for the name dialog, "a" for the menu, then the answer for the password dialog. With the
  // first row that makes eleven keys, with the Esc row eight. The std::string around the literal
  // is needed because two char pointers cannot be added.
  Command(ScanF1, std::string("WORK\ra") + c.Answer);
  // One call is expected in both rows; for the first it is "/C ARC -agpw C:\\RIGHT\\WORK" followed
  // by the response file argument. The contents of the response file are left to the big table.
  EXPECT_EQ(Record(), Calls({c.Expected + R}));
}

// Shares its prefix with the suite above; the full test names still differ because the suite name
// follows the prefix.
INSTANTIATE_TEST_SUITE_P(OtherDriversTest, PasswordDialogOpensWhenNoneIsStoredTest,
                         ::testing::ValuesIn(PasswordDialogOpensWhenNoneIsStoredCases), kstr_test::CaseName());

// Checks the one PAK item that changes a setting instead of running a program. It presses "r"
// once, takes the screen while the menu waits for another key, and then looks at three things: the
// label, the stored setting and the empty record. The big table covers what the setting does to
// the command line.
TEST_F(OtherDriversTest, PakRemarksItemShowsItsState) {
  AddFile("left", "ONE.TXT");
  // Start also loads fresh settings, so the remarks switch begins from its start-up value and not
  // from what an earlier test left. That value is off, as the table shows: there a single "r"
  // before "a" is enough to bring "/R" into the command.
  Start(KindPak);
  TagFirst(1);
  // The screen while the menu waits after the toggle: the item text shows the new state.
  Key(ScanF1);
  // The name and Enter answer the name dialog, and the second r is the menu item. Key and Type
  // just queue, unlike Command, which would run the turn at once; this leaves room to set the hook
  // before anything is read. No key follows the toggle, so the next wait of the menu finds the
  // queue empty and calls the hook.
  Type("WORK\rr");
  // Static so that the lambda below can use it without a capture; an automatic variable would have
  // to be captured.
  static std::string shown;
  // A static keeps its text when the test is repeated in one process, and the hook fills it only
  // when it is empty, so without this a second run would check the screen of the first.
  shown.clear();
  // Called when the program wants a key and the queue has run out, which here is after the toggle
  // has been handled and the menu waits again. It looks at the screen and queues nothing.
  SetExhaustedKeysHook([] {
    // Keeps the first screen if the hook is called again: later ones may no longer show the menu.
    // The newline after each row stops the search below from matching text that runs over from one
    // row into the next.
    if (shown.empty())
      for (int row = 1; row <= 25; ++row) shown += ScreenRowText(row) + "\n";
  });
  // The name dialog, the menu, the toggle and the hook all run inside this one call, so the text
  // is complete when it returns.
  MainLoopTurn();
  // The hook is global and DriverFixture's TearDown does not take it away; left in place, it would
  // be called in later tests that run out of keys.
  SetExhaustedKeysHook(nullptr);
  // Two blanks stand before ON, so the label is as long as "Add Remarks = OFF" and covers it fully
  // when the item is drawn over. The leading blank is the one the menu puts between its frame and
  // the label. On failure the whole screen is printed.
  EXPECT_NE(shown.find(" r   Add Remarks =  ON"), std::string::npos) << shown;
  // The label must not be the only thing that changed: the same press has to reach the setting as
  // well. One press gives 1; by the table, two presses cancel out and three leave it on.
  EXPECT_EQ(Settings.PakRemarks, 1);
  // Choosing this item must not start PAK, although a file is tagged and an archive name has been
  // entered.
  EXPECT_EQ(Record(), "");
}

}  // namespace
}  // namespace driver_test
