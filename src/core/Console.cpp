/*
 * Carries printed text from the calling threads to one console thread, which writes it to stderr,
 * to an HTML log and into a bounded store of recent lines. The first half runs on the caller: it
 * formats, splits and posts messages. The second half, from OnThreadMessage on, handles them in
 * turn and works on the pending line, the progress state, the state strings and the log without a
 * lock. LinesLock guards the line store, because CopyLines and CountAddedLines may be called from
 * other threads, and the settings are atomics for the same reason. While the console thread is not
 * running, printed lines go straight to stderr.
 */
#include "core/Console.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Platform.h"

CConsole* gConsole = nullptr;

namespace {

// The values share one switch with TM_START and TM_STOP, so they must stay distinct from those.
// The arguments a message carries are fixed by its sender and must be taken out in the same order
// in OnThreadMessage.
enum : uint32_t {
  CM_SHOW = 25,
  CM_ADD_LINE = 26,
  CM_REDRAW = 27,
  CM_APPEND_PENDING = 28,
  CM_BEGIN_PROGRESS = 29,
  CM_PROGRESS_OF_TOTAL = 30,
  CM_PROGRESS_PERCENT = 31,
  CM_END_PROGRESS = 32,
  CM_PLACE_WINDOW = 33,
  CM_PENDING_KIND = 34,
  CM_END_OF_LINE = 35,
  CM_PUSH_STATE = 36,
  CM_POP_STATE = 37,
};

// Red, green, blue, indexed by the kind of a line. ConsoleColorToRGB checks against the literal 8,
// so a new row needs that bound raised as well.
const uint8_t kKindColours[8][3] = {
    {255, 255, 255}, {255, 64, 64}, {255, 255, 0}, {0, 255, 0},
    {255, 128, 192}, {128, 128, 255}, {255, 144, 0}, {0, 255, 255},
};

// ANSI colours nearest to the kinds' colours (kind 0 and unknown kinds plain).
const char* AnsiColour(int kind) {
  switch (kind) {
    case 1: return "\x1b[91m";
    case 2: return "\x1b[93m";
    case 3: return "\x1b[92m";
    case 4: return "\x1b[95m";
    case 5: return "\x1b[94m";
    case 6: return "\x1b[33m";
    case 7: return "\x1b[96m";
    default: return nullptr;
  }
}

// One line to stderr in one call, so lines of different threads never mix within a line.
void WriteLineToStderr(int kind, const char* line) {
  // Asked once, at the first line written; a later redirection of stderr does not change the
  // choice.
  static const bool colour = Sys_StderrIsTerminal();
  const char* start = colour ? AnsiColour(kind) : nullptr;
  if (start)
    std::fprintf(stderr, "%s%s\x1b[0m\n", start, line);
  else
    std::fprintf(stderr, "%s\n", line);
}

// Read by every printing thread; written by the main thread as settings are read.
std::atomic<int> StartMode{2};
std::atomic<bool> ShowAutomatically{true};
std::atomic<bool> SaveToFile{true};
std::atomic<bool> UnsafeFastSaving{false};
std::atomic<bool> SeparateFiles{false};
std::atomic<bool> RedErrorBoxes{false};

// In the game's start mode the console is silent unless its log is wanted.
bool Silenced() { return StartMode.load() == 2 && !SaveToFile.load(); }

// The console's own error box must not raise another one through the line it logs.
thread_local bool InsideErrorBox = false;

// Cuts a text that is too long and still terminates it, so size must be at least 1.
void CopyText(char* destination, size_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

std::tm LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

// Packs red into the lowest byte: kind 1 (255, 64, 64) gives 0x4040FF. A kind outside 0 to 7 gets
// the white of kind 0.
uint32_t ConsoleColorToRGB(int kind) {
  const uint8_t* rgb = kind >= 0 && kind < 8 ? kKindColours[kind] : kKindColours[0];
  return uint32_t(rgb[0]) | (uint32_t(rgb[1]) << 8) | (uint32_t(rgb[2]) << 16);
}

CConsole::CConsole() : CWorkerThread(INFINITE, true) {
  CopyText(Name, sizeof Name, "Console");
  LineText[0] = '\0';
  LineStarts[0] = 0;
  ProgressTitle[0] = '\0';
  PendingLine[0] = '\0';
  ComposedLine[0] = '\0';
}

CConsole::~CConsole() {
  Stop();  // the thread must not outlive the members it handles messages with
  if (LogFile) std::fclose(LogFile);
}

// ---------------------------------------------------------------------------------------------
// Caller's thread

void CConsole::SetOptions(const sConsoleOptions& options) {
  // Each setting is stored by itself, so a thread printing meanwhile may see some old and some new
  // values. The log's name and whether it is created are decided in CreateConsoleWindow, so a
  // change after the thread's start does not open or rename a log.
  ShowAutomatically.store(options.showAutomatically);
  SaveToFile.store(options.saveToFile);
  UnsafeFastSaving.store(options.unsafeFastSaving);
  SeparateFiles.store(options.separateFiles);
  RedErrorBoxes.store(options.redErrorBoxes);
}

sConsoleOptions CConsole::GetOptions() {
  sConsoleOptions options;
  options.showAutomatically = ShowAutomatically.load();
  options.saveToFile = SaveToFile.load();
  options.unsafeFastSaving = UnsafeFastSaving.load();
  options.separateFiles = SeparateFiles.load();
  options.redErrorBoxes = RedErrorBoxes.load();
  return options;
}

void CConsole::SetStartMode(int mode) { StartMode.store(mode); }

int CConsole::GetStartMode() { return StartMode.load(); }

void CConsole::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(0, format, args);
  va_end(args);
}

void CConsole::print(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(kind, format, args);
  va_end(args);
}

// The silence test comes first to spare the formatting. Text beyond 65535 characters is cut, and
// the buffer takes 64 KB of the calling thread's stack. gConsole may still be null here:
// PrintLinesTo then writes to stderr.
void CConsole::vprint(int kind, const char* format, va_list args) {
  if (Silenced()) return;
  char text[65536];
  std::vsnprintf(text, sizeof text, format, args);
  PrintLinesTo(gConsole, kind, text);
}

void CConsole::PrintLines(int kind, char* text) { PrintLinesTo(this, kind, text); }

// Splits the text in place, so the caller's buffer is changed: "a\n\nb" becomes the two lines "a"
// and "b".
void CConsole::PrintLinesTo(CConsole* console, int kind, char* text) {
  if (Silenced()) return;
  // Must come before the loop, which puts zeros into the text: the box shows the message whole.
  if (kind == 1 && StartMode.load() == 0 && !InsideErrorBox && RedErrorBoxes.load()) {
    InsideErrorBox = true;
    Sys_MessageBox(nullptr, text, "Console error", MB_SYSTEMMODAL);
    InsideErrorBox = false;
  }
  bool threaded = console && console->IsRunning();
  char* next = text;
  while (*next) {
    // Runs of line feeds separate lines; empty lines are dropped.
    while (*next == '\n') next++;
    if (!*next) break;
    char* line = next;
    while (*next && *next != '\n') next++;
    if (*next) *next++ = '\0';
    // The rest of an overlong line is dropped, not carried over, since next already points past
    // it.
    if (std::strlen(line) > size_t(kMaxLineLength)) line[kMaxLineLength] = '\0';
    if (threaded) {
      sThreadMessage message(CM_ADD_LINE);
      message.PutInt(kind);
      message.PutText(line);
      console->Post(message);
    } else {
      // This path has no state prefix, no log and no stored copy; those are added by AddLine on
      // the console thread.
      WriteLineToStderr(kind, line);
    }
  }
  if (threaded) console->PostCode(CM_REDRAW);
}

void CConsole::PostText(uint32_t code, const char* text) {
  sThreadMessage message(code);
  message.PutText(text);
  Post(message);
}

void CConsole::PostInt(uint32_t code, int32_t value) {
  sThreadMessage message(code);
  message.PutInt(value);
  Post(message);
}

// The streaming operators gather pieces in PendingLine on the console thread; nothing is printed
// until an end of line arrives. There is one pending line per console, so a line has to be
// streamed by one thread at a time.
CConsole& CConsole::operator<<(const char* text) {
  if (!Silenced()) PostText(CM_APPEND_PENDING, text);
  return *this;
}

CConsole& CConsole::operator<<(int32_t value) {
  if (Silenced()) return *this;
  // The longest value, -2147483648, takes 11 characters and the zero.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  PostText(CM_APPEND_PENDING, text);
  return *this;
}

CConsole& CConsole::operator<<(float value) { return *this << double(value); }

CConsole& CConsole::operator<<(double value) {
  if (Silenced()) return *this;
  // A double near 1e308 prints more than 300 digits, hence a buffer much larger than the one for
  // integers; snprintf cuts what exceeds it.
  char text[sThreadMessage::kPayloadSize];
  std::snprintf(text, sizeof text, "%.3f", value);
  PostText(CM_APPEND_PENDING, text);
  return *this;
}

// The kind colours the whole pending line, not just the pieces after it: the last one sent before
// the end of line counts, and the end of line resets it to 0.
CConsole& CConsole::operator<<(eConsoleColor kind) {
  if (!Silenced()) PostInt(CM_PENDING_KIND, kind);
  return *this;
}

CConsole& CConsole::operator<<(eConsoleEoln value) {
  if (!Silenced()) PostInt(CM_END_OF_LINE, value);
  return *this;
}

void CConsole::Show(bool visible) {
  if (StartMode.load() == 2) return;
  // Visible changes at once on the caller's side, so AutoShow can read it back without waiting for
  // the console thread to handle the message and set WindowShown.
  Visible.store(visible);
  sThreadMessage message(CM_SHOW);
  message.PutBool(visible);
  Post(message);
}

void CConsole::AutoShow(bool show) {
  if (StartMode.load() == 1 || StartMode.load() == 2) return;
  if (!ShowAutomatically.load()) return;
  if (show) {
    // A second call must not save the visibility again. With a hidden console, the first call
    // saves false; saving once more would store true, and the closing AutoShow(false) would leave
    // the console shown.
    if (ShownAutomatically) return;
    SavedVisibility = Visible.load();
    Show(true);
    ShownAutomatically = true;
  } else {
    Show(SavedVisibility);
    ShownAutomatically = false;
  }
}

void CConsole::BeginProgress(const char* title) {
  if (!Silenced()) PostText(CM_BEGIN_PROGRESS, title);
}

void CConsole::ShowProgress(float percent) {
  if (Silenced()) return;
  // Only the upper end is limited here. Negative values and NaN, which fails this comparison, pass
  // through and are set to 0 by the console thread.
  if (percent > 100) percent = 100;
  sThreadMessage message(CM_PROGRESS_PERCENT);
  message.PutFloat(percent);
  Post(message);
}

void CConsole::ShowProgress(int32_t current, int32_t total) {
  if (Silenced()) return;
  if (current > total) current = total;
  sThreadMessage message(CM_PROGRESS_OF_TOTAL);
  message.PutInt(current);
  message.PutInt(total);
  Post(message);
}

void CConsole::EndProgress() {
  if (!Silenced()) PostCode(CM_END_PROGRESS);
}

void CConsole::PushStateString(const char* text) {
  if (!Silenced()) PostText(CM_PUSH_STATE, text);
}

void CConsole::PopStateString() {
  if (!Silenced()) PostCode(CM_POP_STATE);
}

void CConsole::SetWindowPlacement(int x, int y, int width, int height) {
  sThreadMessage message(CM_PLACE_WINDOW);
  message.PutInt(x);
  message.PutInt(y);
  message.PutInt(width);
  message.PutInt(height);
  Post(message);
}

void CConsole::GetWindowPlacement(int* x, int* y, int* width, int* height) const {
  *x = WindowX;
  *y = WindowY;
  *width = WindowWidth;
  *height = WindowHeight;
}

// ---------------------------------------------------------------------------------------------
// Console thread

void CConsole::OnThreadMessage(uint32_t code, sThreadMessage& message) {
  switch (code) {
    case TM_START: CreateConsoleWindow(); break;
    case TM_STOP: WindowShown = false; break;
    case CM_SHOW: WindowShown = message.GetBool(); break;
    case CM_ADD_LINE: {
      // Read into a variable first: the order in which function arguments are evaluated is
      // unspecified, so two reads inside one call could take the text before the kind.
      int kind = message.GetInt();
      AddLine(kind, message.GetText());
      break;
    }
    case CM_REDRAW: break;  // drawing is the stderr writer's, line by line
    case CM_APPEND_PENDING: {
      // The used length stays below the buffer's size, so snprintf has room for at least the zero;
      // pieces that no longer fit are cut.
      size_t used = std::strlen(PendingLine);
      std::snprintf(PendingLine + used, sizeof PendingLine - used, "%s", message.GetText());
      break;
    }
    case CM_BEGIN_PROGRESS:
      ProgressPercentage = 0;
      CopyText(ProgressTitle, sizeof ProgressTitle, message.GetText());
      // A second begin without an end restarts the title and percentage but must not grow the
      // window again, because one end takes the panel's height off just once.
      if (!ProgressShown) {
        ProgressShown = true;
        ResizeWindow(kProgressPanelHeight);
      }
      break;
    case CM_PROGRESS_OF_TOTAL: {
      int64_t current = message.GetInt();
      int64_t total = message.GetInt();
      // A total of nothing counts as complete; wide arithmetic keeps large counts from
      // overflowing.
      int64_t percent = total > 0 ? current * 1000 / (total * 10) : 100;
      // 50 of 200 gives 50000 / 2000 = 25, and 1 of 3 gives 1000 / 30 = 33, rounded down. A
      // negative count ends at 0.
      ProgressPercentage = int(std::min<int64_t>(100, std::max<int64_t>(0, percent)));
      break;
    }
    case CM_PROGRESS_PERCENT: {
      float percent = message.GetFloat();
      // NaN and out-of-range values would make the truncation undefined.
      if (!(percent > 0)) percent = 0;
      if (percent > 100) percent = 100;
      ProgressPercentage = int(percent);
      break;
    }
    case CM_END_PROGRESS:
      if (ProgressShown) {
        ProgressShown = false;
        ResizeWindow(-kProgressPanelHeight);
      }
      break;
    case CM_PLACE_WINDOW:
      Placed = true;
      WindowX = message.GetInt();
      WindowY = message.GetInt();
      WindowWidth = message.GetInt();
      WindowHeight = message.GetInt();
      break;
    case CM_PENDING_KIND: PendingKind = message.GetInt(); break;
    case CM_END_OF_LINE:
      // Only the value 0 finishes the line; with another value the pending text and its kind stay
      // for later pieces.
      if (message.GetInt() == 0) {
        AddLine(PendingKind, PendingLine);
        PendingLine[0] = '\0';
        PendingKind = 0;
      }
      break;
    case CM_PUSH_STATE:
      if (StateCount < kMaxStateStrings) {
        CopyText(StateStrings[StateCount], kStateStringSize, message.GetText());
        StateCount++;
      }
      break;
    case CM_POP_STATE:
      if (StateCount > 0) StateCount--;
      break;
    default: break;
  }
}

// Takes a signed change: the progress panel adds its height on opening and passes it negated on
// closing.
void CConsole::ResizeWindow(int heightChange) { WindowHeight += heightChange; }

// Runs on the console thread at TM_START. It sets the starting placement and begins the log;
// without log saving it returns early and leaves LogEnabled untouched.
void CConsole::CreateConsoleWindow() {
  WindowShown = false;
  WindowX = 0;
  WindowY = 0;
  WindowWidth = 400;
  WindowHeight = 40;
  if (!SaveToFile.load()) return;

  // The time is taken once, so the file name and the heading inside the file agree.
  std::tm local = LocalTimeNow();
  char name[64];
  if (SeparateFiles.load())
    std::snprintf(name, sizeof name, "console_output_%4d-%02d-%02d_%02d-%02d-%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
  else
    CopyText(name, sizeof name, "console_output");
  // A missing slash is added, so "logs" and "logs/" lead to the same file. If the user folder is
  // empty too, the path is relative to the working directory.
  std::string folder = LogFolder.empty() ? Sys_GetUserFolder() : LogFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  LogPath = folder + name + ".html";

  // Mode "w" replaces an earlier log of the same name. The file is closed after the heading, and
  // WriteLogLine reopens it for appending.
  if (std::FILE* file = std::fopen(LogPath.c_str(), "w")) {
    std::fprintf(file,
                 "<html>\n<head>\n<title>Radovedazev console debug output</title>\n</head>\n"
                 "<body text=\"#FFFFFF\" bgcolor=\"#000090\">\n"
                 "<center><font size=+2>Console debug output<br>\n");
    std::fprintf(file, "created %02d/%02d/%02d, %02d:%02d:%02d\n</font></center>",
                 local.tm_mon + 1, local.tm_mday, local.tm_year % 100, local.tm_hour,
                 local.tm_min, local.tm_sec);
    std::fprintf(file, "<font face=\"Arial,Helvetica\"><font size=-1>\n");
    std::fclose(file);
  } else {
    print(1, "Cannot create the console log %s: %s", LogPath.c_str(), std::strerror(errno));
  }
  // Enabled also after a failure: each line tries to open the log again.
  LogEnabled = true;
}

// Puts the state strings before the text: with "load" and "mesh" pushed, "done" becomes "(load,
// mesh) done". The composed line then goes to stderr, the log and the line store.
void CConsole::AddLine(int kind, const char* text) {
  size_t used = 0;
  auto append = [this, &used](const char* part) {
    int written = std::snprintf(ComposedLine + used, sizeof ComposedLine - used, "%s", part);
    // snprintf returns the length the whole part needed, not what was stored. Without this limit,
    // used could pass the end of the buffer and the next size would wrap around.
    used = std::min(sizeof ComposedLine - 1, used + size_t(written > 0 ? written : 0));
  };
  if (StateCount > 0) {
    append("(");
    for (int i = 0; i < StateCount; i++) {
      if (i) append(", ");
      append(StateStrings[i]);
    }
    append(") ");
  }
  append(text);

  WriteLineToStderr(kind, ComposedLine);
  if (LogEnabled) WriteLogLine(kind, ComposedLine);

  // Taken after the output above, so a slow disk or terminal does not hold up threads reading the
  // stored lines.
  std::lock_guard<std::mutex> guard(LinesLock);
  if (LineCount == kMaxLines) DropOldLines();
  size_t length = std::strlen(ComposedLine);
  size_t start = 0;
  for (;;) {
    // Lines lie packed, each with its zero: after "abc" at 0 the next starts at 4.
    start = LineCount == 0
                ? 0
                : LineStarts[LineCount - 1] + std::strlen(LineText + LineStarts[LineCount - 1]) + 1;
    // Long state prefixes can outgrow the text before the line count is reached: drop more.
    if (start + length + 1 <= size_t(kLineTextSize) || LineCount == 0) break;
    // An empty store ends the loop without a size check, so LineText must be at least as large as
    // ComposedLine.
    DropOldLines();
  }
  std::memcpy(LineText + start, ComposedLine, length + 1);
  LineStarts[LineCount] = uint32_t(start);
  LineKinds[LineCount] = kind;
  LineCount++;
  // Not reduced when old lines are dropped, which lets CopyLines use it as a serial number.
  LinesAdded++;
}

uint64_t CConsole::CountAddedLines() const {
  std::lock_guard<std::mutex> guard(LinesLock);
  return LinesAdded;
}

// Within a <pre> block the line feed already breaks the line, so a <br> would add an empty one.
// The state lasts across calls until a line with </pre>.
void CConsole::WriteLogLine(int kind, const char* line) {
  if (std::strstr(line, "<pre>"))
    InsidePre = true;
  else if (std::strstr(line, "</pre>"))
    InsidePre = false;
  if (!LogFile) LogFile = std::fopen(LogPath.c_str(), "a");
  if (!LogFile) return;
  const char* lineBreak = InsidePre ? "" : "<br>";
  if (kind == 0) {
    std::fprintf(LogFile, "%s%s\n", line, lineBreak);
  } else {
    uint32_t colour = ConsoleColorToRGB(kind);
    // The lowest byte, red, is printed first, as HTML expects: kind 1 becomes #FF4040.
    std::fprintf(LogFile, "<font color=\"#%02X%02X%02X\">%s</font>%s\n", colour & 0xFF,
                 (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, line, lineBreak);
  }
  // Flushing after each line keeps the log complete up to the last line if the program dies; fast
  // saving gives that up for speed.
  if (!UnsafeFastSaving.load()) std::fflush(LogFile);
}

std::vector<sConsoleLine> CConsole::CopyLines(uint64_t fromSerial, uint64_t* nextSerial) const {
  std::lock_guard<std::mutex> guard(LinesLock);
  if (nextSerial) *nextSerial = LinesAdded;
  // Serial of the oldest stored line. With 120 added and 100 kept it is 20: a request from 50
  // starts at index 30, one from 5 starts at index 0, and one from 120 gets nothing. Passing
  // nextSerial back in fetches just the lines added since.
  const uint64_t firstKept = LinesAdded - uint64_t(LineCount);
  const int from =
      fromSerial > firstKept ? int(std::min(fromSerial - firstKept, uint64_t(LineCount))) : 0;
  std::vector<sConsoleLine> lines;
  for (int i = from; i < LineCount; i++)
    lines.push_back({LineKinds[i], LineText + LineStarts[i]});
  return lines;
}

// The caller must hold LinesLock. Dropping up to 20 lines together spares moving the whole text
// for each new line once the store is full.
void CConsole::DropOldLines() {
  const int dropped = std::min(20, LineCount);
  if (dropped < LineCount) {
    // The first kept line moves to offset 0, so this amount is taken off each remaining start. If
    // all lines go, nothing needs moving, as AddLine starts an empty store at 0.
    uint32_t offset = LineStarts[dropped];
    uint32_t last = LineStarts[LineCount - 1];
    size_t end = last + std::strlen(LineText + last) + 1;
    std::memmove(LineText, LineText + offset, end - offset);
    for (int i = dropped; i < LineCount; i++) {
      LineStarts[i - dropped] = LineStarts[i] - offset;
      LineKinds[i - dropped] = LineKinds[i];
    }
  }
  LineCount -= dropped;
}
