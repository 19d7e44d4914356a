#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QRgb>
#include <QSize>
#include <QWidget>

#include <vector>

class XCDrawnToolBar;

// One button of a drawn toolbar: it shows its image from the toolbar's bitmap.
class XCDrawnButton : public QAbstractButton
{
    Q_OBJECT

  public:
    XCDrawnButton(XCDrawnToolBar* bar, unsigned id, int image);

    unsigned Id() const { return m_id; }
    void SetId(unsigned id) { m_id = id; }
    int Image() const { return m_image; }
    // Checked as the command's state says; a click does not change it.
    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void PaintCell(QPainter& painter);
    void PaintPlain(QPainter& painter);

    XCDrawnToolBar* m_bar;
    unsigned m_id;
    int m_image;
    bool m_checked = false;
};

// A toolbar of buttons painted from one bitmap, laid out in rows that wrap after
// the buttons marked for it. Two kinds of bitmap:
// - cells (SetButtons): as many equally wide images across as there are buttons and
//   two rows, the upper row normal, the lower row pressed or checked; the button is
//   the cell;
// - plain (SetPlainButtons): one row of images of a given size, each centred on a
//   larger button with a raised frame under the pointer and a sunken one when
//   pressed or checked.
// A click on a button sends its command id; the pointer over one sends Hovered.
class XCDrawnToolBar : public QWidget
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
    // The same for a bitmap of one row of images `image` in size shown on buttons of
    // `button` size; false when the bitmap has fewer images than buttons.
    bool SetPlainButtons(const unsigned* ids, int count, QSize button, QSize image);
    // The bitmap's pixels per logical pixel (2 for a picture drawn for screens of
    // twice the density); set before the buttons.
    void SetBitmapScale(int scale) { m_scale = scale < 1 ? 1 : scale; }
    int BitmapScale() const { return m_scale; }

    QSize ButtonSize() const { return m_button; }
    QSize ImageSize() const { return m_image; }
    bool IsPlain() const { return m_plain; }
    const QImage& Bitmap() const { return m_bitmap; }
    // The button of a command id; null when there is none.
    XCDrawnButton* Button(unsigned id) const;
    void SetChecked(unsigned id, bool checked);
    void SetEnabled(unsigned id, bool enabled);
    // The button of command `from` sends `to` from now on, its style and image
    // kept; false when there is no such button.
    bool ChangeId(unsigned from, unsigned to);

    // The buttons and separators in order.
    int Count() const { return static_cast<int>(m_items.size()); }
    // The command of item i; 0 for a separator.
    unsigned ItemId(int i) const;
    bool IsSeparator(int i) const { return ItemId(i) == 0; }
    // Every separator's width (initially 6).
    void SetSeparatorWidth(int width);
    int SeparatorWidth() const { return m_separator; }
    // A wrap mark after item i starts a new row after it.
    void SetWrap(int i, bool wrap);
    bool IsWrap(int i) const;
    // Where item i lies, rows stacked from `top` down (SetTop).
    QRect ItemRect(int i) const;
    // The first row's distance from the top edge.
    void SetTop(int top);
    // Puts the buttons where the wrap marks and widths say.
    void Relayout();

    // The bitmap's pixels of colour face, highlight and shadow become the system's colours.
    static QImage MapColours(const QImage& bitmap, QRgb face, QRgb highlight, QRgb shadow);

  signals:
    void Command(unsigned id);
    // The pointer came onto a button (its id) or left it (0).
    void Hovered(unsigned id);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Item {
        unsigned id = 0;
        XCDrawnButton* button = nullptr; // null for a separator
        bool wrap = false;
    };

    void MakeItems(const unsigned* ids, int count);

    QImage m_bitmap;
    QSize m_button{1, 1};
    QSize m_image{1, 1};
    bool m_plain = false;
    int m_scale = 1;
    int m_separator = 6;
    int m_top = 0;
    std::vector<Item> m_items;
    std::vector<XCDrawnButton*> m_buttons;
};
