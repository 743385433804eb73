#pragma once
// The content types of a package ("[Content_Types].xml"): defaults by
// extension and overrides by part name, in the order the package lists them.
//
//   <Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
//     <Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>
//     <Override PartName="/Metadata/Job_PT.xml" ContentType="application/vnd.ms-printing.printticket+xml"/>
//   </Types>
//
// Extensions compare without case; part names compare as equivalent names.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/types.h"

class CContentTypes {
 public:
  struct Default {
    std::string extension;
    std::string contentType;
  };
  struct Override {
    std::string partName;
    std::string contentType;
  };

  // Throws CHostError (invalid input) naming the line of the fault: not
  // well-formed, another root, an entry without its attributes, an invalid
  // part name, an extension or part name listed twice.
  static CContentTypes Parse(const std::vector<BYTE>& markup);

  // The content type of partName: its override, else the default of its
  // extension, else nothing.
  std::optional<std::string> Lookup(std::string_view partName) const;
  bool HasDefault(std::string_view extension) const;
  bool HasOverride(std::string_view partName) const;

  // Adds an entry; an extension or part name already present keeps its entry.
  void AddDefault(std::string_view extension, std::string_view contentType);
  void AddOverride(std::string_view partName, std::string_view contentType);

  const std::vector<Default>& Defaults() const { return defaults_; }
  const std::vector<Override>& Overrides() const { return overrides_; }

  // UTF-8 markup, defaults first, each list in its order.
  std::string Serialize() const;

 private:
  std::vector<Default> defaults_;
  std::vector<Override> overrides_;
  std::map<std::string, std::size_t> defaultIndex_;   // lower-cased extension
  std::map<std::string, std::size_t> overrideIndex_;  // part name key
};
