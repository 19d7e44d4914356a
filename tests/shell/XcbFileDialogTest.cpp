// Save As and Open through Qt's own file dialog in a real X server (CTest runs this
// under Xvfb on the xcb platform; elsewhere it is skipped): the dialog stands centred
// on the window and takes a name typed into it.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "platform/Prompt.h"
#include "shell/PhaseDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class XcbFileDialog : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (the xcb platform)";
        GameRunFixture::SetUp();
    }
};

// Once the next file dialog is up: checks that it is centred on `owner`, types
// `name` into its name field and presses Return.
void TypeIntoNextFileDialog(QWidget& owner, const QString& name, bool& typed)
{
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, &owner, name, &typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const QPoint offset = dialog->frameGeometry().center() - owner.window()->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 4) << "the dialog stands off centre by " << offset.x() << ","
                                               << offset.y();
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        field->clear();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        typed = true;
    });
    timer->start();
}

TEST_F(XcbFileDialog, SaveAsAndOpenTakeATypedName)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  WidgetPrompts screen;
                  PromptService* tests = SetPromptService(&screen);
                  // The battle read back shows its phase box on the screen: it closes itself.
                  window.PhaseBox().SetAutoClose(true);
                  bool typed = false;
                  TypeIntoNextFileDialog(window, "typed", typed);
                  window.OnCommand(ID_FILE_SAVE_AS);
                  EXPECT_TRUE(typed);
                  const std::string saved = m_home.Path() + "/Saves/typed.btl";
                  EXPECT_TRUE(std::filesystem::exists(saved)) << "the default extension is added";
                  EXPECT_FALSE(window.IsChanged());

                  typed = false;
                  TypeIntoNextFileDialog(window, "typed.btl", typed);
                  window.OnCommand(ID_FILE_OPEN);
                  EXPECT_TRUE(typed);
                  EXPECT_EQ(std::filesystem::path(window.FileName()).filename(), "typed.btl");
                  EXPECT_FALSE(window.IsChanged());
                  SetPromptService(tests);
              }),
              0);
}
} // namespace
