#pragma once

#include "platform/Xc.h"

#include <QImage>
#include <QRgb>

class Dib;
class QPainter;

// A picture prepared for transparent drawing. Every pixel of the transparent (key)
// colour gets alpha 0 and every other pixel is opaque, once when it is made, so that
// drawing leaves the target untouched under key pixels and copies the rest exactly.
class XCBitmap
{
  public:
    XCBitmap() = default;
    // The key colour is the colour of pixel (0, 0).
    explicit XCBitmap(const Dib& dib);
    explicit XCBitmap(const QImage& image);
    XCBitmap(const Dib& dib, QRgb key);
    XCBitmap(const QImage& image, QRgb key);
    // The mask from a second picture of the same size: its white pixels are
    // transparent, all others opaque.
    XCBitmap(const Dib& image, const Dib& mask);
    // A copy scaled by numerator / denominator (sizes truncated), pixel for pixel.
    XCBitmap(const XCBitmap& other, int numerator, int denominator);

    virtual ~XCBitmap() = default;
    XCBitmap(const XCBitmap&) = default;
    XCBitmap& operator=(const XCBitmap&) = default;

    // Draws the part of the picture at `from` into the destination rectangle; only
    // the overlap with the picture is drawn.
    void DrawTransparent(QPainter* target, const XCRect& destination, QPoint from) const;
    // The same, stretched from the source rectangle.
    void StretchTransparent(QPainter* target, const XCRect& destination, const XCRect& from) const;

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool IsEmpty() const { return m_image.isNull(); }
    QRgb TransparentColor() const { return m_key; }
    // The prepared picture: premultiplied, key pixels fully transparent (and black).
    const QImage& Image() const { return m_image; }

  private:
    void Prepare(const QImage& image, QRgb key);
    void PrepareWithMask(const QImage& image, const QImage& mask);

    QImage m_image;
    QRgb m_key = qRgb(0, 0, 0);
};

// Keeps a copy of the pixels under an animation so that they can be put back.
class XCBackingDC
{
  public:
    XCBackingDC(int width, int height);

    // Copies that rectangle of the painter's image to this store. The painter must
    // paint on a QImage (a back buffer); otherwise nothing is saved.
    void Save(QPainter* source, const XCRect& rectangle);
    // Copies the saved pixels back to the remembered rectangle.
    void Restore(QPainter* target) const;
    bool IsSaved() const { return m_saved; }
    const XCRect& SavedRectangle() const { return m_rectangle; }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }

  private:
    QImage m_image;
    XCRect m_rectangle;
    bool m_saved = false;
};

// An animation whose frames lie side by side in one transparent sheet. A strip of n
// frames draws them in n steps and clears itself on step n + 1; with a restart
// frame it goes on from that frame instead and never ends by itself.
class SpriteStrip
{
  public:
    SpriteStrip(int frame_width, int frame_height);

    // Starts the animation at the destination (the painter must paint on a QImage)
    // and saves the background under it.
    void Begin(QPainter* target, const XCRect& destination, const XCBitmap* sheet, QPoint first, int frames,
               int restart = -1);
    // Puts back the background of the last frame and draws the next; false once the
    // animation has ended.
    bool Step(QPainter* target);
    // Draws the current frame again without advancing.
    void Redraw(QPainter* target) const;
    void SaveBackground(QPainter* target) { m_backing.Save(target, m_destination); }
    void RestoreBackground(QPainter* target) const { m_backing.Restore(target); }

    int Frame() const { return m_frame; }
    int FrameCount() const { return m_count; }

  private:
    void DrawFrame(QPainter* target) const;

    const XCBitmap* m_sheet = nullptr;
    int m_frame = 0;
    int m_count = 0;
    QPoint m_source;
    int m_restart = -1;
    int m_first_x = 0;
    XCRect m_destination;
    XCBackingDC m_backing;
};
