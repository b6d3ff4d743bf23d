// Every item of the ARC, ARCA/ARCE, PKPAK/PKUNPAK and PAK menus in every way a command can
// meet it: add with files tagged (name from the dialog), with single archives and with a hot
// archive; extract with archives tagged and with members tagged in the viewer; each without
// and with a stored password. The command lines the recorder saw must be, byte for byte, the
// system's forms below with the item's switch and the password part put in.
//
// Placeholders: {s} the item's switch, {p} the password part, {a} the archive of an add,
// {f} one file of a single-archive run, {n} one tagged archive, {r} the response-file part.
#include <cctype>
#include <vector>

#include "../drivers/driver_fixture.h"

namespace driver_test {
namespace {

constexpr const char* Password = "Pw9x";

struct MenuItemCase {
  const char* Keys;
  const char* Switch;
  const char* Archives = nullptr;  // a form of its own with archives tagged
  const char* Members = nullptr;   // ... with members tagged
};

struct SystemForms {
  std::uint8_t System;
  const char* PasswordPart;  // what the password adds ("" where the system takes none)
  const char* Extension;
  const char* AddForm;       // files tagged and hot archive
  const char* SingleForm;
  std::vector<MenuItemCase> AddItems;
  const char* ArchivesForm;
  const char* MembersForm;
  std::vector<MenuItemCase> ExtractItems;
};

const SystemForms Systems[] = {
    {KindArc, "gPw9x", ".ARC", "ARC {s}{p} {a}{r}", "ARC {s}{p} {f}",
     {{"a", "-a"}, {"f", "-f"}, {"u", "-u"}, {"m", "-m"}},
     "ARC {s}{p} {n} C:\\RIGHT\\*.*", "ARC {s}{p} C:\\LEFT\\A.ARC C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT",
     {{"x", "e"}, {"o", "eo"}, {"t", "t"}, {"p", "p"}, {"d", "d", nullptr, "ARC d{p} C:\\LEFT\\A.ARC{r}"}}},
    // ARCA and ARCE take no password; ARCA's switch is the " /D" of a move, ARCE's ends each call.
    {KindArca, "", ".ARC", "ARCA {a} ONE.TXT TWO.TXT {s}", "ARCA  {f}{s}",
     {{"a", ""}, {"m", " /D"}},
     "ARCE {n} C:\\RIGHT{s}", "ARCE C:\\LEFT\\A.ARC M1.TXT M3.TXT C:\\RIGHT{s}",
     {{"x", ""}, {"r", " /R"}, {"p", " /P"}, {"t", " /T"}}},
    {KindPkpak, "gPw9x", ".ARC", "PKPAK {s}{p} {a}{r}", "PKPAK {s}{p} {f}",
     {{"a", "-a"}, {"x", "-ax"}, {"c", "-ac"}, {"k", "-axc"}, {"f", "-f"}, {"u", "-u"}, {"i", "-i"}, {"m", "-m"}},
     "PKUNPAK {s}{p} {n} C:\\RIGHT", "PKUNPAK {s}{p} C:\\LEFT\\A.ARC{r} C:\\RIGHT",
     {{"x", "-x"},
      {"r", "-r"},
      {"n", "-n"},
      {"a", "-pa"},
      {"b", "-pb"},
      {"t", "-t"},
      {"e", "-d", nullptr, "PKPAK -d{p} C:\\LEFT\\A.ARC M1.TXT M3.TXT"},
      // Comments are shown archive by archive by PKPAK itself.
      {"v", "-vc", "PKPAK -vc{p} C:\\LEFT\\{n}", "PKPAK -vc{p} C:\\LEFT\\A.ARC"}}},
    {KindPak, " /GPw9x", ".PAK", "PAK {s}{p} {a} ONE.TXT TWO.TXT ", "PAK {s}{p} {f}",
     {{"a", "a"}, {"f", "f"}, {"u", "u"}, {"m", "m"}, {"ra", "a /R"}, {"rrrm", "m /R"}},
     "PAK {s}{p} {n} C:\\RIGHT", "PAK {s}{p} C:\\LEFT\\A.PAK C:\\RIGHT\\M1.TXT C:\\RIGHT\\M3.TXT",
     {{"e", "E /WP"}, {"x", "X /WP"}, {"n", "E /WO"}, {"o", "E /WA"}, {"v", "V /R"}, {"t", "T"}, {"d", "D"}}},
};

const std::string ResponsePart = " @C:\\LEFT\\KSTRRESP.$!$";

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
    text.replace(at, mark.size(), by);
  return text;
}

struct Filled {
  std::string Switch, PasswordPart, Archive;
};

std::string Fill(const std::string& form, const Filled& with) {
  std::string text = Replaced(form, "{s}", with.Switch);
  text = Replaced(text, "{p}", with.PasswordPart);
  text = Replaced(text, "{a}", with.Archive);
  return Replaced(text, "{r}", ResponsePart);
}

// The recorder's lines for a form that holds {f} or {n}: one call per file or archive.
std::string CallsOf(const std::string& form, const std::string& mark, const std::vector<std::string>& each) {
  std::string calls;
  if (form.find(mark) == std::string::npos) return "/C " + form + "\n";
  for (const std::string& one : each) calls += "/C " + Replaced(form, mark, one) + "\n";
  return calls;
}

// One case per system, password or none, way and menu item.
struct MatrixCase {
  const SystemForms* Forms;
  bool Password;
  Way How;
  const MenuItemCase* Item;
};

std::string MatrixName(const MatrixCase& c) {
  std::string name = std::string("system") + std::to_string(c.Forms->System) + "_" + WayNames[static_cast<int>(c.How)] +
                     "_" + c.Item->Keys + (c.Password ? "_password" : "");
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = 'X';
  return name;
}
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << MatrixName(c); }

std::vector<MatrixCase> MatrixCases() {
  std::vector<MatrixCase> cases;
  for (const SystemForms& forms : Systems)
    for (bool password : {false, true})
      for (Way way : {Way::Files, Way::Single, Way::Hot, Way::Archives, Way::Members}) {
        const bool extracting = way == Way::Archives || way == Way::Members;
        for (const MenuItemCase& item : extracting ? forms.ExtractItems : forms.AddItems)
          cases.push_back({&forms, password, way, &item});
      }
  return cases;
}

class CommandMatrixTest : public DriverFixture, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(CommandMatrixTest, EveryItemEveryWayWithAndWithoutPassword) {
  const SystemForms& forms = *GetParam().Forms;
  const bool password = GetParam().Password;
  const Way way = GetParam().How;
  const MenuItemCase& item = *GetParam().Item;
  const std::string passwordPart = password ? forms.PasswordPart : "";
  RunItem(forms.System, way, item.Keys, password ? Password : nullptr);
  Filled with{item.Switch, passwordPart, ""};
  std::string expected;
  switch (way) {
    case Way::Files:
      with.Archive = std::string("C:\\RIGHT\\WORK") + (forms.System == KindPak ? ".PAK" : "");
      expected = "/C " + Fill(forms.AddForm, with) + "\n";
      break;
    case Way::Hot:
      with.Archive = std::string("C:\\RIGHT\\HOT") + forms.Extension;
      expected = "/C " + Fill(forms.AddForm, with) + "\n";
      break;
    case Way::Single:
      expected = CallsOf(Fill(forms.SingleForm, with), "{f}",
                         {"C:\\RIGHT\\ONE C:\\LEFT\\ONE.TXT", "C:\\RIGHT\\TWO C:\\LEFT\\TWO.TXT"});
      break;
    case Way::Archives:
      expected = CallsOf(Fill(item.Archives ? item.Archives : forms.ArchivesForm, with), "{n}",
                         {std::string("A") + forms.Extension, std::string("B") + forms.Extension});
      break;
    case Way::Members:
      expected = "/C " + Fill(item.Members ? item.Members : forms.MembersForm, with) + "\n";
      break;
  }
  EXPECT_EQ(Record(), expected);
  // Where the names went through the response file, it held exactly the tagged ones.
  if (expected.find(ResponsePart) != std::string::npos) {
    EXPECT_EQ(Watched(), way == Way::Members ? "--\nM1.TXT\r\nM3.TXT\r\n" : "--\nONE.TXT\r\nTWO.TXT\r\n");
  }
  EXPECT_FALSE(ResponseFileLeft());
}

INSTANTIATE_TEST_SUITE_P(Items, CommandMatrixTest, ::testing::ValuesIn(MatrixCases()),
                         [](const auto& info) { return MatrixName(info.param); });

}  // namespace
}  // namespace driver_test
