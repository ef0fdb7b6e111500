/*
 * Owns a comment text on the heap, and copies, shows, loads and saves it.
 */
#include "ui/DialogActionComment.h"

#include "core/WideChunkFile.h"

CDialogActionComment::~CDialogActionComment() {
  delete[] CommentText;
}

void CDialogActionComment::CopyTo(CDialogAction& other) const {
  CDialogAction::CopyTo(other);
  auto* copy = dynamic_cast<CDialogActionComment*>(&other);
  if (!copy) return;
  // The other action's old text is freed first, and it gets a copy of its own because each
  // destructor deletes its text.
  delete[] copy->CommentText;
  copy->CommentText = CopyWide(CommentText);
  copy->CommentCs = CommentCs;
}

void CDialogActionComment::GetText2(std::u16string& out) const {
  // A null text reads as empty.
  out = CommentText ? CommentText : u"";
}

void CDialogActionComment::Serialize(CWideChunkFile& file) {
  CDialogAction::Serialize(file);
  file.BeginChunk("aCom");
  file.ItemOwnedWideString("coTx", &CommentText);
  file.Item("coCs", &CommentCs, 1);
  file.EndChunk("aCom");
}
