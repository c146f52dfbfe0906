// hold_file NAME: another program for the tests that holds NAME open for reading and writing
// without sharing until it is ended. Writes NAME.held once the file is held.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  if (std::FILE* mark = std::fopen((std::string(argv[1]) + ".held").c_str(), "w"))
    std::fclose(mark);
  Sleep(INFINITE);
}
