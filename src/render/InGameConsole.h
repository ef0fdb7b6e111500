// The drop-down console of the running game: a full-width panel 200 pixels high that slides down
// from above the screen, shows the latest lines printed to it and offers an edit line whose Enter
// runs the line as a console command, with a history, command-name completion, a selection and
// the clipboard. One instance lives in the user-interface layer; the game toggles it with the
// grave key, sends it keys while it is open and asks whether it is.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "render/TextPanel.h"

struct sConsoleCommands {
  void (*Execute)(const char* line);
  void (*BeginCompletion)(const char* prefix);
  const char* (*NextCompletion)();  // null after the last name
};

class CInGameConsole : public CTextPanel {
 public:
  enum : int {
    kMaxLines = 200,
    kMaxLineLength = 297,
    kMaxHistory = 20,
    kEditLineSize = 200,  // 199 characters and the NUL
    kHeight = 200,
    kTextLift = 3,  // pixels between the text's last row and the border
    kPrintBufferSize = 64 * 1024,
  };

  // The command interpreter the console hands lines to and takes command names from: the
  // application's key bindings, handed down at start.
  static inline sConsoleCommands Commands;
  // Whether a screenshot is about to be taken, which the console must not appear in.
  static inline bool (*IsScreenshotPending)() = nullptr;
  // Whether a key (Shift, Ctrl) is held: the platform's key state, or a test's stand-in.
  static bool PlatformKeyHeld(int virtualKey);
  static inline bool (*IsKeyHeld)(int virtualKey) = PlatformKeyHeld;

  CInGameConsole() = default;
  ~CInGameConsole() override = default;

  // Formats into a 64 KB buffer (a longer text is cut) and adds the text.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One line per line feed (empty ones skipped), each cut to 297 characters; the last 200 stay.
  void AddText(const char* text);
  void Toggle();
  bool IsOpen() const { return Open; }
  bool IsShown() const override { return Open; }
  void SetBackgroundTexture(const char* name);
  void ReleaseResources() override;
  void Reset() override;
  void OnKeyDown(int virtualKey) override;
  // With Ctrl held the clipboard keys (3 copy, 24 cut, 22 paste), else a typed character.
  void OnChar(int character) override;
  void Draw() override;

  // Whether the console's edit line takes the character.
  static bool IsAllowedCharacter(int character);

  const std::deque<std::string>& GetLines() const { return Lines; }
  void ClearLines() { Lines.clear(); }
  const std::deque<std::string>& GetHistory() const { return History; }
  const char* GetEditLine() const { return EditLine; }
  int GetCaret() const { return Caret; }
  int GetSelectionStart() const { return SelectionStart; }
  int GetSelectionEnd() const { return SelectionEnd; }
  bool IsCompleting() const { return CompletionMode; }
  int GetBackgroundSlot() const { return BackgroundSlot; }
  void SetEditLine(const char* text);

 private:
  int Length() const;
  bool HasSelection() const { return SelectionStart >= 0 && SelectionEnd >= SelectionStart; }
  void ClearSelection() { SelectionStart = SelectionEnd = -1; }
  void DeleteSelection();
  void DeleteRange(int start, int count);
  void SetCaretLeft(int p);
  void SetCaretRight(int p);
  void CopySelection();
  void Paste();
  void Complete(bool backwards);
  std::vector<std::string> CompletionNames(const std::string& prefix) const;
  void DrawLines(float left, float bottom);
  void DrawEditLine(float bottom);

  std::deque<std::string> Lines;
  std::deque<std::string> History;
  int BrowseIndex = 0;
  int BackgroundSlot = -1;
  unsigned BackgroundName = 0;  // its GL name, bound once when it was set
  bool Open = false;
  char EditLine[kEditLineSize] = {};
  int CompletionPrefixLength = 0;
  std::string TypedWord;  // the word before the first Tab of a completion round
  bool CompletionMode = false;
  int Caret = 0;
  int SelectionStart = -1;  // both inclusive; -1 and -1 for none
  int SelectionEnd = -1;
};

// The layer's console, which scripts and debug commands print to; null while there is none.
extern CInGameConsole* gInGameConsole;
