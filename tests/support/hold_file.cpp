// hold_file NAME PID: another program for the tests that holds NAME open for reading and writing
// without sharing until it is ended or program PID (the test) ends. NAME.held appears, whole,
// once the file is held.
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HANDLE test =
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
  HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  const std::string mark = std::string(argv[1]) + ".held";
  HANDLE m = CreateFileA((mark + ".new").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(m);
  if (!MoveFileExA((mark + ".new").c_str(), mark.c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;
  // Never outlive the test, even when it ends without ending this program.
  if (test)
    WaitForSingleObject(test, INFINITE);
  else
    Sleep(60000);
  return 0;
}
