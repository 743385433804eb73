#pragma once
// CFaceList: the faces of a configuration as the family enumeration reports
// them (those a request can realise), listed from fontconfig once and
// indexed by family.

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/font_config.h"
#include "platform/gdi/gdi.h"

// One entry of the enumeration: a face under one of its family names.
struct FaceEntry {
  ENUMLOGFONTEXW names{};
  NEWTEXTMETRICW metrics{};
  DWORD fontType = 0;
};

class CFaceList {
 public:
  // Lists the configuration's faces. Whole variable fonts are left out,
  // since their named instances are listed as faces of their own. Throws
  // std::bad_alloc.
  explicit CFaceList(FcConfig* config);
  CFaceList(const CFaceList&) = delete;
  CFaceList& operator=(const CFaceList&) = delete;

  // The faces of a family, its name compared without regard to case, in
  // fontconfig's order; each under the family's spelling in that face.
  // Throws std::bad_alloc.
  const std::vector<const FaceEntry*>& FacesOf(const std::u16string& family) const;
  // One entry a family, made from the first face fontconfig lists in it,
  // in the order config's sort of every face prefers for a text in language
  // (fontconfig's form; empty for the process locale): a family stands
  // where its first face in that sort does. Throws std::bad_alloc.
  std::vector<const FaceEntry*> FamiliesFor(FcConfig* config, const std::string& language) const;

 private:
  std::deque<FaceEntry> entries_;  // never moved: the indexes point into it
  std::unordered_map<std::string, std::vector<const FaceEntry*>> byFamily_;  // by case-folded name
  // One entry a family, in the order of the case-folded names: families the
  // sort leaves out, should it, follow in this order.
  std::vector<const FaceEntry*> families_;
};
