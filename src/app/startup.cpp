#include "app/startup.h"
#include "archive/other_directory.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/archive_commands.h"
#include "app/convert_command.h"
#include "app/search_command.h"
#include "core/settings.h"
#include "app/version.h"
#include "archive/member_table.h"
#include "viewer/viewer.h"
#include "commandbar/command_bar.h"
#include "core/file_list.h"
#include "core/program_state.h"
#include "core/screen_layout.h"
#include "dialogs/dialogs.h"
#include "panels/dir_tree.h"
#include "panels/dir_view.h"
#include "panels/panel_commands.h"
#include "platform/dos_errors.h"
#include "platform/ems.h"
#include "platform/host/dos_attr.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_names.h"
#include "platform/host/dos_env.h"
#include "platform/host/dos_find.h"
#include "platform/host/printer.h"
#include "platform/run_program.h"
#include "platform/screen/dos_screen.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/host_text.h"
#include "platform/screen/screen.h"
#include "platform/screen/sound.h"
#include "ui/line_editor.h"
#include "ui/menus.h"
#include "ui/mouse.h"
#include "ui/windows.h"

namespace {

constexpr std::uint8_t ArchiverNotChosen = 5;

std::string RealFile(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return "";
  return access(resolved, F_OK) == 0 ? std::string(resolved) : std::string();
}
constexpr std::uint8_t AnyAttribute = 0x3F;

// Row 1 names the product and its version; row 2 says what it runs on.
constexpr const char* TitleLine = "Kestrelon Archive Manager  Version " KSTR_VERSION;
constexpr const char* IdentificationLine = "for Linux terminals";

struct ArchiverProgram {
  const char* File;
  std::uint8_t Kind;
};
// The order decides which system a machine with several archivers starts with.
constexpr ArchiverProgram ArchiverPrograms[] = {
    {"PKZIP.EXE", 1}, {"PKPAK.EXE", 0}, {"PAK.EXE", 2}, {"ARCA.COM", 3}, {"ARC.COM", 4}};

std::string CurrentDirectory() { return DosCurDirOf(0); }

bool IsPlainFile(const std::string& dosPath) {
  uint8_t attr = 0;
  return DosGetAttr(dosPath, attr) == 0 && (attr & (DosAttrDirectory | DosAttrVolume)) == 0;
}

// A directory search with every attribute; a valid folder whose mask matches nothing counts
// as not found.
bool SearchFindsSomething(const std::string& pathSpec) {
  DosSearchRec rec;
  return DosFindFirst(pathSpec, AnyAttribute, rec) == 0;
}

std::string SpecFrom(const std::string& directory, std::string_view mask) {
  return WithBackslash(directory) + std::string(mask);
}

// The archive types the viewer reads by extension; the other formats it knows by content.
constexpr const char* ArchiveExtensions[] = {".ZIP", ".ARC", ".PAK"};

bool IsArchiveName(const std::string& dosPath) {
  std::string name = FileNamePart(dosPath);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    for (const char* ext : ArchiveExtensions)
      if (name.substr(dot) == ext) return true;
  return IsOtherArchiveFile(dosPath);
}

// The archive named on the command line, opened once the main loop has started.
std::string StartArchivePath;

// What the floors below call up into: the viewer's way from the windows, the UnArchive command
// for tagged members, the create-directory dialog; and a command bar of an earlier start
// forgotten.
void InstallCommandHooks() {
  ForgetCommandBar();
  InstallDialogHooks();
  InstallViewerHooks();
  InstallArchiveCommandHooks();
}

void InitModules() {
  InitScreen();
  InitRunProgram();
  InitWindows();
  InitMenus();
  InstallCritHandler();
  ReadMemorySize();
  InitLineEditor();
  OpenPrinterChannel();
  // The main-loop module's own start.
  StartupAttr = StartupScreenAttr;
  ColourScreen = (VideoMode & 0xFF) == 7 ? 0 : 1;
  EditorOptions.UpperCaseKeys = true;
  EditorOptions.CursorAtEnd = false;
  EditorOptions.Echo = true;
  InstallCommandHooks();
  HiddenScreenQuit = ExitProgram;
}

void DrawTitleRows() {
  std::uint8_t titleAttr = Settings.ColourAttrs[15];
  std::uint8_t hintAttr = Settings.ColourAttrs[1];
  const int width = ScreenCols - 1;  // 79: the title rows leave the last column blank
  PutText(Centre(TitleLine, width), 1, 1, titleAttr);
  PutText(Centre(IdentificationLine, width), 2, 1, titleAttr);
  PutText("^H for help", 2, 2, hintAttr);
  PutText("Alt-X to quit", 2, static_cast<std::uint8_t>(ScreenCols - 15), hintAttr);
  MarkTitleRow();  // a terminal one row short gives up this row first
}

void OpenPanelWindows() {
  const std::uint8_t* a = Settings.ColourAttrs;
  const ScreenLayout& l = CurrentLayout();
  bool ok = CreateWindow(LeftWindow, l.LeftLeft, l.WindowTop, l.LeftRight, l.WindowBottom, true, true, true, a[2], a[5],
                         a[6], "") &&
            OpenWindow(LeftWindow);
  ok = CreateWindow(RightWindow, l.RightLeft, l.WindowTop, l.RightRight, l.WindowBottom, true, true, true, a[9], a[10],
                    a[11], "") &&
       OpenWindow(RightWindow) && ok;
  if (!ok) Alarm();
  if (RightWindow) RaiseWindow(RightWindow);
}

}  // namespace

std::vector<std::string> DosFormOfArguments(std::vector<std::string> args, const std::string& hostStartDir) {
  for (std::string& arg : args) {
    std::string upper = ToUpper(arg);
    if (arg.empty() || upper == "M" || upper == "-E") continue;
    if (arg.find('\\') != std::string::npos || (arg.size() >= 2 && arg[1] == ':')) continue;
    std::string host = arg[0] == '/' ? arg : JoinHost(hostStartDir, arg);
    struct stat st;
    if (arg[0] != '/' && stat(host.c_str(), &st) != 0) continue;
    std::string dos = HostToDosPath(host);
    if (!dos.empty()) arg = dos;
  }
  return args;
}

std::string TooDeepStartFolder(const std::vector<std::string>& params, const std::string& hostStartDir) {
  const std::string limit = " is longer than " + NumToText(static_cast<std::int32_t>(DosMaxDirPath)) +
                            " characters, the most a DOS folder's path holds: give it a drive of its own in "
                            "KSTRDRIVES (the kestrelon launcher does)";
  const std::string here = hostStartDir.empty() ? std::string() : HostToDosPath(hostStartDir);
  if (here.size() > DosMaxDirPath) return "The folder started in, " + hostStartDir + " (" + here + ")," + limit;
  for (const std::string& word : params) {
    const std::string upper = ToUpper(word);
    // A host path no drive reaches means nothing to DOS: it is ignored as a missing folder is.
    if (upper.empty() || upper == "M" || upper == "-E" || word.find('/') != std::string::npos) continue;
    std::string full;
    std::string folder = DosFullPath(upper, full) == 0 ? full : upper;
    if (folder == full && IsArchiveName(full) && IsPlainFile(full)) folder = DirectoryPart(full);
    if (folder.size() > DosMaxDirPath) return "The start-up folder " + folder + limit;
  }
  return "";
}

namespace {

// Why the start-up cannot use one folder word (upper case; raw as typed, shown as the user
// knows it), or empty when it can: a folder the window can change to, or an archive.
std::string WhyWordIgnored(const std::string& word, const std::string& raw, const std::string& shown) {
  std::string p = word;
  if (!p.empty() && p[0] == '\\') p = CutText(CurrentDirectory().substr(0, 2) + p, 79);
  // The test SetPanelFromParam makes: changing to the folder, and back.
  const int driveNumber = p.size() >= 2 && p[1] == ':' ? p[0] - 'A' + 1 : 0;
  const std::string remembered = DosCurDirOf(driveNumber);
  const bool folder = DosChDir(p) == 0;
  if (!remembered.empty()) DosChDir(remembered);
  if (folder) return "";
  if (IsPlainFile(p)) {
    if (IsArchiveName(p)) return "";
    return shown + " is neither a folder nor an archive Kestrelon reads: ignored.";
  }
  struct stat st;
  if (raw.find('/') != std::string::npos && stat(raw.c_str(), &st) == 0)
    return "The start-up folder " + shown + " lies outside every drive of KSTRDRIVES: ignored.";
  return "The start-up folder or archive " + shown + " does not exist: ignored.";
}

}  // namespace

std::vector<std::string> IgnoredStartWords(const std::vector<std::string>& params,
                                           const std::vector<std::string>& shown) {
  std::vector<std::string> notes;
  std::size_t count = params.size();
  if (count > 0 && ToUpper(params.back()) == "-E") --count;
  auto named = [&](std::size_t i) { return i < shown.size() ? shown[i] : params[i]; };
  auto namedFrom = [&](std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < count; ++i) text += (text.empty() ? "" : " ") + named(i);
    return text;
  };
  if (count == 0) return notes;
  if (ToUpper(params[0]) == "M") {
    if (count > 1) notes.push_back("With M the words after it are ignored: " + namedFrom(1) + ".");
    return notes;
  }
  if (count > 2) {
    notes.push_back("More than two folders given, so none is used: " + namedFrom(0) + ".");
    return notes;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string why = WhyWordIgnored(CutText(ToUpper(params[i]), 79), params[i], named(i));
    if (!why.empty()) notes.push_back(why);
  }
  return notes;
}

const std::string& StartArchive() { return StartArchivePath; }

std::string SearchPathFor(const std::string& name, const std::string& variable) {
  if (IsPlainFile(name)) return name;
  std::string list = GetEnvValue(variable);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = WithBackslash(folder) + name;
      if (IsPlainFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string RunningProgramFile(const char* argv0) {
  char link[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0) {
    link[n] = '\0';
    if (access(link, F_OK) == 0) return link;
  }
  if (!argv0 || !*argv0) return "";
  std::string word(argv0);
  if (word.find('/') != std::string::npos) return RealFile(word);
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string found = RealFile((folder.empty() ? std::string(".") : folder) + "/" + word);
    if (!found.empty()) return found;
    start = end + 1;
  }
  return "";
}

void LocateProgram() {
  // The file the program runs from is itself, whatever name the settings give it.
  if (!ProgramFile.empty()) {
    std::string dos = HostToDosPath(ProgramFile);
    ProgramPath = dos.empty() || dos.size() > 79 ? CutText(ProgramFile, 79) : dos;
    return;
  }
  std::string name = Settings.ProgramName.Str() + ".EXE";
  std::string found = SearchPathFor(name, "PATH");
  if (found.empty()) found = SearchPathFor(name, "KSTRLOC");
  if (!found.empty()) {
    ProgramPath = found;
    return;
  }
  const std::string message = "Cannot locate " + name + " in this directory or in the environment";
  WriteConsoleLine(message);
  WaitKey(true);
  // A program that could not start says so to whoever started it, also once the screen is gone.
  EndProgram(1, message);
}

void DetectArchiver() {
  for (const ArchiverProgram& program : ArchiverPrograms) {
    if (!SearchPathFor(program.File, "PATH").empty()) {
      Settings.ArchiveSystem = program.Kind;
      return;
    }
  }
  MoveCursor(1, 21);
  WriteConsoleLine("WARNING - NO archive system files found in your DOS PATH!");
  WriteConsoleLine("Unable to find PKZIP.EXE, PKPAK.EXE, PAK.EXE, ARCA.EXE, or ARC.EXE");
  WriteConsoleLine("Kestrelon will NOT operate properly.  Please read the DOCs.");
  WriteConsoleText("\a");
  WriteConsoleLine("");
  WaitKey(false);
  ClearWindow();
}

void SetPanelFromParam(PString<79>& pathSpec, const PString<12>& mask, PString<2>& drive,
                       const std::vector<std::string>& params, std::size_t n) {
  std::string p = CutText(params[n - 1], 79);
  std::string current = CurrentDirectory();
  if (!p.empty() && p[0] == '\\') p = CutText(current.substr(0, 2) + p, 79);
  // Changing to the folder is the test that it exists; the current directory comes back.
  int driveNumber = p.size() >= 2 && p[1] == ':' ? ToUpper(p.substr(0, 1))[0] - 'A' + 1 : 0;
  std::string remembered = DosCurDirOf(driveNumber);
  if (DosChDir(p) == 0) {
    // The folder as DOS names it: a relative path ("WORK", "C:WORK") becomes a whole one.
    pathSpec = SpecFrom(DosCurDirOf(driveNumber), mask);
    drive = pathSpec.View().substr(0, 2);
  }
  if (!remembered.empty()) DosChDir(remembered);
}

namespace {

// The screen, the mouse and the limits in force before anything is read.
void StartScreen() {
  InitModules();
  // Step 3: a multitasker's shadow buffer, the video driver again, the mouse.
  ShadowDetect = true;
  DetectVideo();
  InitMouse();
  Settings.MousePresent = MouseAvailable ? 1 : 0;
  StartupAttr = CurrentAttr;
  RetraceWait = Settings.SnowCheck != 0;

  Settings.EmsInUse = 0;
  Settings.FileLimitInUse = Settings.FileLimit;
  Settings.DirLimitInUse = Settings.DirLimit;
  Settings.MemberLimitInUse = Settings.MemberLimit;
  ClearWindow();
}

// The program's own file, the archive system, and both windows' start folders and masks.
void PlaceStartPaths() {
  LocateProgram();
  if (Settings.ArchiveSystem == ArchiverNotChosen) DetectArchiver();

  // Empty start paths take the directory in force, so a later save stores it.
  std::string current = CurrentDirectory();
  if (Settings.LeftStartPath.Empty()) Settings.LeftStartPath = current;
  if (Settings.RightStartPath.Empty()) Settings.RightStartPath = current;

  Settings.LeftMaskList[0].Enabled = 1;
  Settings.RightMaskList[0].Enabled = 1;
  Settings.LeftMask = Settings.LeftMaskList[0].Mask.View();
  Settings.RightMask = Settings.RightMaskList[0].Mask.View();
  Settings.LeftPathSpec = SpecFrom(Settings.LeftStartPath.Str(), Settings.LeftMask);
  Settings.RightPathSpec = SpecFrom(Settings.RightStartPath.Str(), Settings.RightMask);

  if (!SearchFindsSomething(Settings.LeftPathSpec.Str())) {
    Settings.LeftPathSpec = SpecFrom(current, Settings.LeftMask);
    Settings.LeftDrive = Settings.LeftPathSpec.View().substr(0, 2);
  }
  if (!SearchFindsSomething(Settings.RightPathSpec.Str())) {
    Settings.RightDrive = Settings.LeftPathSpec.View().substr(0, 2);
    Settings.RightPathSpec = Settings.RightDrive.Str() + "\\" + Settings.RightMask.Str();
  }
}

// The command-line words as the start-up reads them.
struct StartWords {
  std::vector<std::string> Params;  // upper case, cut to 79; an archive replaced by its folder
  bool ArchiveAlone = false;        // an archive was the only word (with "-E" or not)
  bool UseEms = true;               // no "-E" at the end
};

StartWords ReadStartWords(std::vector<std::string> params) {
  for (std::string& p : params) p = CutText(ToUpper(p), 79);
  // An archive names the left window's folder and opens in the viewer; alone it sets the left
  // window rather than the right.
  bool archiveAlone = false;
  for (std::string& p : params) {
    if (!IsArchiveName(p) || !IsPlainFile(p)) continue;
    std::string full;
    if (DosFullPath(p, full) != 0) continue;
    if (StartArchivePath.empty()) StartArchivePath = full;
    archiveAlone = params.size() == 1 || (params.size() == 2 && params.back() == "-E");
    p = DirectoryPart(full);
  }
  bool useEms = true;
  if (!params.empty() && params.back() == "-E") {
    params.pop_back();
    useEms = false;
  }
  return {std::move(params), archiveAlone, useEms};
}

// Takes four pages of expanded memory for the lists when there are; true when the limits for
// expanded memory are in force but the lists must go on the heap.
bool TakeExpandedMemory(bool useEms) {
  bool expandedLimitsOnHeap = false;
  if (useEms && EmsPresent() && EmsFreePages() > 4) {
    Settings.FileLimitInUse = Settings.FileLimitEms;
    Settings.DirLimitInUse = Settings.DirLimitEms;
    EmsHandle = EmsAllocate(4);
    std::uint8_t* frame = EmsFrameAddress();
    Settings.EmsInUse = 1;
    MapEmsPages();
    // A frame that failed after the manager said yes leaves the lists for the heap.
    if (EmsHandle == 0xFFFF || frame == nullptr) {
      Settings.EmsInUse = 0;
      Settings.FileLimitInUse = Settings.FileLimit;
      Settings.DirLimitInUse = Settings.DirLimit;
      if (EmsHandle != 0xFFFF) EmsRelease(EmsHandle);
      EmsHandle = 0xFFFF;
    } else if (!PlaceListsInFrame(frame)) {
      // Limits saved larger than the frame holds: the lists go on the heap with the limits
      // the user set, never silently with the smaller ones.
      expandedLimitsOnHeap = true;
    }
  }
  return expandedLimitsOnHeap;
}

// "M", NO_COLOR and the folders named on the command line.
void ApplyStartWords(const StartWords& words) {
  const std::vector<std::string>& params = words.Params;
  const bool archiveAlone = words.ArchiveAlone;
  // NO_COLOR (set and not empty) asks for what "M" asks: monochrome for this run; the terminal
  // is then shown without colour as well.
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') ColourScreen = 0;
  if (!params.empty()) {
    if (params[0] == "M") {
      ColourScreen = 0;
    } else if (archiveAlone) {
      SetPanelFromParam(Settings.LeftPathSpec, Settings.LeftMask, Settings.LeftDrive, params, 1);
    } else if (params.size() == 1) {
      SetPanelFromParam(Settings.RightPathSpec, Settings.RightMask, Settings.RightDrive, params, 1);
    } else if (params.size() == 2) {
      SetPanelFromParam(Settings.LeftPathSpec, Settings.LeftMask, Settings.LeftDrive, params, 1);
      SetPanelFromParam(Settings.RightPathSpec, Settings.RightMask, Settings.RightDrive, params, 2);
    }
  }
  NoteUserColours(ColourScreen == 0);
  if (ColourScreen == 0)
    for (int i = 0; i < AttrCount; ++i) Settings.ColourAttrs[i] = Settings.MonoAttrs[i];
}

// The file lists, the tag flags and the member table, in expanded memory or on the heap.
void PlaceLists(bool expandedLimitsOnHeap) {
  if ((!Settings.EmsInUse || expandedLimitsOnHeap) && !PlaceListsOnHeap() && expandedLimitsOnHeap) {
    // Not even the heap holds them: the limits without expanded memory, which it does.
    Settings.FileLimitInUse = Settings.FileLimit;
    Settings.DirLimitInUse = Settings.DirLimit;
    PlaceListsOnHeap();
  }
  AllocateTagFlags();
  AllocateMemberTable();
  MarkDirListNotRead(true);
}

// Reads both windows and opens them, the right one active; its count.
std::uint16_t ReadAndOpenWindows() {
  std::uint16_t error = 0;
  RightPanel.Count = ReadPanel(Settings.RightPathSpec, RightPanel.Files, error, true);
  LeftPanel.Count = ReadPanel(Settings.LeftPathSpec, LeftPanel.Files, error, true);
  ActiveList = RightPanel.Files;
  ActiveCount = RightPanel.Count;
  RightWindowActive = true;

  OpenPanelWindows();
  UpdateScreen();
  return RightPanel.Count;
}

}  // namespace

std::uint16_t StartProgram(std::vector<std::string> params) {
  StartScreen();
  PlaceStartPaths();
  CurrentAttr = 0x07;
  const StartWords words = ReadStartWords(std::move(params));
  const bool expandedLimitsOnHeap = TakeExpandedMemory(words.UseEms);
  ApplyStartWords(words);
  LeftDirListStale = true;
  RightDirListStale = true;
  UseNoCursor();
  DrawTitleRows();
  PlaceLists(expandedLimitsOnHeap);
  return ReadAndOpenWindows();
}

void LayOutScreenAgain() {
  if (OpenWindowCount() != 2 || (TopWindow != LeftWindow && TopWindow != RightWindow)) return;
  // The windows come off at the old size, and what they covered with them.
  CloseWindow();
  CloseWindow();
  FreeWindow(LeftWindow);
  FreeWindow(RightWindow);
  LeftWindow = RightWindow = nullptr;
  TakeScreenSize();
  ClearHostTexts();  // their places were cells of the old width
  SetWindow(1, 1, static_cast<std::uint8_t>(ScreenCols), static_cast<std::uint8_t>(ScreenRows));
  CurrentAttr = StartupAttr;
  ClearWindow();
  DrawTitleRows();
  OpenPanelWindows();
  CurrentAttr = Settings.ColourAttrs[2];
  RedrawBothWindows();
}
