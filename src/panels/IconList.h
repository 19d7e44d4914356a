#pragma once

#include "model/Direction.h"
#include "view/BattleEngine.h"

#include <QFont>
#include <QListWidget>

class Canvas;
class Counter;
class XCBitmap;

// The counter list of the dialogs: each row shows its counter's 2D unit symbol, a
// mark for a disrupted unit and the row's text, greyed where the subclass says so.
// The dialogs derive their lists from it and say, through GetCounter and IsGreyed,
// which counter a row shows; the rows' texts are ordinary items the dialog adds.
class IconList : public QListWidget
{
    Q_OBJECT

  public:
    // Rows are this high, in logical pixels, so that a whole symbol cell shows.
    static constexpr int kRowHeight = 32;

    // `symbols` is the process-wide 50 % symbol sheet; rows are drawn without
    // symbols while it is null.
    explicit IconList(const XCBitmap* symbols, QWidget* parent = nullptr);
    ~IconList() override;

    // The counter a row shows; none by default (the row is then blank).
    virtual const Counter* GetCounter(int row) const;
    // Whether a row's text is drawn in the grey colour; never by default.
    virtual bool IsGreyed(int row) const;

    // Draws one row into its rectangle; the list's delegate calls it for every row
    // painted. A row of -1 (an empty list taking the focus) draws nothing.
    void DrawRow(Canvas& dc, int row, QRect r, bool selected, bool focus) const;

    const QFont& RowFont() const { return m_font; }

  private:
    QFont m_font;
    const XCBitmap* m_symbols;
};

// The counters of one hex, for the unit selection dialog: row 0 is the top of the
// stack. The owner sets the hex and adds one row per counter, in the same order.
class UnitList : public IconList
{
    Q_OBJECT

  public:
    UnitList(const BattleEngine& engine, const XCBitmap* symbols, QWidget* parent = nullptr);

    void SetHex(HexCoor hex) { m_hex = hex; }
    HexCoor Hex() const { return m_hex; }
    // The counter at 1-based position row + 1 of the hex's list; none past the end.
    const Counter* GetCounter(int row) const override;

  private:
    const BattleEngine& m_engine;
    HexCoor m_hex{-1, -1};
};
