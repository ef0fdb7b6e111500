// The character template's file: the mesh template's sections with the characters' own form of
// the animations block, then the dialog mesh beside the model file and the dialog bones' keys
// from the "dialog-bones" slot.
#include <cfloat>
#include <cstring>

#include "core/Console.h"
#include "core/DistReport.h"
#include "core/NumberText.h"
#include "core/TextReader.h"
#include "mesh/animation/AnimationSet.h"
#include "sound/SoundKeyBlock.h"
#include "characters/BaseCharacterTemplate.h"

namespace {

constexpr size_t kWordSize = 256;

bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

// Reads words up to "end-slot" (or the end of the text).
void SkipSlot(CTextReader& file) {
  char word[kWordSize];
  while (file.ReadWord(word, sizeof word) && !Is(word, "end-slot")) {
  }
}

}  // namespace

void CBaseCharacterTemplate::LoadText() {
  if (Loaded) return;
  CMeshTemplate::LoadText();
  if (Dialog_mesh_imported) LoadDialogMesh();
  LoadDialogBones();
}

void CBaseCharacterTemplate::LoadDialogMesh() {
  // The dialog mesh lies beside the model file under its name; without a model file there is
  // no name to look for.
  if (meshFile.empty()) {
    CConsole::print(1, "Template %s: no model file, so no dialog mesh beside it", Name);
    return;
  }
  const std::string path = PathFolder(meshFile) + PathBaseName(meshFile) + ".dlg.xsi";
  dialogMesh = std::make_unique<CMeshModel>();
  dialogMesh->SetOwner(this);
  dialogMesh->LoadCached(path.c_str());
  DistReportAddFile(path.c_str());
}

void CBaseCharacterTemplate::LoadDialogBones() {
  const CAnimationSet* set = GetAnimationSet(FindAnimationSlot(kDialogBonesSlot));
  if (!set || set->state == CAnimationSet::STATE_NOT_LOADED) return;
  for (int bone = 0; bone < kDialogBones; ++bone) {
    const CAnimationTrack* track = set->FindTrack(kDialogBoneNames[bone]);
    if (!track) continue;
    dialogBoneKeys[2 * bone] = track->GetKey(0);
    dialogBoneKeys[2 * bone + 1] = track->GetKey(1);
  }
}

void CBaseCharacterTemplate::ClearSlot(int slot) {
  const CAnimationDefinition* old = animationSlots[slot].get();
  if (!old) return;
  // A split-body entry points at the slots it combines: none may keep pointing at this one.
  for (const std::unique_ptr<CAnimationDefinition>& definition : animationSlots) {
    auto* legs = dynamic_cast<CLegsAnimationDefinition*>(definition.get());
    if (!legs) continue;
    if (legs->upperSlot == old) legs->upperSlot = nullptr;
    if (legs->legsSlot == old) legs->legsSlot = nullptr;
  }
  DeleteAnimation(slot);
}

void CBaseCharacterTemplate::ReadAnimations(CTextReader& file) {
  char word[kWordSize];
  while (file.ReadWord(word, sizeof word) && !Is(word, "end-animations")) {
    const bool split = Is(word, "vslot");
    if (!split && !Is(word, "slot")) continue;
    int32_t slot = -1;
    if (!file.ReadIntWord(slot) || slot < 0 || slot >= kAnimationSlots) {
      // The slots end at 599; an entry for another number is read past as a whole.
      CConsole::print(1, "Template %s: animation slot %d is not one of 0 to %d; the entry is "
                      "skipped", Name, slot, kAnimationSlots - 1);
      SkipSlot(file);
      continue;
    }
    ClearSlot(slot);
    soundBlocks[slot].reset();
    if (split) {
      animationSlots[slot] = std::make_unique<CLegsAnimationDefinition>(slot);
    } else {
      animationSlots[slot] = std::make_unique<CAnimationDefinition>(slot);
    }
    while (file.ReadWord(word, sizeof word) && !Is(word, "end-slot")) {
      // Reading a key may load the slot's animation, which keeps the definition in place.
      CAnimationDefinition* definition = animationSlots[slot].get();
      if (Is(word, "Sounds")) {
        std::unique_ptr<CSoundKeyBlockList>& sounds = soundBlocks[slot];
        if (!sounds) sounds = std::make_unique<CSoundKeyBlockList>();
        sounds->Read(file);
      } else if (Is(word, "bb")) {
        float values[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (float& value : values) file.ReadFloatWord(value);
        definition->bounds.min = Vector(values[0], values[1], values[2], 1);
        definition->bounds.max = Vector(values[3], values[4], values[5], 1);
      } else {
        definition->ReadKey(this, slot, file, word);
      }
    }
  }
  for (const std::unique_ptr<CAnimationDefinition>& definition : animationSlots)
    if (auto* legs = dynamic_cast<CLegsAnimationDefinition*>(definition.get()))
      legs->ResolveSlots(*this);
}

void CBaseCharacterTemplate::WriteAnimations(std::string& file) {
  file += "animations\n";
  for (int slot = 0; slot < kAnimationSlots; ++slot) {
    const CAnimationDefinition* definition = animationSlots[slot].get();
    if (!definition) continue;
    file += definition->variant == 1 ? "  vslot\t" : "  slot\t";
    AppendInt(file, slot);
    file += '\n';
    definition->Write(file);
    if (soundBlocks[slot] && soundBlocks[slot]->BlockCount() > 0) {
      file += "    Sounds\n";
      soundBlocks[slot]->Write(file);
    }
    AppendSlotBox(file, "bb", definition->bounds);
    file += "  end-slot\n";
  }
  file += "end-animations\n";
}
