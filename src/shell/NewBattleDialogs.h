#pragma once

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QLayout;
class QRadioButton;
class QSlider;

// The questions asked before a new scenario is read: who plays each side, fog of
// war, the advantage and the optional rules. None of them has Cancel: the answer
// is taken from the controls however the dialog closes (OK, Escape, the close box),
// and before that it holds what the untouched controls say.

// Shared by the three: the "Rules..." and "Help" buttons and the answer taken on closing.
class NewBattleDialog : public QDialog
{
    Q_OBJECT

  public:
    int Rules() const { return m_rules; }
    QAbstractButton* Button(int id) const;
    void done(int result) override;
    // Shows the optional rules (changeable); OK there replaces this dialog's rules.
    void OnRules();
    void OnHelp();

  protected:
    NewBattleDialog(const char* template_name, const char* title, QWidget* parent, int rules_id);
    // Reads the answer from the controls.
    virtual void Collect() = 0;
    // Lays the dialog out: `body` above the row of OK, Rules and Help.
    void Finish(QLayout* body);
    // A horizontal slider for the advantage: 0 (Union end) to 200, a tick every 10,
    // at 100, with its five labels; the slider goes to `slider`.
    static QWidget* AdvantageSlider(int id, QSlider*& slider, QWidget* parent);

    int m_rules;

  private:
    int m_rules_id;
    QAbstractButton* m_ok = nullptr;
    QAbstractButton* m_rules_button = nullptr;
    QAbstractButton* m_help = nullptr;
};

// Normal play: the control of each side and the advantage.
class ChooseDialog : public NewBattleDialog
{
    Q_OBJECT

  public:
    static constexpr int kRules = 112;
    static constexpr int kSlider = 111;
    // The first button of each side's group: Manual, Commander Control, Automatic,
    // Automatic with FOW follow.
    static constexpr int kUnionManual = 102;
    static constexpr int kRebelManual = 107;

    ChooseDialog(const char* template_name, QWidget* parent);

    // 0 Manual, 1 Commander Control, 2 Automatic (with or without fog of war).
    int AIMode(int side) const { return m_ai_mode[side]; }
    bool IsAI(int side) const { return m_ai_mode[side] != 0; }
    bool FOW(int side) const { return m_fow[side]; }
    int Advantage() const { return m_advantage; }
    QRadioButton* Choice(int id) const;
    QSlider* Slider() const { return m_slider; }

  protected:
    void Collect() override;

  private:
    QRadioButton* m_choices[2][4] = {};
    QSlider* m_slider = nullptr;
    int m_ai_mode[2] = {0, 0};
    bool m_fow[2] = {false, false};
    int m_advantage = 0;
};

// A campaign battle: the control of the player's own side only.
class CampaignDialog : public NewBattleDialog
{
    Q_OBJECT

  public:
    static constexpr int kRules = 105;
    static constexpr int kManual = 102;

    CampaignDialog(const char* template_name, QWidget* parent);

    int AIMode() const { return m_ai_mode; }
    QRadioButton* Choice(int id) const;

  protected:
    void Collect() override;

  private:
    QRadioButton* m_choices[3] = {};
    int m_ai_mode = 0;
};

// A new scenario in network or e-mail play: the local side, the other side's fog
// of war and the advantage.
class NewModemDialog : public NewBattleDialog
{
    Q_OBJECT

  public:
    static constexpr int kUnion = 101;
    static constexpr int kRebel = 102;
    static constexpr int kFogOfWar = 103;
    static constexpr int kSlider = 106;
    static constexpr int kRules = 107;

    NewModemDialog(const char* template_name, QWidget* parent);

    int LocalSide() const { return m_local_side; }
    bool FOW() const { return m_fow; }
    int Advantage() const { return m_advantage; }
    QRadioButton* Side(int id) const;
    QCheckBox* FogOfWar() const { return m_fog; }
    QSlider* Slider() const { return m_slider; }

  protected:
    void Collect() override;

  private:
    QRadioButton* m_sides[2] = {};
    QCheckBox* m_fog = nullptr;
    QSlider* m_slider = nullptr;
    int m_local_side = 0;
    bool m_fow = false;
    int m_advantage = 0;
};
