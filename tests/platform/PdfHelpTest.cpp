/*
 * Tests PdfHelp, which looks up a manual by name under the game's home folder and hands the file
 * to the installed document opener. The fixture builds a temporary home with empty PDF files,
 * points _GameHomeDirectory and the log paths at it and installs an opener that records URLs and
 * reports success. TearDown puts back the earlier opener and home. The cases cover found files
 * opened as local URLs, missing files that are only logged, and openers that fail, which must
 * bring a box.
 */
#include <gtest/gtest.h>

#include "../EventPoll.h"
#include "QtTestMain.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/PdfHelp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PdfHelpTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        QDir(m_home.path()).mkpath("Manuals");
        QDir(m_home.path()).mkpath("Other");
        QDir(m_home.path()).mkpath("Logs");
        for (const char* name : {"Manuals/user.pdf", "Manuals/Started.PDF", "Other/notes.pdf"})
            QFile(m_home.filePath(name)).open(QIODevice::WriteOnly);
        m_saved_home = _GameHomeDirectory;
        _GameHomeDirectory = m_home.path().toLocal8Bit().constData();
        // The opener reports success, so no failure path runs unless a test installs another
        // opener.
        m_old = SetDocumentOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetDocumentOpener(std::move(m_old));
        _GameHomeDirectory = m_saved_home;
    }

    QUrl File(const char* relative) const { return QUrl::fromLocalFile(m_home.filePath(relative)); }

    QTemporaryDir m_home;
    // m_home is declared first, so its path exists when the log paths are built from it.
    ScopedLogPaths m_logs{m_home.path().toStdString()};
    TextString m_saved_home;
    DocumentOpener m_old;
    std::vector<QUrl> m_opened;
};

TEST_F(PdfHelpTest, AManualIsHandedToTheViewerAsALocalFile)
{
    struct Case {
        const char* name;
        const char* opened;
    };
    // A bare name is looked up in Manuals. Letter case is ignored when matching, and a folder part
    // may use either slash.
    const Case cases[] = {
        {"user.pdf", "Manuals/user.pdf"},
        {"started.pdf", "Manuals/Started.PDF"},  // another letter case
        {"Other\\notes.pdf", "Other/notes.pdf"}, // a folder part is taken as it stands
        {"Other/NOTES.pdf", "Other/notes.pdf"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_opened.clear();
        PdfHelp(test.name);
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0], File(test.opened));
        EXPECT_TRUE(m_opened[0].isLocalFile());
    }
    // An absolute path is opened as it stands.
    const std::string absolute = m_home.filePath("Other/notes.pdf").toStdString();
    m_opened.clear();
    PdfHelp(absolute.c_str());
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], File("Other/notes.pdf"));
}

TEST_F(PdfHelpTest, AMissingManualIsOnlyLogged)
{
    // kdx.pdf does not exist, and bare notes.pdf is not in Manuals. user.pdf is not in Other, and
    // the empty name matches nothing. None of these may open a file or bring a box.
    for (const char* name : {"kdx.pdf", "notes.pdf", "Other\\user.pdf", ""}) {
        SCOPED_TRACE(name);
        PdfHelp(name);
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(TestPrompts().Unexpected().empty());
    const std::string log = ReadAll(_engine_log_path);
    // The log writes the name with backslashes and with Manuals put in front of a bare name.
    EXPECT_NE(log.find("Manuals\\kdx.pdf not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Other\\user.pdf not found"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING"), std::string::npos) << log;
}

// With no program that shows PDF files the player is told in a box titled with the
// manual's title which manual was not shown, where its file is (as this system
// writes paths) and why; the log keeps its line with the name as the game writes
// it. Nothing is opened. The opener refuses the file, or the desktop's opener
// (xdg-open) runs and fails as it does where no program shows PDF files.
TEST_F(PdfHelpTest, NoViewerIsToldInABoxNamingTheManualItsFileAndWhy)
{
    struct Case {
        const char* name;
        const char* title;
        const char* named;
        const char* file;
        const char* logged;
    };
    // The two known manuals get a quoted title. Any other file is named by its bare file name
    // without quotes. logged is the name as asked, so started.pdf appears in lower case even
    // though the file on disk is Started.PDF.
    const Case cases[] = {
        {"user.pdf", "User Manual", "The manual \"User Manual\"", "Manuals/user.pdf", "Manuals\\user.pdf"},
        {"started.pdf", "Getting Started", "The manual \"Getting Started\"", "Manuals/Started.PDF",
         "Manuals\\started.pdf"},
        {"Other\\extra.pdf", "extra.pdf", "The manual extra.pdf", "Other/extra.pdf", "Other\\extra.pdf"},
    };
    // The file exists, so the failure can only come from the opener.
    QFile(m_home.filePath("Other/extra.pdf")).open(QIODevice::WriteOnly);
    const char* no_viewer = "this computer has no program that shows PDF files";
    auto check = [&](const Case& test) {
        ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
        const auto& box = TestPrompts().Boxes()[0];
        EXPECT_EQ(box.caption, test.title);
        const std::string text = box.text;
        // An rfind at position 0 tests for a prefix.
        EXPECT_EQ(text.rfind(std::string(test.named) + " could not be shown: " + no_viewer + ".", 0), 0u)
            << text;
        EXPECT_NE(text.find(m_home.filePath(test.file).toStdString()), std::string::npos) << text;
        // The box shows the path with this system's separators, so no backslash may appear.
        EXPECT_EQ(text.find('\\'), std::string::npos) << text;
        EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        const std::string log = ReadAll(_engine_log_path);
        EXPECT_NE(log.find(std::string(test.logged) + " could not be opened: " + no_viewer + "\n"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(TestPrompts().Unexpected().empty());
    };
    SetDocumentOpener([](const QUrl&) { return false; });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestPrompts().Clear();
        TestPrompts().ExpectBox(1);
        // Removing the log makes sure the line found was written by this call.
        std::remove(_engine_log_path.c_str());
        PdfHelp(test.name);
        check(test);
    }

    // The desktop's opener, one that fails for want of a viewer.
    QTemporaryDir bin;
    // The script exits with status 3, a failure, without showing anything.
    const QString opener = bin.filePath("xdg-open");
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 3\n");
    }
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved_path = qgetenv("PATH");
    // Putting the folder first on PATH makes this script the xdg-open that is found.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + saved_path);
    // An empty opener makes PdfHelp fall back to the desktop's opener.
    SetDocumentOpener({});
    TestPrompts().Clear();
    TestPrompts().ExpectBox(1);
    std::remove(_engine_log_path.c_str());
    PdfHelp("user.pdf");
    // The box comes only after the process has ended, so events are pumped until it shows.
    EXPECT_TRUE(PumpEventsUntil([] { return !TestPrompts().Boxes().empty(); }));
    // PATH is put back before the checks run.
    qputenv("PATH", saved_path);
    check(cases[0]);
}

} // namespace
