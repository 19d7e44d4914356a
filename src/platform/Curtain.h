#pragma once

#include <QDialog>

// A frameless dialog on black: the base of the curtain, the splash screen and the
// video. It is initialised when first shown; a close asked for while it is being
// initialised waits until the dialog's own event loop runs, so that a modal run
// started with exec() still ends.
class XCBlackDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit XCBlackDialog(QWidget* parent = nullptr);

    // Called once, when the dialog is first shown.
    virtual void OnInitDialog() {}
    // Ends the dialog with that result (QDialog::Accepted or Rejected).
    void Close(int result);
    // Covers the whole screen that the parent (or, without one, the dialog) is on.
    void CoverScreen();
    bool IsInitialised() const { return m_initialised; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_initialised = false;
    bool m_in_init = false;
};

// A blank black backdrop over the whole screen, shown behind the introduction video.
class XCCurtain : public XCBlackDialog
{
    Q_OBJECT

  public:
    explicit XCCurtain(QWidget* parent = nullptr) : XCBlackDialog(parent) {}

    void OnInitDialog() override { CoverScreen(); }
};
