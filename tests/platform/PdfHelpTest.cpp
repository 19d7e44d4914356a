#include <gtest/gtest.h>

#include "QtTestMain.h"
#include "foundation/Logging.h"
#include "foundation/Startup.h"
#include "platform/PdfHelp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    const std::string absolute = m_home.filePath("Other/notes.pdf").toStdString();
    m_opened.clear();
    PdfHelp(absolute.c_str());
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], File("Other/notes.pdf"));
}

TEST_F(PdfHelpTest, AMissingManualIsOnlyLogged)
{
    for (const char* name : {"kdx.pdf", "notes.pdf", "Other\\user.pdf", ""}) {
        SCOPED_TRACE(name);
        PdfHelp(name);
    }
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(TestPrompts().Unexpected().empty());
    const std::string log = ReadAll(_engine_log_path);
    EXPECT_NE(log.find("Manuals\\kdx.pdf not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Other\\user.pdf not found"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING"), std::string::npos) << log;
}

// With no program that shows PDF files the player is told in a box which manual
// could not be opened and why; nothing is opened.
TEST_F(PdfHelpTest, NoViewerIsToldInABoxNamingTheFile)
{
    SetDocumentOpener([](const QUrl&) { return false; });
    TestPrompts().ExpectBox(1);
    PdfHelp("user.pdf");
    ASSERT_EQ(TestPrompts().Boxes().size(), 1u);
    const std::string text = TestPrompts().Boxes()[0].text;
    EXPECT_NE(text.find("user.pdf could not be opened"), std::string::npos) << text;
    EXPECT_NE(text.find("no program that shows PDF files"), std::string::npos) << text;
    EXPECT_TRUE(TestPrompts().Unexpected().empty());
}

} // namespace
