#pragma once
// The relationships of a part (or of the package), as a relationships part
// holds them:
//
//   <Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
//     <Relationship Id="R1" Type="..." Target="../Resources/font.odttf" [TargetMode="External"]/>
//   </Relationships>
//
// Targets are kept as written; resolving them against the source part is the
// package reader's business.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};

// Throws CHostError (invalid input) naming relsPartName and the line: not
// well-formed, another root, a relationship without Id, Type or Target, an
// unknown TargetMode, an Id used twice.
std::vector<Relationship> ParseRelationships(const std::vector<BYTE>& markup, std::string_view relsPartName);

// UTF-8 markup listing the relationships in order.
std::string SerializeRelationships(const std::vector<Relationship>& relationships);
