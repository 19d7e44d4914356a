#pragma once

#include <string>
#include <vector>

// Turns one Markdown manual into a PDF: the title, a contents list with page
// numbers, the text with its pictures, and a page number at the foot of each page.
namespace manuals
{

// One heading of a source, as written after its "#" marks.
struct Heading {
    int level = 0;
    std::string text;
};

// The manuals the game ships: the source's base name and the PDF's name.
struct ManualName {
    const char* source;
    const char* pdf;
};
const std::vector<ManualName>& Manuals();

// The headings of a Markdown text in order, outside fenced code; the first level-1
// heading is the title.
std::vector<Heading> Headings(const std::string& markdown);

// Writes the PDF. Pictures are named relative to `base_folder`. False, with the
// reason, when the source has no title, a picture cannot be read or the file
// cannot be written.
bool WriteManual(const std::string& markdown, const std::string& base_folder, const std::string& pdf_path,
                 std::string& error);

} // namespace manuals
