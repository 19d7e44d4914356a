#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QAbstractButton;
class QCheckBox;
class QFontMetrics;

// The optional rules of a battle, one check box per rule bit. Locked (from the
// Settings menu) it only shows them: a click, Space or Default on a locked dialog
// gives a refusal box and changes nothing. Default (also Escape and the close box)
// puts the boxes to the default rules; only OK closes the dialog, and then the
// rules word is formed: the forced bits, and the bit of every checked box.
class RuleDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kOk = 1;
    static constexpr int kDefault = 2;
    static constexpr int kHelp = 9;
    static constexpr int kFirstBox = 101;
    static constexpr int kBits = 28;
    static constexpr int kTipWidth = 400;
    static constexpr int kTipDuration = 32767;

    RuleDialog(const char* template_name, QWidget* parent, unsigned rules, bool locked);

    // The input; after OK, the result.
    unsigned Rules() const { return m_rules; }
    bool Locked() const { return m_locked; }
    // The box of a bit; null for the forced bits, which have none.
    QCheckBox* Box(int bit) const;
    QAbstractButton* Button(int id) const;

    // OK: forms the result and closes.
    void accept() override;
    // Escape and the close box act as Default.
    void reject() override;
    void OnDefault();
    void OnHelp();

    // The explanation of a rule (string 1701 + bit); empty for a bit without one.
    static QString RuleText(int string_id);
    // The label of a bit's box; null for the forced bits.
    static const char* BoxLabel(int bit);
    // A text broken into lines no wider than `width` in `metrics`; carriage return
    // and line feed pairs become line feeds.
    static QString WrapTipText(const QString& text, const QFontMetrics& metrics, int width);

  private:
    void OnClicked();
    void Refuse();

    unsigned m_rules;
    bool m_locked;
    std::array<QCheckBox*, kBits> m_boxes{};
    QAbstractButton* m_ok = nullptr;
    QAbstractButton* m_default = nullptr;
    QAbstractButton* m_help = nullptr;
};
