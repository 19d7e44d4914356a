#pragma once

#include "platform/Curtain.h"
#include "platform/Dib.h"

#include <QTimer>

#include <string>

class XCSoundDS;

// Shows one picture full screen on black while a sound plays, or for a given time,
// and closes when the sound ends, the time is up, or the player clicks or presses
// a key. Without its picture it closes before it is seen.
class XCSplashDS : public XCBlackDialog
{
    Q_OBJECT

  public:
    // The message the player posts when the sound has finished.
    static constexpr unsigned kSoundDone = 0x3B9;
    static constexpr int kTimer = 1;

    // `sound` may be null: the time decides then (0: only a click or a key).
    XCSplashDS(const char* sound, const char* picture, XCSoundDS* player, unsigned milliseconds);
    XCSplashDS(QWidget* parent, const char* sound, const char* picture, XCSoundDS* player,
               unsigned milliseconds);
    ~XCSplashDS() override;

    void Init(const char* sound, const char* picture, XCSoundDS* player, unsigned milliseconds);

    void OnInitDialog() override;
    // The timer with its id; the test calls it as the timer would.
    void OnTimer(int id);

    bool HasPicture() const { return !m_picture.IsEmpty(); }
    int SoundId() const { return m_sound_id; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    // The time that closes the screen when no sound does (0: none).
    unsigned Milliseconds() const { return m_milliseconds; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Start();
    void OnDestroy();

    Dib m_picture;
    std::string m_sound;
    XCSoundDS* m_player = nullptr;
    int m_sound_id = 0;
    unsigned m_milliseconds = 0;
    bool m_first_paint = true;
    QTimer m_timer;
};
