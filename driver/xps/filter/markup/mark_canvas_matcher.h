#pragma once
// CMarkCanvasMatcher: recognises, event by event, the canvas a mark left in
// a page when it was stamped before, so that the re-serialiser can drop it
// instead of stacking a second mark on top. Only this exact shape is
// recognised, as a child of the page element and in the page's namespace:
//
//   <Canvas>
//     <Canvas.Resources><ResourceDictionary Source="DICTIONARY"/></Canvas.Resources>
//     <Path Data="..." Fill="{StaticResource KEY}"/>
//   </Canvas>
//
// with no other attribute and no other element, where DICTIONARY is one of
// the parts the caller knows to be a mark's dictionary and KEY the key of
// its brush. Anything else is a page's own content and is kept.

#include <string>
#include <string_view>
#include <vector>

// What the caller knows of the page's earlier marks. UTF-8.
struct EarlierMarkPattern {
  // The dictionary parts of the marks, as a mark's canvas names them
  // (absolute part names, "/QX...xml").
  std::vector<std::string> dictionaries;
  // The key under which each dictionary holds its brush.
  std::string brushKey;
};

class CMarkCanvasMatcher {
 public:
  // pattern must outlive the matcher.
  explicit CMarkCanvasMatcher(const EarlierMarkPattern& pattern) : pattern_(pattern) {}

  // Before the attributes of a start tag.
  void BeginTag();
  void NoteAttribute(std::string_view qName, std::string_view value);

  // A complete start tag: depth counts the open elements around it (1 for a
  // child of the page element). True when the tag begins or continues a
  // mark's canvas; false otherwise, which also abandons a canvas begun.
  bool AcceptStart(std::string_view qName, int depth, bool inPageNamespace);
  // An end tag: true when it continues the canvas begun.
  bool AcceptEnd(std::string_view qName);

  // Inside a canvas begun and not yet abandoned or complete.
  bool Holding() const { return step_ != kOutside && step_ != kComplete; }
  // The canvas just ended was a mark's; Dictionary() names the part it used.
  // Reset() before the next one.
  bool Complete() const { return step_ == kComplete; }
  const std::string& Dictionary() const { return dictionary_; }
  void Reset() { step_ = kOutside; }

 private:
  enum Step {
    kOutside,
    kInCanvas,       // <Canvas>
    kInResources,    // <Canvas.Resources>
    kInDictionary,   // <ResourceDictionary Source=.../>
    kAfterDictionary,
    kAfterResources,
    kInPath,         // <Path Data=... Fill=.../>
    kAfterPath,
    kComplete,
  };

  bool IsMarkDictionary(std::string_view source) const;
  bool Advance(bool matches, Step next);

  const EarlierMarkPattern& pattern_;
  Step step_ = kOutside;
  std::string dictionary_;
  // The start tag being read.
  int attributes_ = 0;
  std::string source_;
  std::string fill_;
  bool hasData_ = false;
};
