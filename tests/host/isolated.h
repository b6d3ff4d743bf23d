// Runs a piece of a test in a forked child: as another user, or with a small file system
// mounted in a private mount namespace (so nothing is seen outside the child). The child
// reports what it observed as text; the test asserts on that text.
#pragma once
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The child's text, or "skip: ..." when the child could not set itself up.
inline std::string RunIsolated(const std::function<bool()>& setup, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "skip: no pipe";
  pid_t pid = fork();
  if (pid < 0) return "skip: no fork";
  if (pid == 0) {
    close(fds[0]);
    std::string text = setup() ? body() : "skip: could not set up";
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

// A private file system of the given type at dir, with the given mount flags and options.
inline bool MountPrivate(const char* type, const std::string& dir, unsigned long flags, const char* options) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount(type, dir.c_str(), type, flags, options) == 0;
}
inline bool MountPrivateTmpfs(const std::string& dir, unsigned long flags, const char* options) {
  return MountPrivate("tmpfs", dir, flags, options);
}

// Drops to the unprivileged user "nobody" (65534) when running as the superuser. It keeps
// only the right to look through folders, so that a scratch folder under a private TMPDIR
// (mode 0700, as mktemp makes it) stays reachable; writing is checked as for any other user.
inline bool BecomeNobody() {
  if (geteuid() != 0) return true;
  if (prctl(PR_SET_KEEPCAPS, 1) != 0) return false;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  data[0].effective = data[0].permitted = 1u << CAP_DAC_READ_SEARCH;
  return syscall(SYS_capset, &header, data) == 0;
}

#define SKIP_IF_ISOLATION_FAILED(text) \
  if ((text).rfind("skip:", 0) == 0) GTEST_SKIP() << (text)
