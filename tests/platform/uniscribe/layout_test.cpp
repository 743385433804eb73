// ScriptLayout: visual order from run levels.

#include <gtest/gtest.h>

#include <vector>

#include "platform/uniscribe/usp.h"

namespace {

// Tests ScriptLayout, which takes one bidirectional level per run and returns the
// visual-to-logical order, its inverse, or both. Runs are reordered by reversing every maximal
// sequence at or above each level, from the highest level down to 1. Either output array may be
// null, but the level array may not, and a run count of zero is refused.
struct LayoutCase {
  const char* name;
  std::vector<BYTE> levels;
  std::vector<int> visualToLogical;
};

TEST(LayoutTest, RunsAreReorderedByLevel) {
  // Traced for {2, 2, 1}: first the level-2 runs 0,1 are reversed to give 1,0,2. Then everything
  // at level 1 or above is reversed, giving 2,0,1. Adjacent runs of the same level reverse
  // together, so {0, 1, 1, 0} gives 0,2,1,3.
  const LayoutCase cases[] = {
      {"one run", {0}, {0}},
      {"left to right", {0, 0, 0}, {0, 1, 2}},
      {"one right to left run inside", {0, 1, 0}, {0, 1, 2}},
      {"adjacent right to left runs swap", {0, 1, 1, 0}, {0, 2, 1, 3}},
      {"numbers inside right to left text", {1, 2, 1}, {2, 1, 0}},
      {"nested levels", {0, 1, 2, 1}, {0, 3, 2, 1}},
      {"left to right pair in right to left paragraph", {2, 2, 1}, {2, 0, 1}},
      {"right to left paragraph", {1, 1, 1}, {2, 1, 0}},
  };
  for (const LayoutCase& test : cases) {
    const int count = static_cast<int>(test.levels.size());
    std::vector<int> visual(test.levels.size(), -1);
    std::vector<int> logical(test.levels.size(), -1);
    ASSERT_EQ(ScriptLayout(count, test.levels.data(), visual.data(), logical.data()), S_OK) << test.name;
    EXPECT_EQ(visual, test.visualToLogical) << test.name;
    // Checks that the logical-to-visual output is the exact inverse of the visual-to-logical
    // output.
    for (int v = 0; v < count; ++v) EXPECT_EQ(logical[static_cast<std::size_t>(visual[static_cast<std::size_t>(v)])], v) << test.name;
  }
}

TEST(LayoutTest, EitherOutputMayBeLeftOutButNotTheInput) {
  const BYTE levels[] = {0, 1, 1};
  int visual[3] = {};
  EXPECT_EQ(ScriptLayout(3, levels, visual, nullptr), S_OK);
  // With levels {0, 1, 1} the visual order is 0,2,1, so visual slot 1 holds logical run 2, and
  // logical run 2 sits in visual slot 1.
  EXPECT_EQ(visual[1], 2);
  int logical[3] = {};
  EXPECT_EQ(ScriptLayout(3, levels, nullptr, logical), S_OK);
  EXPECT_EQ(logical[1], 2);
  EXPECT_EQ(ScriptLayout(0, levels, visual, logical), E_INVALIDARG);
  EXPECT_EQ(ScriptLayout(3, nullptr, visual, logical), E_INVALIDARG);
}

}  // namespace
