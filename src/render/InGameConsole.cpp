/*
 * Keeps a scrolling list of messages and one editable command line, and draws both on a sliding
 * panel. Text enters through Printf and AddText and ends up in Lines. Keys go to OnKeyDown and
 * characters to OnChar, and both change the same fixed buffer EditLine, so Caret, the selection
 * and the completion state must be kept in step with its length. Enter moves the line into History
 * and passes a copy to Commands.Execute, while Tab asks the same command table for names. Draw
 * advances the slide and paints the background, border, messages and edit line from that state.
 */
#include "render/InGameConsole.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Ascii.h"
#include "platform/Platform.h"
#include "render/Font.h"
#include "render/RenderState.h"
#include "render/TextureManager.h"
#include "render/TextureUpload.h"

CInGameConsole* gInGameConsole = nullptr;

namespace {

const int kInterfaceCategory = 8;  // textures of the user interface
const float kTextColor[4] = {0.8f, 0.8f, 0.6f, 1.0f};
const float kSelectionColor[4] = {1.0f, 0.0f, 0.2f, 1.0f};

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool IsAlphanumeric(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// The mask keeps only bit 15 of the key state, so the other bits cannot make a key count as held.
bool CInGameConsole::PlatformKeyHeld(int virtualKey) {
  return (Sys_GetKeyState(virtualKey) & 0x8000) != 0;
}

bool CInGameConsole::IsAllowedCharacter(int c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')
    return true;
  static const char kPunctuation[] = "_?.-+=\"~;:,/\\!@#$^%&*()[]{}<>'";
  // Without c > 0 a zero would be accepted, because strchr also finds the terminating NUL of the
  // list.
  return c > 0 && c < 128 && std::strchr(kPunctuation, c) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Message lines

void CInGameConsole::Printf(const char* format, ...) {
  if (!format) return;
  // The buffer lives on the heap, since 64 KB is a lot to take from the stack of whichever caller
  // prints.
  std::vector<char> buffer(kPrintBufferSize);
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer text at the buffer's end and always terminates it.
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  AddText(buffer.data());
}

// Splits at line feeds, so "a\n\nb\n" adds just "a" and "b". The oldest line is dropped before a
// new one goes in, which keeps Lines at kMaxLines or fewer. A last piece without a line feed still
// becomes a line of its own, so a later call does not continue it.
void CInGameConsole::AddText(const char* text) {
  if (!text) return;
  for (const char* piece = text; *piece;) {
    const char* end = std::strchr(piece, '\n');
    const size_t length = end ? size_t(end - piece) : std::strlen(piece);
    if (length > 0) {
      while (Lines.size() >= size_t(kMaxLines)) Lines.pop_front();
      Lines.emplace_back(piece, std::min(length, size_t(kMaxLineLength)));
    }
    if (!end) break;
    piece = end + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Opening, closing, resources

void CInGameConsole::Toggle() {
  // Open changes at once while the panel is still moving. Draw therefore goes by the panel's
  // position and not by Open, or a closing console would vanish instead of sliding away.
  Open = !Open;
  StartSlide(0, Open ? 0.0f : -float(kHeight), 0.1f);
}

void CInGameConsole::SetBackgroundTexture(const char* name) {
  // The old background goes first, so a null name or a failed load leaves the console with slot -1
  // and GL name 0.
  ReleaseResources();
  if (!name || !gTextureManager) return;
  const int slot = gTextureManager->Load(gTextureManager->Register(name, kInterfaceCategory), 0);
  if (slot < 0 || slot >= int(gTextureManager->Slots.size())) return;
  BackgroundSlot = slot;
  BackgroundName = gTextureManager->Slots[size_t(slot)].Bind(true);
}

void CInGameConsole::ReleaseResources() {
  if (BackgroundSlot >= 0 && gTextureManager &&
      BackgroundSlot < int(gTextureManager->Slots.size())) {
    CTextureSlot& slot = gTextureManager->Slots[size_t(BackgroundSlot)];
    slot.Release();
    slot.FreeImage();
  }
  // Clearing both fields makes a second call do nothing, so the slot is not released twice.
  BackgroundSlot = -1;
  BackgroundName = 0;
}

// Puts the panel back above the screen, closed, with an empty edit line. Lines and History are not
// cleared here.
void CInGameConsole::Reset() {
  CTextPanel::Reset();
  ReleaseResources();  // a background held from before would keep its references for ever
  Open = false;
  Shown = false;
  Rect.Set(0, 0, float(ViewWidth), float(kHeight));
  // Minus the full height puts the bottom edge at 0, where Draw returns early.
  OffsetY = -float(kHeight);
  EditLine[0] = '\0';
  Caret = 0;
  BrowseIndex = 0;
  CompletionPrefixLength = 0;
  CompletionMode = false;
  TypedWord.clear();
  ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Editing

int CInGameConsole::Length() const { return int(std::strlen(EditLine)); }

// Cuts the text to 199 characters and puts the caret at the end. The text must not point into
// EditLine, because snprintf does not allow overlapping source and target.
void CInGameConsole::SetEditLine(const char* text) {
  std::snprintf(EditLine, sizeof EditLine, "%s", text ? text : "");
  Caret = Length();
}

// Closes the gap by moving the tail down together with its NUL, hence the + 1. Deleting 2
// characters at 2 from "abcdef" moves 3 bytes ("ef" and the NUL) and gives "abef". The clamps turn
// a range past the end into a shorter or empty one.
void CInGameConsole::DeleteRange(int start, int count) {
  const int length = Length();
  start = std::clamp(start, 0, length);
  count = std::clamp(count, 0, length - start);
  std::memmove(EditLine + start, EditLine + start + count, size_t(length - start - count + 1));
}

void CInGameConsole::DeleteSelection() {
  if (!HasSelection()) return;
  // SelectionEnd is inclusive, so a selection of 2 to 4 is 3 characters.
  DeleteRange(SelectionStart, SelectionEnd - SelectionStart + 1);
  Caret = std::min(SelectionStart, Length());
  ClearSelection();
}

// Moves the caret left to p, and with Shift held makes the selection follow. The end of the
// selection away from the caret stays fixed. From caret 5, Shift+Left selects 4..4, and a second
// one gives 3..4.
void CInGameConsole::SetCaretLeft(int p) {
  if (CompletionMode) return;
  const bool shift = IsKeyHeld(VK_SHIFT);
  if (!shift) ClearSelection();
  if (Caret == 0) return;
  if (shift) {
    // Four cases: start a new selection, grow one whose left edge is at the caret, jump over the
    // fixed end, or shrink from the right. In the jump, a selection of 3..5 with the caret at 6
    // and p = 0 becomes 0..2, because the fixed end lies before character 3.
    if (!HasSelection()) {
      SelectionStart = p;
      SelectionEnd = Caret - 1;
    } else if (SelectionStart >= Caret) {
      SelectionStart = p;
    } else if (p < SelectionStart) {
      const int oldStart = SelectionStart;
      SelectionStart = p;
      SelectionEnd = oldStart - 1;
    } else {
      SelectionEnd = p - 1;
    }
    if (SelectionEnd < SelectionStart) ClearSelection();
  }
  Caret = std::clamp(p, 0, Length());
}

// The mirror of SetCaretLeft. With 2..4 selected and the caret at 2, Shift+End on a line of 8
// characters jumps over the fixed end and selects 5..7. Moving right by one from 4..4 with the
// caret at 4 leaves an empty range, which is cleared.
void CInGameConsole::SetCaretRight(int p) {
  if (CompletionMode) return;
  const bool shift = IsKeyHeld(VK_SHIFT);
  if (!shift) ClearSelection();
  const int length = Length();
  if (Caret >= length) return;
  if (shift) {
    if (!HasSelection()) {
      SelectionStart = Caret;
      SelectionEnd = p - 1;
    } else if (SelectionEnd < Caret) {
      SelectionEnd = p - 1;
    } else if (p > SelectionEnd) {
      const int oldEnd = SelectionEnd;
      SelectionStart = oldEnd + 1;
      SelectionEnd = p - 1;
    } else {
      SelectionStart = p;
    }
    if (SelectionEnd < SelectionStart) ClearSelection();
  }
  Caret = std::clamp(p, 0, length);
}

// Cases that break fall through to the common end, which drops the selection and ends a completion
// round. Cases that return skip it: caret moves handle the selection themselves, and Tab must keep
// its round alive.
void CInGameConsole::OnKeyDown(int key) {
  const int length = Length();
  const bool ctrl = IsKeyHeld(VK_CONTROL);
  switch (key) {
    case VK_END:
      SetCaretRight(length);
      return;
    case VK_HOME:
      SetCaretLeft(0);
      return;
    case VK_LEFT: {
      int p = Caret - 1;
      if (ctrl) {
        p = 0;
        // Ctrl stops at the nearest character that is neither letter nor digit, with the caret in
        // front of it. In "set fov 90", going left from 7 stops at 3, and the next jump reaches 0.
        for (int i = Caret - 1; i >= 0; i--)
          if (!IsAlphanumeric(EditLine[i])) {
            p = i;
            break;
          }
      }
      SetCaretLeft(p);
      return;
    }
    case VK_RIGHT: {
      int p = Caret + 1;
      if (ctrl) {
        p = length;
        for (int i = Caret + 1; i < length; i++)
          if (!IsAlphanumeric(EditLine[i])) {
            p = i;
            break;
          }
      }
      SetCaretRight(p);
      return;
    }
    case VK_UP:
      if (BrowseIndex != 0 && BrowseIndex <= int(History.size())) {
        BrowseIndex--;
        SetEditLine(History[size_t(BrowseIndex)].c_str());
      }
      break;
    case VK_DOWN:
      if (BrowseIndex < int(History.size()) - 1) {
        BrowseIndex++;
        SetEditLine(History[size_t(BrowseIndex)].c_str());
      } else {
        SetEditLine("");
      }
      break;
    default:
      if (length == 0) return;
      switch (key) {
        case VK_BACK:
          if (CompletionMode) {
            // During completion, Backspace takes back the whole suggestion and restores the word
            // as typed.
            SetEditLine(TypedWord.c_str());
          } else if (!ctrl) {
            if (HasSelection()) {
              DeleteSelection();
            } else if (Caret > 0) {
              DeleteRange(Caret - 1, 1);
              Caret--;
            }
          }
          break;
        case VK_TAB:
          Complete(IsKeyHeld(VK_SHIFT));
          return;
        case VK_RETURN: {
          while (History.size() >= size_t(kMaxHistory)) History.pop_front();
          History.emplace_back(EditLine);
          // One past the newest entry, so the first Up shows the line just entered.
          BrowseIndex = int(History.size());
          // The interpreter may print or reopen: it gets its own copy of the line.
          const std::string line = EditLine;
          SetEditLine("");
          if (Commands.Execute) Commands.Execute(line.c_str());
          break;
        }
        case VK_DELETE:
          if (CompletionMode || ctrl) return;
          if (HasSelection())
            DeleteSelection();
          else
            DeleteRange(Caret, 1);
          break;
        default:
          return;
      }
  }
  ClearSelection();
  CompletionPrefixLength = 0;
  CompletionMode = false;
}

// Copies the names into strings, so the list does not depend on the interpreter's storage once the
// enumeration goes on. The result is empty when either callback is unset.
std::vector<std::string> CInGameConsole::CompletionNames(const std::string& prefix) const {
  std::vector<std::string> names;
  if (!Commands.BeginCompletion || !Commands.NextCompletion) return names;
  Commands.BeginCompletion(prefix.c_str());
  while (const char* name = Commands.NextCompletion()) names.emplace_back(name);
  return names;
}

// The first Tab looks up the typed word and shows a match; further Tabs step through the matches.
// With "ma" typed and the names "map" and "mapinfo", Tab shows "map ", then "mapinfo ", then "ma"
// again, which ends the round. A single match is filled in without starting a round.
void CInGameConsole::Complete(bool backwards) {
  // Only the command word is completed: the line is cut at the first separator, which also removes
  // the space added after a suggested name.
  const size_t cut = std::strcspn(EditLine, " .,=");
  if (cut == 0) return;
  EditLine[cut] = '\0';
  Caret = std::min(Caret, Length());
  ClearSelection();
  const std::string word = EditLine;

  if (!CompletionMode) {
    const std::vector<std::string> names = CompletionNames(word);
    if (names.empty()) return;
    if (names.size() == 1) {
      SetEditLine((names[0] + " ").c_str());
      return;
    }
    // The matches all begin with their shared prefix, so the round starts at the first of them
    // (backwards, the last).
    CompletionPrefixLength = int(word.size());
    TypedWord = word;
    SetEditLine(((backwards ? names.back() : names.front()) + " ").c_str());
    CompletionMode = true;
    return;
  }

  // The word as it was typed, not in the case of the name now shown.
  const std::string& typed = TypedWord;
  // The list is fetched again on each Tab, and the place in it is found from the name now on the
  // line, so no index has to be stored.
  const std::vector<std::string> names = CompletionNames(typed);
  const auto current = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
    return EqualsNoCase(name, word);
  });
  if (current == names.end()) return;
  const ptrdiff_t index = current - names.begin() + (backwards ? -1 : 1);
  if (index < 0 || index >= ptrdiff_t(names.size())) {
    SetEditLine(typed.c_str());
    CompletionMode = false;
    CompletionPrefixLength = 0;
    return;
  }
  SetEditLine((names[size_t(index)] + " ").c_str());
}

// ---------------------------------------------------------------------------------------------
// Characters and the clipboard

void CInGameConsole::CopySelection() {
  if (!HasSelection()) return;
  const int length = Length();
  const int start = std::min(SelectionStart, length);
  const int end = std::min(SelectionEnd + 1, length);
  Sys_SetClipboardText(std::string(EditLine + start, EditLine + end).c_str());
}

void CInGameConsole::Paste() {
  std::string text;
  if (!Sys_GetClipboardText(&text)) return;
  // What does not fit the edit line, or is no character it takes, is dropped.
  std::string taken;
  // Length never exceeds kEditLineSize - 1, so the room is not negative. The NUL keeps its byte.
  const size_t room = size_t(kEditLineSize - 1 - Length());
  for (char c : text) {
    if (taken.size() >= room) break;
    if (IsAllowedCharacter(static_cast<unsigned char>(c))) taken += c;
  }
  if (taken.empty()) return;
  const int length = Length();
  Caret = std::clamp(Caret, 0, length);
  // The tail moves with its NUL before the new text is written over its old place; memmove is
  // needed because the two ranges overlap.
  std::memmove(EditLine + Caret + taken.size(), EditLine + Caret, size_t(length - Caret + 1));
  std::memcpy(EditLine + Caret, taken.data(), taken.size());
  Caret += int(taken.size());
}

// With Ctrl held, letters arrive as control codes, and none of them is ever inserted as text.
void CInGameConsole::OnChar(int character) {
  if (IsKeyHeld(VK_CONTROL)) {
    switch (character) {
      case 3:
        CopySelection();
        break;
      case 24:
        CopySelection();
        DeleteSelection();
        break;
      case 22:
        // Removing the selection first gives its room to the pasted text and leaves the caret
        // where it began.
        DeleteSelection();
        Paste();
        break;
      default:
        break;
    }
    return;
  }
  if (!IsAllowedCharacter(character)) return;
  if (Length() >= kEditLineSize - 1) return;
  DeleteSelection();
  const int length = Length();
  Caret = std::clamp(Caret, 0, length);
  std::memmove(EditLine + Caret + 1, EditLine + Caret, size_t(length - Caret + 1));
  EditLine[Caret++] = char(character);
  // Typing accepts the suggestion shown, so the next Tab starts a new round from the new word.
  CompletionMode = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CInGameConsole::Draw() {
  if (IsScreenshotPending && IsScreenshotPending()) return;
  // Set afresh each frame, so the panel follows a change of ViewWidth.
  Rect.Set(0, 0, float(ViewWidth), float(kHeight));
  UpdateSlide();
  CScreenRect area = Rect;
  area.Set(Rect.Left + OffsetX, Rect.Top + OffsetY, Rect.Right + OffsetX, Rect.Bottom + OffsetY);
  if (area.Bottom <= 0) return;

  // The background repeats every 256 pixels across; its lower 200 / 256 show.
  const float width = area.Right - area.Left;
  // A panel 1024 pixels wide gets 4 repeats.
  const float repeats = width / 256.0f;
  const uint8_t w = 255;
  sTexturedColorVertex quad[4];
  quad[0].Set(area.Left, area.Top - 1, 0, w, w, w, w, 0, 0.78125f);
  quad[1].Set(area.Right + 1, area.Top - 1, 0, w, w, w, w, repeats, 0.78125f);
  quad[2].Set(area.Right + 1, area.Bottom, 0, w, w, w, w, repeats, 0);
  quad[3].Set(area.Left, area.Bottom, 0, w, w, w, w, 0, 0);
  GLSetBlendMode(0);
  GLEnable(GL_TEXTURE_2D);
  GLBindTexture(BackgroundName);
  GLDrawVertexArray(GL_QUADS, 4, quad, 3);
  GLDisable(GL_TEXTURE_2D);

  // Two lines next to each other, at Bottom and Bottom + 1, make a border two pixels thick in the
  // text's colour.
  sColorVertex border[4];
  border[0].Set(area.Left, area.Bottom, 0, 204, 204, 153, 255);
  border[1].Set(area.Right, area.Bottom, 0, 204, 204, 153, 255);
  border[2].Set(area.Left, area.Bottom + 1, 0, 204, 204, 153, 255);
  border[3].Set(area.Right, area.Bottom + 1, 0, 204, 204, 153, 255);
  GLDrawVertexArray(GL_LINES, 4, border, 1);

  if (!SystemFont) return;
  // Descenders and the caret's underscore reach below a row's last line: lifted, they keep a
  // gap over the border.
  const float textBottom = area.Bottom - kTextLift;
  DrawLines(8, textBottom);
  DrawEditLine(textBottom);
}

// Goes from the newest line upwards in rows of 16 pixels. The first row starts 32 above the bottom
// because the edit line takes the lowest 16. A row partly above the screen is still drawn; the
// loop ends at the first one wholly outside.
void CInGameConsole::DrawLines(float left, float bottom) {
  float y = bottom - 32;
  for (auto line = Lines.rbegin(); line != Lines.rend() && y + 16 > 0; ++line, y -= 16) {
    float x = left, lineY = y;
    SystemFont->PrintNarrow(line->c_str(), x, lineY, true, kTextColor, false);
  }
}

void CInGameConsole::DrawEditLine(float bottom) {
  const float top = bottom - 16;
  const double seconds =
      double(gGlobalTimer.GetScaledUniversalTime().Value) / CGlobalTimer::GetFrequency();
  // The underscore changes every 0.2 seconds: at 1.0 s the product is 5, odd, so it shows; at 1.3
  // s it is cut to 6 and does not.
  const char caret = (int64_t(seconds * 5) & 1) ? '_' : ' ';
  const int length = Length();
  // Pieces of the line go through one buffer on the stack: drawing a frame allocates nothing.
  char piece[kEditLineSize + 2];
  float x = 0, y = top;
  // Prints a prefix and the characters from..to of the edit line at x, which moves on so that the
  // next piece follows directly. With draw false it only moves x. At most one prefix character,
  // 199 of text and the NUL go into the buffer.
  auto print = [&](const char* prefix, int from, int to, const float* colour, bool draw) {
    int n = 0;
    for (const char* p = prefix; *p; p++) piece[n++] = *p;
    for (int i = std::max(from, 0); i < std::min(to, length); i++) piece[n++] = EditLine[i];
    piece[n] = '\0';
    y = top;
    SystemFont->PrintNarrow(piece, x, y, draw, colour, false);
  };
  const char caretText[3] = {' ', caret, '\0'};
  if (CompletionMode) {
    // The typed part stands outside the frame and the suggested rest inside it.
    const int typed = std::clamp(CompletionPrefixLength, 0, length);
    print(">", 0, typed, kTextColor, true);
    const float restLeft = x;
    print("", typed, length, kTextColor, true);
    CScreenRect frame;
    frame.Set(restLeft - 1, top - 1, x + 1, y + 1);
    frame.DrawOutline(kTextColor);
    print(caretText, 0, 0, kTextColor, true);
    return;
  }
  if (HasSelection()) {
    const int start = std::min(SelectionStart, length);
    const int end = std::min(SelectionEnd + 1, length);
    print(">", 0, start, kTextColor, true);
    print("", start, end, kSelectionColor, true);
    print("", end, length, kTextColor, true);
  } else {
    print(">", 0, length, kTextColor, true);
  }
  // Starts again from the left and measures the text before the caret without drawing it, so the
  // underscore lands below the character at the caret.
  x = 0;
  print(">", 0, std::clamp(Caret, 0, length), kTextColor, false);
  print(caretText + 1, 0, 0, kTextColor, true);
}
