#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The key of a network save or a play-by-e-mail password: a label chosen by the
// kind (0 "Union encryption key:", 1 "Rebel encryption key:", any other
// "Encryption key:") and an edit of at most 29 characters that shows no text.
class KeyDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kEdit = 101;
    static constexpr int kLabel = 102;
    static constexpr int kMaxKey = 29;

    KeyDialog(int kind, QWidget* parent);
    QString Key() const;
    QLineEdit* Edit() const { return m_edit; }
    QString Label() const;

  private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
};

// "PBEM Termination Bid Dialog": the current victory level and the proposed one,
// "No Bid" or one of the five levels.
class BidDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kCurrent = 101;
    static constexpr int kProposed = 102;

    // `names` are the five level names; `bid` -1 (no bid) to 4.
    BidDialog(const QString& current, const QString names[5], int bid, QWidget* parent);
    // The chosen bid: -1 for "No Bid".
    int Bid() const;
    QComboBox* Proposed() const { return m_proposed; }

  private:
    QComboBox* m_proposed = nullptr;
};

// "Bid Response Dialog": Accept (OK) or Decline (Cancel) the opponent's bid.
class RespondDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kCurrent = 101;
    static constexpr int kProposed = 102;

    RespondDialog(const QString& current, const QString& proposed, QWidget* parent);
};

// "Player Dialog": the player's name (at most 79 characters, preset) and "Play same
// side as Host player", checked and disabled when the caller says so.
class PlayerDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kName = 101;
    static constexpr int kSameSide = 102;
    static constexpr int kMaxName = 79;

    PlayerDialog(const QString& name, bool same_side_fixed, QWidget* parent);
    QString Name() const;
    bool SameSide() const;
    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* SameSideBox() const { return m_same_side; }

  private:
    QLineEdit* m_name = nullptr;
    QCheckBox* m_same_side = nullptr;
};

// "IP Address Dialog": the host's name or address, optionally with ":port" (an
// IPv6 address in brackets), at most 255 characters.
class IPAddressDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int kAddress = 1001;
    static constexpr int kMaxAddress = 255;

    explicit IPAddressDialog(QWidget* parent);
    QString Address() const;
    QLineEdit* Edit() const { return m_edit; }

  private:
    QLineEdit* m_edit = nullptr;
};
