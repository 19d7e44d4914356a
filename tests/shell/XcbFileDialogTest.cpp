// Save As and Open through Qt's own file dialog in a real X server (CTest runs this
// under Xvfb on the xcb platform; elsewhere it is skipped): the dialog stands centred
// on the window and takes a name typed into it.
#include "GameRunSupport.h"
#include "QtTestMain.h"

#include "platform/Prompt.h"
#include "shell/PhaseDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// Save As under the name of a file of another battle kind that is there: the game
// refuses the name before Qt asks whether to replace that file, and the dialog
// stays for another name (here cancelled). The file is as it was.
TEST_F(XcbFileDialog, SaveAsRefusesAnotherKindBeforeAskingToReplaceIt)
{
    EXPECT_EQ(Run({}, [&](MainWindow& window) {
                  WidgetPrompts screen;
                  PromptService* tests = SetPromptService(&screen);
                  const std::string other = m_home.Path() + "/Saves/other.bte";
                  std::ofstream(other) << "another kind's file\n";
                  // The boxes over the dialog, in order; the dialog's name typed once,
                  // then the dialog cancelled.
                  std::vector<std::string> boxes;
                  int dialogs = 0;
                  auto* timer = new QTimer;
                  timer->setInterval(50);
                  QObject::connect(timer, &QTimer::timeout, [&] {
                      QWidget* modal = QApplication::activeModalWidget();
                      if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
                          boxes.push_back(box->text().toStdString());
                          if (QAbstractButton* no = box->button(QMessageBox::No))
                              no->click();
                          else
                              box->accept();
                          return;
                      }
                      auto* dialog = qobject_cast<QFileDialog*>(modal);
                      if (dialog == nullptr || !dialog->isVisible())
                          return;
                      if (dialogs++ > 0) {
                          dialog->reject();
                          return;
                      }
                      auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
                      ASSERT_NE(field, nullptr);
                      field->clear();
                      QTest::keyClicks(field, "other.bte");
                      // Pressed from a call of its own: a box it opens runs an event
                      // loop, and this timer does not fire again inside its own slot.
                      QTimer::singleShot(0, field, [field] { QTest::keyClick(field, Qt::Key_Return); });
                  });
                  timer->start();
                  window.OnCommand(ID_FILE_SAVE_AS);
                  timer->stop();
                  delete timer;
                  ASSERT_FALSE(boxes.empty());
                  EXPECT_NE(boxes[0].find("other.bte names a play-by-e-mail file"), std::string::npos)
                      << ::testing::PrintToString(boxes);
                  EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
                  EXPECT_EQ(dialogs, 2) << "the dialog stays for another name";
                  std::ifstream in(other);
                  std::string kept;
                  std::getline(in, kept);
                  EXPECT_EQ(kept, "another kind's file");
                  SetPromptService(tests);
              }),
              0);
}
} // namespace
