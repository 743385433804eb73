/*
 * Checks ReadResolution and ReadOrientation against one table of cases. Each case builds a ticket
 * that holds the feature with the given option, or no feature when the option is null, seeds the
 * out value with start, and compares the returned HRESULT and the value left behind. Known options
 * map to 0 or 1, unknown ones keep a valid seed or give E_FAIL, and a missing feature gives
 * kNotFound.
 */
#include "driver/xps/filter/printticket/orientation_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/xps/filter/printticket/ticket_fixtures.h"

namespace {

constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

enum class Reader { Resolution, Orientation };

struct Case {
  const char* name;
  Reader reader;
  const char16_t* option;  // null: the feature is missing
  // What the out parameter holds on entry, so the cases can tell a kept value from a written one.
  LONG start;
  HRESULT expected;
  LONG value;
};

// For example, 1200dpi with start -1 returns S_OK and writes 1, while 300dpi with start 2 returns
// E_FAIL and leaves 2; lower-case landscape keeps the seeded 1.
const Case kCases[] = {
    {"600dpi", Reader::Resolution, u"600dpi", 1, S_OK, 0},
    {"1200dpi", Reader::Resolution, u"1200dpi", 0, S_OK, 1},
    {"unknown resolution keeps the index", Reader::Resolution, u"600DPI", 1, S_OK, 1},
    {"resolution missing", Reader::Resolution, nullptr, 1, kNotFound, 1},
    {"unknown resolution with an index out of range", Reader::Resolution, u"300dpi", 2, E_FAIL, 2},
    {"known resolution mends an index out of range", Reader::Resolution, u"1200dpi", -1, S_OK, 1},
    {"landscape", Reader::Orientation, u"Landscape", 1, S_OK, 0},
    {"portrait", Reader::Orientation, u"Portrait", 0, S_OK, 1},
    {"unknown orientation stays portrait", Reader::Orientation, u"ReverseLandscape", 1, S_OK, 1},
    {"orientation compares case-sensitively", Reader::Orientation, u"landscape", 1, S_OK, 1},
    {"orientation missing", Reader::Orientation, nullptr, 1, kNotFound, 1},
    {"unknown orientation with a value out of range", Reader::Orientation, u"Upright", 5, E_FAIL, 5},
};

class OrientationResolutionTest : public TicketTest {};

TEST_F(OrientationResolutionTest, LooksTheOptionUpInItsList) {
  for (const Case& c : kCases) {
    // Labels any failure from this pass of the loop with the case's name.
    SCOPED_TRACE(c.name);
    const char16_t* feature =
        c.reader == Reader::Resolution ? u"JobQXdmPrintQualityResolutionForFilter" : u"PageQXdmPaperOrientation";
    std::u16string body;
    if (c.option) {
      body = u"<psf:Feature name=\"qxdm:" + std::u16string(feature) + u"\"><psf:Option name=\"qxdm:" +
             std::u16string(c.option) + u"\"/></psf:Feature>";
    }
    CComPtr<IXMLDOMDocument2> dom = Parse(WithNumberedPrefixes(TicketText(body)));
    ASSERT_TRUE(dom);
    CPrintTicketDocument ticket(dom);
    LONG value = c.start;
    const HRESULT hr =
        c.reader == Reader::Resolution ? ReadResolution(ticket, &value) : ReadOrientation(ticket, &value);
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(OrientationResolutionTest, NullOutValuesAreRefused) {
  CComPtr<IXMLDOMDocument2> dom = Parse(TicketText(u""));
  ASSERT_TRUE(dom);
  CPrintTicketDocument ticket(dom);
  // Both readers refuse a null out pointer with E_POINTER, here on a ticket with no features.
  EXPECT_EQ(ReadResolution(ticket, nullptr), E_POINTER);
  EXPECT_EQ(ReadOrientation(ticket, nullptr), E_POINTER);
}

}  // namespace
