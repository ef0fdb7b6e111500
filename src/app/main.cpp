// The game program: hands its arguments to the engine's entry as one command line.
#include <string>

#include "app/MainWindow.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; i++) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  // Data folders are relative to the working folder; the program reads from its own folder, as
  // when it is started from there.
  Sys_SetCurrentDirectory(Sys_GetProgramFolder().c_str());
  return WinMain(nullptr, nullptr, commandLine.c_str(), SW_SHOW);
}
