// CAffineMatrix: the placement transform's attribute text, the order of
// composition, negative zeros and overflow.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/xps/filter/filters/watermark/composition/affine_matrix.h"
#include "tests/driver/xps/filter/filters/watermark/composition/composition_test_support.h"
#include "tests/support/case_name.h"

namespace {

using comptest::Utf8;

struct PlacementCase {
  const char* name;
  double rotation;  // the drawing's turn: minus the watermark angle
  double x;
  double y;
  const char* attribute;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, RotateThenTranslate) {
  CAffineMatrix placement;
  placement.Rotate(GetParam().rotation);
  placement.Translate(GetParam().x, GetParam().y);
  EXPECT_EQ(GetParam().attribute, Utf8(placement.FormatRenderTransform()));
}

const PlacementCase kPlacements[] = {
    {"Angle45", -45, 0, 0, "RenderTransform=\"0.707107,-0.707107,0.707107,0.707107,0.000000,0.000000\""},
    {"Angle30", -30, 0, 0, "RenderTransform=\"0.866025,-0.500000,0.500000,0.866025,0.000000,0.000000\""},
    {"Angle0AtOriginIsNoAttribute", 0, 0, 0, ""},
    {"Angle0Moved", 0, 10, 0, "RenderTransform=\"1.000000,0.000000,0.000000,1.000000,10.000000,0.000000\""},
    // sin(-pi) is a tiny negative number, which keeps its sign.
    {"Angle180", -180, 0, 0, "RenderTransform=\"-1.000000,-0.000000,0.000000,-1.000000,0.000000,0.000000\""},
    {"AngleMinus90Moved", 90, 215.847763, 431.695526,
     "RenderTransform=\"0.000000,1.000000,-1.000000,0.000000,215.847763,431.695526\""},
};
INSTANTIATE_TEST_SUITE_P(Rows, PlacementTest, ::testing::ValuesIn(kPlacements), CaseName());

// Where the matrix takes a point, in the row-vector convention of XPS.
void Map(const CAffineMatrix& m, double x, double y, double& outX, double& outY) {
  outX = x * m.m11 + y * m.m21 + m.offsetX;
  outY = x * m.m12 + y * m.m22 + m.offsetY;
}

TEST(AffineMatrixTest, AppendAppliesThisMatrixFirst) {
  // Turned a quarter towards y, then moved: (1, 0) goes to (0, 1), then to (10, 1).
  CAffineMatrix turnThenMove;
  turnThenMove.Rotate(90);
  turnThenMove.Translate(10, 0);
  double x = 0, y = 0;
  Map(turnThenMove, 1, 0, x, y);
  EXPECT_NEAR(10, x, 1e-12);
  EXPECT_NEAR(1, y, 1e-12);

  // Moved, then turned: (1, 0) goes to (11, 0), then to (0, 11).
  CAffineMatrix moveThenTurn;
  moveThenTurn.Translate(10, 0);
  moveThenTurn.Rotate(90);
  Map(moveThenTurn, 1, 0, x, y);
  EXPECT_NEAR(0, x, 1e-12);
  EXPECT_NEAR(11, y, 1e-12);
}

TEST(AffineMatrixTest, NegativeZerosCountAsTheIdentityAndAreNotWritten) {
  CAffineMatrix signedZeros;
  signedZeros.m12 = -0.0;
  signedZeros.m21 = -0.0;
  signedZeros.offsetX = -0.0;
  EXPECT_EQ("", Utf8(signedZeros.FormatRenderTransform()));

  // -0.0 + -0.0 would stay negative and be written "-0.000000".
  CAffineMatrix move;
  move.m12 = -0.0;
  move.offsetX = 10;
  signedZeros.Append(move);
  EXPECT_FALSE(std::signbit(signedZeros.m12));
  EXPECT_EQ("RenderTransform=\"1.000000,0.000000,0.000000,1.000000,10.000000,0.000000\"",
            Utf8(signedZeros.FormatRenderTransform()));
}

TEST(AffineMatrixTest, OverflowIsHeldAtTheLargestFiniteValueUpwardsOnly) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  CAffineMatrix large;
  large.m11 = 1e308;
  large.m22 = -1e308;
  large.offsetX = 1e308;
  CAffineMatrix grow;
  grow.m11 = 10;
  grow.m22 = 10;
  large.Append(grow);
  EXPECT_EQ(kLargest, large.m11);
  EXPECT_EQ(kLargest, large.offsetX);
  EXPECT_EQ(-std::numeric_limits<double>::infinity(), large.m22);
}

}  // namespace
