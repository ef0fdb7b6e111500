/*
 * Keeps one line of UTF-16 text with its measured size and pivot, and draws it relative to that
 * pivot. Narrow and string-table input is turned into wide text first, and each change of text,
 * font or alignment then ends in Layout, which renews Size and Center. Draw measures nothing
 * itself and relies on the last Layout, so code that writes Text, Font or an alignment directly
 * must call Layout before the next Draw.
 */
#include "ui/LEUserInterfaceText.h"

#include <cstdio>
#include <cstring>

#include "core/UnicodeText.h"
#include "render/Font.h"
#include "ui/FontManager.h"
#include "ui/LEUserInterfaceScreen.h"
#include "ui/UIStringTable.h"

CLEUserInterfaceText::CLEUserInterfaceText(const char* text) {
  SetTag("CLEUserInterfaceText");
  PixelSpace = 1;
  Font = gFontManager ? gFontManager->FindFont("dialog") : nullptr;
  if (text && *text) Text = Utf8ToUtf16(text, std::strlen(text));
  // Not virtual here: a derived kind lays itself out once it is whole.
  CLEUserInterfaceText::Layout();
}

void CLEUserInterfaceText::Layout() {
  if (Text.empty() || !Font) {
    Size.Set(0, 0);
  } else {
    // Print gets false where DrawRun passes true: nothing is drawn, and x, starting at 0, comes
    // back as the text's width in pixels.
    float x = 0, y = 0;
    Font->Print(Text.c_str(), Text.size(), x, y, false, nullptr, false);
    CVector2 size(x, float(Font->LineHeight));
    CLEUserInterfaceScreen::ScreenToUI(size);
    Size = size;
  }
  const float factor[3] = {0.0f, 0.5f, 1.0f};
  // A value outside 0 to 2 counts as left or top. A centred text 80 units wide gets Center.x = 80
  // * 0.5 = 40, so Draw starts it at -40.
  const auto at = [&factor](int alignment) {
    return alignment >= 0 && alignment <= 2 ? factor[alignment] : 0.0f;
  };
  Center.Set(Size.x * at(HorizontalAlignment), Size.y * at(VerticalAlignment));
}

void CLEUserInterfaceText::SetText(const char* text) {
  Text.clear();
  if (text && *text) Text = Utf8ToUtf16(text, std::strlen(text));
  Layout();
}

void CLEUserInterfaceText::SetGameText(const char* identifier) {
  // No identifier at all is a script's slip, not a missing string: the text stays.
  if (!identifier) return;
  const char16_t* text = gUIStringTable.Find(identifier);
  if (text) {
    // Clears first, then appends through the virtual call, so a derived kind's own AppendWideText
    // and Layout handle game texts too.
    SetText(nullptr);
    AppendWideText(text);
    return;
  }
  // An identifier too long for the buffer is cut by snprintf, which still writes the closing zero.
  char missing[300];
  std::snprintf(missing, sizeof missing, "String: %s not found", identifier ? identifier : "");
  SetText(missing);
}

void CLEUserInterfaceText::SetFont(const char* name) {
  if (!name) return;  // keeps the font rather than dropping it for no name
  Font = gFontManager ? gFontManager->FindFont(name) : nullptr;
  Layout();
}

void CLEUserInterfaceText::SetAlignment(int horizontal, int vertical) {
  HorizontalAlignment = horizontal;
  VerticalAlignment = vertical;
  Layout();
}

void CLEUserInterfaceText::AppendWideText(const char16_t* text) {
  if (!text || !*text) return;
  Text += text;
  Layout();
}

void CLEUserInterfaceText::AppendText(const char* text) {
  if (!text || !*text) return;
  AppendWideText(Utf8ToUtf16(text, std::strlen(text)).c_str());
}

void CLEUserInterfaceText::AppendGameText(const char* identifier) {
  AppendWideText(gUIStringTable.Find(identifier));
}

void CLEUserInterfaceText::DrawRun(size_t first, size_t count, float x, float y) const {
  Font->Print(Text.c_str() + first, count, x, y, true, Color, false);
}

void CLEUserInterfaceText::Draw() {
  if (Text.empty() || !Font) return;
  CVector2 start(-Center.x, -Center.y);
  CLEUserInterfaceScreen::UIToScreen(start);
  DrawRun(0, Text.size(), start.x, start.y);
}

void CLEUserInterfaceText::OnScreenResolutionChanged() {
  Layout();
  CLEUserInterfaceElement::OnScreenResolutionChanged();
}
