// A terminal for end-to-end tests: one program in a private tmux server (its own socket in a
// scratch folder, no user configuration), 80 x 25 unless asked otherwise. Every wait is on what
// the screen shows, with a cap long enough for a busy machine: a pass takes as long as the
// program needs, a failure still ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class TmuxSession {
 public:
  // Runs `command` (words, never parsed by a shell of ours) with the environment additions
  // `env` ("NAME=value") in the folder `dir`. When the command ends, the pane shows
  // "SESSION ENDED <status>" and stays until the session is destroyed.
  TmuxSession(const std::vector<std::string>& command, const std::vector<std::string>& env, const std::string& dir,
              int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();  // tmux is installed

  // Keys in tmux's send-keys names ("Enter", "M-x", "F1", "Down") or literal text.
  void SendKeys(const std::vector<std::string>& keys);
  void SendText(const std::string& text);

  // The screen as text (rows separated by newlines); with colours as escape sequences.
  std::string Capture(bool colours = false) const;
  // The text written to the terminal with the rows a long line wrapped onto joined again, for
  // messages whose length (a path) decides where they wrap.
  std::string CaptureJoined() const;
  std::string Row(int row) const;  // 1-based
  static constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(30);
  // Waits until the screen contains text; false after the timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = kPatience) const;
  // Waits until the row (1-based) contains text.
  bool WaitForRow(int row, const std::string& text, std::chrono::milliseconds timeout = kPatience) const;
  // Waits until the screen contains one of the texts; its index, or -1 after the timeout.
  int WaitForAny(const std::vector<std::string>& texts, std::chrono::milliseconds timeout = kPatience) const;
  // Waits until the program has read every key typed so far (the terminal's input queue is
  // empty); for keys meant to have no effect to wait on.
  bool WaitInputRead(std::chrono::milliseconds timeout = kPatience) const;
  // A tmux format value of the pane, e.g. "#{alternate_on}".
  std::string PaneFormat(const std::string& format) const;
  // Any tmux command on this server (resize-window, send-keys -H, pipe-pane); "e2e" is the session.
  std::string Tmux(const std::vector<std::string>& args) const;

 private:
  std::string folder_;  // private folder holding the server socket, removed with the session
  std::string socket_;
};
