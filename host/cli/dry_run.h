#pragma once
// The dry run's description of a job: what the filter drew on each page.
//
// It is read from the package the job actually wrote, not worked out again
// beside the filter, so it cannot disagree with a real run: the watermark
// canvas the filter appends to a page and the resource dictionary it points
// at give the text, the colour, the opacity, the angle and where the brush
// lands on the page; the embedded font part gives the face that was chosen
// (after any fallback), read from its name table, and whether it was cut
// down to the glyphs drawn.

#include <nlohmann/json.hpp>

#include <string>

// The pages of the package at outputPath (written by the job that read the
// package at inputPath; both named as messages name them) and the mark
// each one carries. Throws CHostError (invalid input) when a part cannot be
// read.
nlohmann::json DescribeMarks(const std::string& outputPath, const std::string& inputPath,
                             const std::string& inputName);

// The description as lines for a person to read.
std::string MarksAsText(const nlohmann::json& description);
