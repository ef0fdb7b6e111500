// The stream readers of the dotXSI text importer. Every template reader is written against
// these operations directly; none builds a token list first. None keeps state between calls.
//
// Separators are blank, tab, newline, carriage return (so CRLF files read as LF), comma and
// semicolon. A token is a run of characters up to the next white space, as a word: a comma or
// semicolon right after a word stays part of it, while numbers stop at them. A token keeps at
// most kXsiTokenSize - 1 characters; the rest of a longer one is skipped. A quoted string is one
// token that starts with a double quote; its value runs to the next double quote in the token,
// so it holds no separators. Texts are stored in strings, an empty text as an empty string.
//
// Every reader stops at the end of the text: a truncated file ends every skip and search with
// false.
#pragma once

#include <string>

class CTextReader;

constexpr size_t kXsiTokenSize = 1024;

// Whether the text is used up.
bool XsiAtEnd(CTextReader& reader);
// Skips separators; false at the end of the text.
bool XsiSkipSeparators(CTextReader& reader);
// One token into text; false, with text as it was, at the end of the text. An empty token
// (one that starts with a zero byte) empties text and gives false.
bool XsiReadToken(CTextReader& reader, std::string& text);
// Reads one token: true when it is exactly the text (case counts).
bool XsiExpectToken(CTextReader& reader, const char* text);
// As XsiExpectToken, but false at once at the end of the text.
bool XsiMatchToken(CTextReader& reader, const char* text);
// Reads tokens up to and including one that is exactly the text; false at the end of the text.
bool XsiSkipToToken(CTextReader& reader, const char* text);
// Reads tokens up to the first "{", then up to its matching "}" (braces count as whole tokens
// only); false when the text ends first.
bool XsiSkipBlock(CTextReader& reader);
// The start of a template after its keyword: its name, if it has one, and the opening brace. A
// nameless template ("SI_Scene {") gives an empty name. False when no opening brace follows.
bool XsiReadTemplateStart(CTextReader& reader, std::string& name);
// Reads tokens up to the closing brace of the block the reader is in, passing over nested blocks
// whole; false when the text ends first.
bool XsiSkipToBlockEnd(CTextReader& reader);
// Reads the entries of the block the reader is in up to its closing brace: every token that is
// not a brace goes to entry, which reads what belongs to it (a template it knows) or nothing; a
// block that no entry read is passed over whole. So no entry reaches past the block's end. False
// when the text ends first.
template <class Entry>
bool XsiReadBlockEntries(CTextReader& reader, Entry entry);
// A list template after its keyword: its name, the count written after its brace and its
// entries as XsiReadBlockEntries reads them. Each entry is a template of its own, so the text,
// not the count, bounds their number.
template <class Entry>
bool XsiReadListTemplate(CTextReader& reader, std::string& name, int& count, Entry entry);
// One decimal number after the separators (decimal notation only: no hexadecimal, infinity or
// NaN). A failure leaves the value and takes nothing when no number starts there.
bool XsiReadInt(CTextReader& reader, int& value);
bool XsiReadFloat(CTextReader& reader, float& value);
// Three floats into the first three, and 1 into the fourth; false as soon as one fails.
bool XsiReadVector3(CTextReader& reader, float vector[4]);
// A token (the opening brace, not checked), sixteen floats in the order read, and one more token
// (the closing brace, not checked); false as soon as one number fails.
bool XsiReadMatrix(CTextReader& reader, float matrix[16]);
// One token that starts with a double quote and has a second one: the text between them (empty
// for none). False, with text as it was, for any other token.
bool XsiReadQuotedString(CTextReader& reader, std::string& text);

// Whether two node names denote the same model: names of one length compare whole; otherwise a
// leading "MDL-" or everything up to a last '.' is left out, and the longer rest may go on after
// the shorter with an underscore and a digit ("arm" is "MDL-arm", "scene.arm" and "arm_1").
bool CompareModelNames(const char* a, const char* b, bool caseSensitive);

template <class Entry>
bool XsiReadBlockEntries(CTextReader& reader, Entry entry) {
  std::string token;
  for (;;) {
    token.clear();
    if (!XsiReadToken(reader, token)) {
      if (XsiAtEnd(reader)) return false;
      continue;  // an empty token still took its byte
    }
    if (token == "}") return true;
    if (token == "{") {
      if (!XsiSkipToBlockEnd(reader)) return false;
      continue;
    }
    entry(token);
  }
}

template <class Entry>
bool XsiReadListTemplate(CTextReader& reader, std::string& name, int& count, Entry entry) {
  XsiReadTemplateStart(reader, name);
  XsiReadInt(reader, count);
  return XsiReadBlockEntries(reader, entry);
}
