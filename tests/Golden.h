#pragma once

// Golden files: output a test compares with a file kept under tests/data. Setting
// KDX_UPDATE_GOLDENS (to anything) makes every such test rewrite its golden file
// with what it made instead of comparing, so that an intended change is taken by
// one run and then reviewed as a change of the files. A text that differs is
// written to the test's working folder (the build folder), and the failure names
// both files and shows the first lines that differ.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace golden
{

// True when this run rewrites the golden files instead of comparing with them.
inline bool Updating()
{
    return std::getenv("KDX_UPDATE_GOLDENS") != nullptr;
}

// Writes a golden file byte for byte; false when it could not be written.
inline bool Rewrite(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    std::printf("[  GOLDEN  ] rewrote %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A line as it is shown in a message: bytes outside printable ASCII as \xNN.
inline std::string Shown(const std::string& line)
{
    std::string shown;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        shown += escaped;
    }
    return shown;
}

// The first line that differs, under the last unindented line before it (the
// heading of its part, if the text has them), and up to `count` lines from there:
// both texts' line where they differ, one line where they agree.
inline std::string FirstDifferences(const std::string& expected, const std::string& actual, size_t count = 6)
{
    const std::vector<std::string> a = Lines(expected), b = Lines(actual);
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first])
        ++first;
    std::ostringstream text;
    text << "first difference at line " << first + 1 << ":";
    for (size_t i = first; i-- > 0;)
        if (!a[i].empty() && a[i][0] != ' ' && a[i][0] != '\t') {
            text << "\n  under  " << i + 1 << ": " << Shown(a[i]);
            break;
        }
    for (size_t i = first; i < first + count && (i < a.size() || i < b.size()); ++i) {
        if (i < a.size() && i < b.size() && a[i] == b[i]) {
            text << "\n  both   " << i + 1 << ": " << Shown(a[i]);
            continue;
        }
        text << "\n  golden " << i + 1 << ": " << (i < a.size() ? Shown(a[i]) : "(the end)");
        text << "\n  actual " << i + 1 << ": " << (i < b.size() ? Shown(b[i]) : "(the end)");
    }
    if (a.size() == b.size() && first == a.size())
        text << " the texts differ only in their line ends";
    return text.str();
}

// Where the actual text of a golden file goes when they differ: the working folder,
// named after the golden's folder and name ("actual-rules-headless_demo.txt").
inline std::filesystem::path ActualPath(const std::filesystem::path& golden)
{
    return std::filesystem::absolute("actual-" + golden.parent_path().filename().string() + "-" +
                                     golden.filename().string());
}

// The text equals the golden file's bytes; with KDX_UPDATE_GOLDENS the file is
// rewritten instead. A mismatch leaves the actual text beside the build's files.
inline testing::AssertionResult MatchesFile(const std::string& actual, const std::filesystem::path& path)
{
    if (Updating()) {
        if (Rewrite(path, actual))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "could not rewrite " << path.string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return testing::AssertionFailure()
               << "no golden file " << path.string() << "; KDX_UPDATE_GOLDENS=1 writes it";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (actual == expected)
        return testing::AssertionSuccess();
    const std::filesystem::path written = ActualPath(path);
    std::ofstream(written, std::ios::binary) << actual;
    return testing::AssertionFailure() << "the text differs from the golden file\n  golden: " << path.string()
                                       << "\n  actual: " << written.string() << "\n"
                                       << FirstDifferences(expected, actual)
                                       << "\n(KDX_UPDATE_GOLDENS=1 rewrites the golden files on purpose)";
}

} // namespace golden

// Compares a text with a golden file (see golden::MatchesFile).
#define EXPECT_MATCHES_GOLDEN(text, path) EXPECT_TRUE(golden::MatchesFile((text), (path)))
