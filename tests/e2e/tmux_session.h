// A terminal for end-to-end tests: one program in a private tmux server (its own socket, no
// user configuration), 80 x 25 unless asked otherwise.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class TmuxSession {
 public:
  // Runs `command` (words, never parsed by a shell of ours) with the environment additions
  // `env` ("NAME=value") in the folder `dir`. When the command ends, the pane shows
  // "SESSION ENDED <status>" and stays until the session is destroyed.
  TmuxSession(const std::vector<std::string>& command, const std::vector<std::string>& env,
              const std::string& dir, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();  // tmux is installed

  // Keys in tmux's send-keys names ("Enter", "M-x", "F1", "Down") or literal text.
  void SendKeys(const std::vector<std::string>& keys);
  void SendText(const std::string& text);

  // The screen as text (rows separated by newlines); with colours as escape sequences.
  std::string Capture(bool colours = false) const;
  std::string Row(int row) const;  // 1-based
  // Waits until the screen contains text; false after the timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Waits until the screen contains one of the texts; its index, or -1 after the timeout.
  int WaitForAny(const std::vector<std::string>& texts,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // A tmux format value of the pane, e.g. "#{alternate_on}".
  std::string PaneFormat(const std::string& format) const;

 private:
  std::string Tmux(const std::vector<std::string>& args) const;
  std::string folder_;  // private folder holding the server socket, removed with the session
  std::string socket_;
};
