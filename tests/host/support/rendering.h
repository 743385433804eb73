#pragma once
// What a real XPS consumer makes of a package: MuPDF's mutool draws it.

#include <string>
#include <vector>

// The pages of an XPS package as mutool draws them, one PAM image each, at
// dpi dots per inch. Fails the test when mutool reports a problem.
std::vector<std::string> RenderPages(const std::string& package, int dpi = 24);
