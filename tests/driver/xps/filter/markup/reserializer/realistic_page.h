#pragma once
// A fixed page as a document producer writes one: about 40 lines of text as
// Glyphs elements with UnicodeString and Indices carrying advances, a frame,
// a shaded box and an image painted by an ImageBrush; indented, about 10 KB.
// Made in code so that the benchmark and the tests that compare writers run
// over the same bytes.

#include <string>

std::string RealisticFixedPage();
