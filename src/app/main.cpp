// KSTR.EXE entry point.
#include <cstdio>

int main() {
  std::puts("Kestrelon: the interactive screen is not built yet.");
  return 0;
}
