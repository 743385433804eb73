/*
 * Walks a fixed series of steps, one per expected tag of an earlier mark's canvas: each start or
 * end tag either moves step_ on or sends it back to kOutside. For every start tag, BeginTag and
 * NoteAttribute gather the tag's attribute facts, and only then does AcceptStart judge the tag, so
 * the calls must come in that order.
 */
#include "driver/xps/filter/markup/mark_canvas_matcher.h"

#include <algorithm>

void CMarkCanvasMatcher::BeginTag() {
  attributes_ = 0;
  source_.clear();
  fill_.clear();
  hasData_ = false;
}

// Every attribute is counted so that AcceptStart can demand exact counts, which is how one extra
// attribute disqualifies a tag.
void CMarkCanvasMatcher::NoteAttribute(std::string_view qName, std::string_view value) {
  ++attributes_;
  if (qName == "Source") source_.assign(value);
  if (qName == "Fill") fill_.assign(value);
  if (qName == "Data") hasData_ = true;
}

bool CMarkCanvasMatcher::IsMarkDictionary(std::string_view source) const {
  return std::find(pattern_.dictionaries.begin(), pattern_.dictionaries.end(), source) != pattern_.dictionaries.end();
}

// A mismatch at any step sends the matcher back to kOutside, and the caller then writes out
// whatever it held.
bool CMarkCanvasMatcher::Advance(bool matches, Step next) {
  step_ = matches ? next : kOutside;
  return matches;
}

bool CMarkCanvasMatcher::AcceptStart(std::string_view qName, int depth, bool inPageNamespace) {
  const bool bare = attributes_ == 0 && inPageNamespace;
  switch (step_) {
    case kOutside:
    case kComplete:
      return Advance(bare && depth == 1 && qName == "Canvas", kInCanvas);
    case kInCanvas:
      return Advance(bare && qName == "Canvas.Resources", kInResources);
    case kInResources: {
      const bool matches = inPageNamespace && attributes_ == 1 && qName == "ResourceDictionary" &&
                           IsMarkDictionary(source_);
      if (matches) dictionary_ = source_;
      return Advance(matches, kInDictionary);
    }
    case kAfterResources: {
      // With brushKey "Mark", Fill must read exactly "{StaticResource Mark}"; exactly two
      // attributes with Data among them leave Fill as the only other one.
      const std::string fill = "{StaticResource " + pattern_.brushKey + "}";
      return Advance(inPageNamespace && attributes_ == 2 && qName == "Path" && hasData_ && fill_ == fill, kInPath);
    }
    default:
      return Advance(false, kOutside);
  }
}

bool CMarkCanvasMatcher::AcceptEnd(std::string_view qName) {
  switch (step_) {
    case kInDictionary: return Advance(qName == "ResourceDictionary", kAfterDictionary);
    case kAfterDictionary: return Advance(qName == "Canvas.Resources", kAfterResources);
    case kInPath: return Advance(qName == "Path", kAfterPath);
    case kAfterPath: return Advance(qName == "Canvas", kComplete);
    default: return Advance(false, kOutside);
  }
}
