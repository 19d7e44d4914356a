#pragma once

// What a reader finds in a PDF, through pdftotext, for the manuals' tests.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace manuals
{

// Every run of blanks and line breaks becomes one blank.
inline std::string Squeeze(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (blank) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

inline bool HavePdfToText()
{
    return std::system("pdftotext -v >/dev/null 2>&1") == 0;
}

// The text of the PDF squeezed; empty when pdftotext cannot read it.
inline std::string PdfText(const std::string& pdf)
{
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return Squeeze(text);
}

} // namespace manuals
