#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QToolBar>

#include <vector>

class XCDrawnToolBar;

// One button of a drawn toolbar: it shows its image from the toolbar's bitmap.
class XCDrawnButton : public QAbstractButton
{
    Q_OBJECT

  public:
    XCDrawnButton(XCDrawnToolBar* bar, unsigned id, int image);

    unsigned Id() const { return m_id; }
    int Image() const { return m_image; }
    // Checked as the command's state says; a click does not change it.
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    XCDrawnToolBar* m_bar;
    unsigned m_id;
    int m_image;
    bool m_checked = false;
};

// A toolbar whose buttons are painted from one bitmap of equally wide images in two
// rows: the upper row normal, the lower row pressed or checked. A click on a
// button sends its command id.
class XCDrawnToolBar : public QToolBar
{
    Q_OBJECT

  public:
    // The bitmap as it is, from a game file name ("Screens\\toolbar.bmp") or a picture.
    explicit XCDrawnToolBar(const char* bitmap_file, QWidget* parent = nullptr);
    explicit XCDrawnToolBar(const QImage& bitmap, QWidget* parent = nullptr);
    // The same with the face, highlight and shadow colours of the picture replaced by
    // the system's colours of button faces, highlights and shadows.
    XCDrawnToolBar(const char* bitmap_file, QRgb face, QRgb highlight, QRgb shadow,
                   QWidget* parent = nullptr);
    XCDrawnToolBar(const QImage& bitmap, QRgb face, QRgb highlight, QRgb shadow, QWidget* parent = nullptr);

    // Makes one button per command id, a separator for each 0. The bitmap is cut
    // into as many images across as there are buttons and into two rows. False,
    // with the buttons left as they were, when there is no button or the bitmap is
    // too small to give each a pixel across and each row a pixel down.
    bool SetButtons(const unsigned* ids, int count);

    QSize ButtonSize() const { return m_button; }
    const QImage& Bitmap() const { return m_bitmap; }
    // The button of a command id; null when there is none.
    XCDrawnButton* Button(unsigned id) const;
    void SetChecked(unsigned id, bool checked);
    void SetEnabled(unsigned id, bool enabled);

    // The bitmap's pixels of colour face, highlight and shadow become the system's colours.
    static QImage MapColours(const QImage& bitmap, QRgb face, QRgb highlight, QRgb shadow);

  signals:
    void Command(unsigned id);

  private:
    QImage m_bitmap;
    QSize m_button{1, 1};
    std::vector<XCDrawnButton*> m_buttons;
};
