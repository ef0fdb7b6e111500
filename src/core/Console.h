// The engine's log.
//
// Every subsystem reports through CConsole::print with a kind: 0 plain, 1 error, 2 warning,
// 3 to 7 coloured notes. The calling thread only formats and splits the text and posts one
// message per line; the console thread keeps the last 1,000 lines, writes each to stderr
// (coloured by kind when stderr is a terminal) and appends it to the HTML log in the user folder.
// While no console thread runs (early start-up, late shutdown, unit tests of other subsystems)
// the lines go straight to stderr from the calling thread.
//
// In the game's start mode (2) nothing is printed while the Engine key Save_console_to_file is
// off. The start mode and the Engine keys are handed down (SetStartMode, SetOptions): the console
// reads nothing of the layers above it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/WorkerThread.h"

enum eConsoleColor {
  COLOR_WHITE = 0,
  COLOR_RED = 1,
  COLOR_YELLOW = 2,
  COLOR_GREEN = 3,
  COLOR_PURPLE = 4,
  COLOR_BLUE = 5,
  COLOR_ORANGE = 6,
  COLOR_LBLUE = 7,
};

// Inserted after a stream-style line: 0 finishes it, other values do nothing.
enum eConsoleEoln { EOLN = 0 };

// The colour of a kind as a Windows colour value (0x00BBGGRR); any kind outside 0 to 7 is white.
uint32_t ConsoleColorToRGB(int kind);

// A kept line as CopyLines hands it out.
struct sConsoleLine {
  int kind;
  std::string text;
};

// The Engine keys the console follows. The Engine section hands them down whenever it is read,
// and its defaults again when it is deleted; until then they hold those defaults.
struct sConsoleOptions {
  bool showAutomatically = true;  // Show_console_automatically
  bool saveToFile = true;         // Save_console_to_file
  bool unsafeFastSaving = false;  // Unsafe_but_fast_console_saving
  bool separateFiles = false;     // Save_each_console_in_a_separate_file
  bool redErrorBoxes = false;     // Show_red_errors_in_annoying_message_boxes
};

class CConsole : public CWorkerThread {
 public:
  enum : int {
    kMaxLines = 1000,
    kLineTextSize = 300000,
    kMaxLineLength = 297,     // a printed line is cut to this many characters
    kPendingLineSize = 300,   // a stream-style line keeps at most 299 characters
    kTitleSize = 260,
    kMaxStateStrings = 10,
    kStateStringSize = 256,
    kComposedLineSize = 32000,
    kProgressPanelHeight = 32,
  };

  CConsole();
  ~CConsole() override;

  // Any thread.
  static void SetOptions(const sConsoleOptions& options);
  static sConsoleOptions GetOptions();
  // The start mode: 2 the game (the default), 0 and 1 the network lightmap modes.
  static void SetStartMode(int mode);
  static int GetStartMode();

  static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void print(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static void vprint(int kind, const char* format, va_list args);

  // Splits the text at line feeds (it is modified) and posts each line.
  void PrintLines(int kind, char* text);

  // Stream-style lines: a kind, then texts and numbers, then EOLN.
  CConsole& operator<<(const char* text);
  CConsole& operator<<(int32_t value);
  CConsole& operator<<(float value);
  CConsole& operator<<(double value);
  CConsole& operator<<(eConsoleColor kind);
  CConsole& operator<<(eConsoleEoln value);

  void Show(bool visible);
  void AutoShow(bool show);
  void BeginProgress(const char* title);
  void ShowProgress(float percent);
  void ShowProgress(int32_t current, int32_t total);
  void EndProgress();
  void PushStateString(const char* text);
  void PopStateString();
  void SetWindowPlacement(int x, int y, int width, int height);

  // Any thread: a copy of the kept lines from the one with the serial number on (the console
  // numbers its lines from 0 as it adds them, and drops old ones). Other threads may be printing
  // meanwhile; send the console a code first to see every line posted before it. The next
  // serial number after the copy is stored where asked.
  std::vector<sConsoleLine> CopyLines(uint64_t fromSerial = 0,
                                      uint64_t* nextSerial = nullptr) const;
  // Any thread: how many lines were added so far, the serial number of the next.
  uint64_t CountAddedLines() const;

  // The console thread's state, for whoever has synchronised with it (a Send returns after every
  // earlier message has been handled) while no other thread prints.
  int GetLineCount() const { return LineCount; }
  const char* GetLine(int index) const { return LineText + LineStarts[index]; }
  int GetLineKind(int index) const { return LineKinds[index]; }
  int GetProgressPercentage() const { return ProgressPercentage; }
  bool IsProgressShown() const { return ProgressShown; }
  const char* GetProgressTitle() const { return ProgressTitle; }
  bool IsWindowShown() const { return WindowShown; }
  void GetWindowPlacement(int* x, int* y, int* width, int* height) const;
  const std::string& GetLogPath() const { return LogPath; }

  // Where the HTML log is created; empty (the default) means the user folder. Set before Start.
  std::string LogFolder;

 private:
  static void PrintLinesTo(CConsole* console, int kind, char* text);
  void PostText(uint32_t code, const char* text);
  void PostInt(uint32_t code, int32_t value);

  void OnMessage(uint32_t code, sThreadMessage& message) override {
    OnThreadMessage(code, message);
  }
  void OnThreadMessage(uint32_t code, sThreadMessage& message);
  void CreateConsoleWindow();
  void AddLine(int kind, const char* text);
  void WriteLogLine(int kind, const char* line);
  void DropOldLines();
  void ResizeWindow(int heightChange);

  // Console thread only, from here on, except where said.
  // The kept lines change on the console thread under LinesLock, which CopyLines takes.
  mutable std::mutex LinesLock;
  char LineText[kLineTextSize];
  uint32_t LineStarts[kMaxLines];
  int32_t LineKinds[kMaxLines];
  int LineCount = 0;
  uint64_t LinesAdded = 0;
  int ProgressPercentage = 0;
  bool ProgressShown = false;
  char ProgressTitle[kTitleSize];
  char StateStrings[kMaxStateStrings][kStateStringSize];
  int StateCount = 0;
  std::atomic<bool> Visible{false};  // last requested through Show, on the caller's thread
  bool ShownAutomatically = false;   // AutoShow's, on the caller's thread
  bool SavedVisibility = false;      // AutoShow's, on the caller's thread
  char PendingLine[kPendingLineSize];
  int PendingKind = 0;
  bool Placed = false;
  bool InsidePre = false;
  // The window placement and visibility, kept as data: there is no console window here.
  bool WindowShown = false;
  int WindowX = 0, WindowY = 0, WindowWidth = 400, WindowHeight = 40;
  std::FILE* LogFile = nullptr;
  bool LogEnabled = false;
  std::string LogPath;
  char ComposedLine[kComposedLineSize];
};

extern CConsole* gConsole;
