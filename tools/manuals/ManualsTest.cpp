// The manuals: the heading reader, the generator's refusals, and the built PDFs read
// back through pdftotext (skipped where it is not installed).
#include "ManualWriter.h"
#include "PdfText.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
using manuals::HavePdfToText;
using manuals::PdfText;
using manuals::Squeeze;

// Binary mode keeps the source's bytes as they are; Headings drops carriage returns itself.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// QTextDocument, fonts and QPdfWriter need a QGuiApplication; the static one is made once for
// every test, and argc and argv are static because the application keeps referring to them.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "manuals_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

TEST(ManualsTest, HeadingsOutsideCodeInOrder)
{
    // The source covers a closing-mark title, a "#" inside a line, a missing space, a heading
    // inside a fence, a CRLF line, closing marks and seven marks; just four headings survive.
    const std::string text = "# Title #\n\nSome text # not a heading\n##Not either\n```\n# in code\n```\n"
                             "## First\r\n### Deeper ###\n####### seven marks\n## Second\n";
    const std::vector<manuals::Heading> headings = manuals::Headings(text);
    ASSERT_EQ(headings.size(), 4u);
    const std::pair<int, const char*> expected[] = {{1, "Title"}, {2, "First"}, {3, "Deeper"}, {2, "Second"}};
    for (size_t i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(headings[i].level, expected[i].first);
        EXPECT_EQ(headings[i].text, expected[i].second);
    }
}

TEST(ManualsTest, RefusesAManualWithoutTitleOrWithAMissingPicture)
{
    App();
    // A folder named after the process id keeps parallel runs of the test apart.
    const fs::path folder = fs::temp_directory_path() / ("manuals-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"Text without a title.\n## Part\n", "does not begin with a title"},
        {"## Part first\n# Title\n", "does not begin with a title"},
        {"# Title\n\n![a picture](nowhere.png)\n", "cannot read the picture"},
    };
    // The second case has a title, but its first heading is level 2, so it is refused all the
    // same.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(manuals::WriteManual(c.text, folder.string(), (folder / "out.pdf").string(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // The output's folders do not exist and WriteManual makes none, so opening the PDF fails with
    // "cannot write".
    EXPECT_FALSE(manuals::WriteManual("# Title\n", folder.string(), (folder / "no" / "such" / "out.pdf").string(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    fs::remove_all(folder);
}

// Each built manual holds its title, a contents list and every heading of its
// source in order, on more than the first page.
TEST(ManualsTest, EachManualHasItsTitleAndEveryHeadingInOrder)
{
    if (!HavePdfToText())
        GTEST_SKIP() << "pdftotext is not installed";
    for (const manuals::ManualName& manual : manuals::Manuals()) {
        const fs::path pdf = fs::path(KDX_GAME_COPY) / "Manuals" / manual.pdf;
        ASSERT_TRUE(fs::exists(pdf)) << pdf;
        const std::string text = PdfText(pdf.string());
        const std::vector<manuals::Heading> headings =
            manuals::Headings(ReadFile(fs::path(KDX_MANUAL_SOURCES) / (std::string(manual.source) + ".md")));
        ASSERT_GT(headings.size(), 2u) << manual.source;
        // pdftotext breaks lines freely, so both sides are compared squeezed; the title must open
        // the text.
        EXPECT_EQ(text.find(Squeeze(headings[0].text)), 0u) << manual.pdf << " begins with its title";
        size_t contents = text.find("Contents");
        ASSERT_NE(contents, std::string::npos) << manual.pdf;
        // The contents list ends with the last heading; the body then holds every
        // heading again, in order.
        size_t at = text.find(Squeeze(headings.back().text), contents);
        ASSERT_NE(at, std::string::npos);
        at += headings.back().text.size();
        for (size_t i = 1; i < headings.size(); ++i) {
            const manuals::Heading& heading = headings[i];
            const size_t found = text.find(Squeeze(heading.text), at);
            ASSERT_NE(found, std::string::npos) << manual.pdf << ": " << heading.text << " missing or out of order";
            // Starting the next search just past this match makes every heading appear after the
            // one before it, in source order.
            at = found + 1;
        }
        // The footer of the first page proves the page numbers were drawn.
        EXPECT_NE(text.find("Page 1 of "), std::string::npos) << manual.pdf << " has page numbers";
    }
}
} // namespace
