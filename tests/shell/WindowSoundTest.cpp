// The window's sounds, music and introduction, with a player that records what it
// is asked to play and ends sounds when the test says so.
#include "QtTestMain.h"
#include "GameRunSupport.h"
#include "PdfText.h"

#include "foundation/Random.h"
#include "model/Misc.h"
#include "platform/PdfHelp.h"
#include "platform/Splash.h"
#include "platform/Video.h"
#include "platform/XCSoundDS.h"
#include "shell/Settings.h"
#include "shell/SoundsDat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <optional>

namespace
{
namespace fs = std::filesystem;

// Plays nothing: keeps the names and notifications, and posts a notification
// when the test ends a sound. Names listed in `auto_end` end as soon as they start.
class RecordingPlayer : public XCSoundDS
{
  public:
    RecordingPlayer() : XCSoundDS(4, 1) {}
    void Create(std::unique_ptr<SoundOutput>, bool) override { created = true; }
    int Play(const char* file, std::unique_ptr<SoundNotify> notify, bool) override
    {
        played.push_back(file ? file : "");
        const int id = next++;
        if (notify && auto_end.count(played.back()) != 0) {
            notify->Post();
            return id;
        }
        playing[id] = std::move(notify);
        return id;
    }
    bool Stop(int id) override
    {
        stopped.push_back(id);
        return playing.erase(id) != 0;
    }
    bool IsPlaying(int id) override { return playing.count(id) != 0; }
    // The sound ends by itself: its notification, if any, is posted.
    void End(int id)
    {
        auto found = playing.find(id);
        ASSERT_NE(found, playing.end());
        if (found->second)
            found->second->Post();
        playing.erase(found);
    }

    bool created = false;
    std::vector<std::string> played;
    std::vector<int> stopped;
    std::map<int, std::unique_ptr<SoundNotify>> playing;
    std::set<std::string> auto_end;
    int next = 1;
};

class WindowSound : public GameRunFixture
{
  protected:
    void SetUp() override
    {
        GameRunFixture::SetUp();
        SetClockSeedForTesting(7u << 16);
        ApplWindow::SetSoundPlayerFactory([this] {
            auto player = std::make_unique<RecordingPlayer>();
            player->auto_end = m_auto_end;
            m_player = player.get();
            return player;
        });
    }
    void TearDown() override
    {
        ApplWindow::SetSoundPlayerFactory(nullptr);
        SetClockSeedForTesting(std::nullopt);
        SetDelay(0, 1024);
        SetDelay(1, 1024);
        GameRunFixture::TearDown();
    }

    RecordingPlayer& Player() { return *m_player; }
    std::vector<std::string> TakePlayed()
    {
        std::vector<std::string> played = std::move(m_player->played);
        m_player->played.clear();
        return played;
    }

    // The first hex holding a counter that passes the test.
    static std::optional<HexCoor> FindHex(GameEngine& engine, const std::function<bool(const Counter&)>& test)
    {
        for (int x = 0; x < engine.Width(); ++x)
            for (int y = 0; y < engine.Height(); ++y)
                for (const Counter& counter : engine.Stack(x, y))
                    if (test(counter))
                        return HexCoor(x, y);
        return std::nullopt;
    }

    static void WriteFile(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    RecordingPlayer* m_player = nullptr;
    std::set<std::string> m_auto_end;
};

TEST(WindowSoundLetters, UnitAndWeaponLetters)
{
    UnitItem infantry(0, nullptr, false), guns(0, nullptr, false), horse_guns(0, nullptr, false),
        cavalry(0, nullptr, false);
    infantry.Set(500, 5, kInfantry, 'M', 0);
    guns.Set(6, 5, kGuns, 'N', 0);
    horse_guns.Set(6, 5, kHorseGuns, 'R', 0);
    cavalry.Set(300, 5, kCavalry, 'C', 0);
    Leader leader(0, nullptr, false);
    SupplyType wagons(0, nullptr, false);
    Gunboat boat(0, 1, nullptr, false);
    boat.Set(10, 5, 'N', 0);
    Counter embarked(&infantry);
    embarked.SetFlags(kEmbarked);
    const struct {
        Counter counter;
        bool water;
        char letter;
    } units[] = {
        {Counter(&boat), true, 'G'},      {embarked, true, 'B'},           {embarked, false, 'I'},
        {Counter(&leader), false, 'L'},   {Counter(&wagons), false, 'U'},  {Counter(&guns), false, 'A'},
        {Counter(&horse_guns), false, 'A'}, {Counter(&cavalry), false, 'C'}, {Counter(&infantry), true, 'I'},
    };
    for (const auto& c : units)
        EXPECT_EQ(ApplWindow::UnitSoundLetter(c.counter, c.water), c.letter) << "expected " << c.letter;

    // Substitution: M plays as H; everything else falls back on the unit's kind.
    SoundsDat table;
    std::string text;
    for (int i = 0; i < 26 + 2 + 26; ++i)
        text += "1 ";
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        text += letter == 'M' ? "H " : "0 ";
    std::istringstream in(text);
    ASSERT_TRUE(table.Read(in, "sounds.dat"));
    const Counter rifles(&infantry), battery(&guns), troopers(&cavalry), empty;
    EXPECT_EQ(ApplWindow::WeaponSoundLetter(table, &rifles), 'H');
    EXPECT_EQ(ApplWindow::WeaponSoundLetter(table, &battery), 'A');
    EXPECT_EQ(ApplWindow::WeaponSoundLetter(table, &troopers), 'I');
    EXPECT_EQ(ApplWindow::WeaponSoundLetter(table, &empty), 'A');
    EXPECT_EQ(ApplWindow::WeaponSoundLetter(table, nullptr), 'A');
}

// The built table is read with the window; without it the window and the table
// each report it, movement is silent and the other effects use variant 0.
TEST_F(WindowSound, TheTableAndItsDefaults)
{
    Run({}, [&](MainWindow& window) {
        EXPECT_TRUE(Player().created);
        const SoundsDat built("Data\\sounds.dat");
        EXPECT_EQ(window.SoundTable().FileNames(), built.FileNames());
        EXPECT_GT(window.SoundTable().MovementVariants('I'), 0);
    });

    fs::remove(fs::path(m_home.Path()) / "Data" / "sounds.dat");
    TestPrompts().ExpectBox(IDOK);
    TestPrompts().ExpectBox(IDOK);
    Run({}, [&](MainWindow& window) {
        window.View().SetWaitHook([](int) {}); // the animations' frames do not wait
        GameEngine& engine = window.Engine();
        const auto hex = FindHex(engine, [](const Counter& c) { return CounterKind(c) == kInfantry; });
        ASSERT_TRUE(hex);
        TakePlayed();
        window.MoveSound(hex->column, hex->row);
        EXPECT_TRUE(TakePlayed().empty());
        window.FireEffectsAt(hex->column, hex->row, 1, hex->column, hex->row + 1);
        window.MeleeEffects(hex->column, hex->row);
        window.MineEffects(nullptr, hex->column, hex->row);
        // The index is the place in the whole stack, the top first.
        const Counter* unit = &engine.Stack(hex->column, hex->row).GetAt(1)->data;
        const char letter = ApplWindow::WeaponSoundLetter(window.SoundTable(), unit);
        const std::string weapon = std::string("Media\\") + letter + "Weapon0.wav";
        const std::string explosion = std::string("Media\\") + letter + "Explosion0.wav";
        EXPECT_EQ(TakePlayed(), std::vector<std::string>({weapon, explosion, "Media\\iMelee0.wav",
                                                           "Media\\AExplosion0.wav"}));
    });
    ASSERT_EQ(TestPrompts().Boxes().size(), 2u);
    for (const auto& box : TestPrompts().Boxes())
        EXPECT_NE(box.text.find("Data\\sounds.dat not found"), std::string::npos) << box.text;
}

// A run of moves of one kind plays once until the kind changes or timer 9 fires.
TEST_F(WindowSound, MovementGuard)
{
    Run({}, [&](MainWindow& window) {
        GameEngine& engine = window.Engine();
        const auto infantry = FindHex(engine, [&](const Counter& c) { return CounterKind(c) == kInfantry; });
        ASSERT_TRUE(infantry);
        UnitItem rifles(0, nullptr, false);
        rifles.Set(500, 5, kInfantry, 'M', 0);
        Leader leader(0, nullptr, false);
        const Counter foot(&rifles), general(&leader);
        const char foot_letter = ApplWindow::UnitSoundLetter(foot, false);
        ASSERT_GT(window.SoundTable().MovementVariants(foot_letter), 0);
        ASSERT_GT(window.SoundTable().MovementVariants('L'), 0);
        TakePlayed();
        auto move = [&](const Counter& counter) {
            window.PlayUnitSound(infantry->column, infantry->row, counter);
            return TakePlayed().size();
        };
        EXPECT_EQ(move(foot), 1u);
        EXPECT_EQ(window.LastSoundLetter(), foot_letter);
        EXPECT_EQ(move(foot), 0u) << "the same kind again within the guard";
        EXPECT_EQ(move(general), 1u);
        EXPECT_EQ(move(foot), 1u);
        window.OnTimer(ApplWindow::kSoundGuardTimer);
        EXPECT_EQ(window.LastSoundLetter(), ' ');
        EXPECT_EQ(move(foot), 1u) << "the guard ran out";
        // Fast play of the counter's side plays nothing and leaves the letter.
        SetDelay(CounterSide(foot), 512);
        SetDelay(CounterSide(general), 512);
        EXPECT_EQ(move(general), 0u);
        EXPECT_EQ(window.LastSoundLetter(), foot_letter);
        // Sound off: nothing either.
        SetDelay(CounterSide(foot), 1024);
        SetDelay(CounterSide(general), 1024);
        OptionRegistry::SetValue("sound", 0);
        EXPECT_EQ(move(general), 0u);
    });
}

// Fast play silences the effects; the raised views still animate them.
TEST_F(WindowSound, FastPlayKeepsTheRaisedAnimations)
{
    Run({}, [&](MainWindow& window) {
        window.View().SetWaitHook([](int) {}); // the animations' frames do not wait
        GameEngine& engine = window.Engine();
        const auto hex = FindHex(engine, [](const Counter& c) { return IsUnitType(c); });
        ASSERT_TRUE(hex);
        std::vector<std::string> animations;
        window.SetAnimationObserver([&](const char* kind, int x, int y) {
            animations.push_back(std::string(kind) + " " + std::to_string(x) + "," + std::to_string(y));
        });
        const int x = hex->column, y = hex->row;
        const std::string here = std::to_string(x) + "," + std::to_string(y);
        const std::string there = std::to_string(x) + "," + std::to_string(y + 1);
        window.SetZoom(1);
        TakePlayed();
        // Flat view, normal speed: sounds, and the firing animation (which waits in 2D).
        window.FireEffectsAt(x, y, 0, x, y + 1);
        EXPECT_EQ(TakePlayed().size(), 2u);
        EXPECT_EQ(animations, std::vector<std::string>({"firing " + here}));
        animations.clear();
        // Raised view, fast play: no sound; firing, explosion, melee and mine animations.
        SetDelay(0, 0);
        SetDelay(1, 0);
        window.SetZoom(3);
        window.FireEffectsAt(x, y, 0, x, y + 1);
        window.MeleeEffects(x, y);
        window.MineEffects(nullptr, x, y);
        window.SetZoom(1);
        EXPECT_TRUE(TakePlayed().empty());
        EXPECT_EQ(animations, std::vector<std::string>({"firing " + here, "explosion " + there, "melee " + here,
                                                        "explosion " + here}));
        // Sound off in the flat view: no firing animation either.
        animations.clear();
        SetDelay(0, 1024);
        SetDelay(1, 1024);
        OptionRegistry::SetValue("sound", 0);
        window.FireEffectsAt(x, y, 0, x, y + 1);
        EXPECT_TRUE(animations.empty());
        EXPECT_TRUE(TakePlayed().empty());
    });
}

// Melee plays the cavalry sound only when every unit in the hex is mounted cavalry.
TEST_F(WindowSound, MeleeLetters)
{
    Run({}, [&](MainWindow& window) {
        window.View().SetWaitHook([](int) {}); // the animations' frames do not wait
        GameEngine& engine = window.Engine();
        const auto hex = FindHex(engine, [](const Counter& c) { return IsUnitType(c); });
        ASSERT_TRUE(hex);
        List<Counter>& stack = engine.Stack(hex->column, hex->row);
        const List<Counter> saved = stack;
        auto melee = [&] {
            TakePlayed();
            window.MeleeEffects(hex->column, hex->row);
            const std::vector<std::string> played = TakePlayed();
            return played.size() == 1 ? played[0].substr(6, 6) : std::string("none");
        };
        UnitItem cavalry(0, nullptr, false), infantry(0, nullptr, false);
        cavalry.Set(300, 5, kCavalry, 'C', 0);
        infantry.Set(300, 5, kInfantry, 'M', 0);
        Leader leader(0, nullptr, false);
        Counter mounted(&cavalry), dismounted(&cavalry), foot(&infantry), general(&leader);
        mounted.SetFlags(kColumn);
        const struct {
            std::vector<Counter> counters;
            const char* sound;
        } cases[] = {
            {{mounted, general, mounted}, "cMelee"},
            {{mounted, dismounted}, "iMelee"},
            {{mounted, foot}, "iMelee"},
            {{general}, "iMelee"},
            {{}, "iMelee"},
        };
        for (const auto& c : cases) {
            stack.Clear();
            for (const Counter& counter : c.counters)
                stack.Add(counter);
            EXPECT_EQ(melee(), c.sound) << c.counters.size() << " counters";
        }
        stack = saved;
    });
}

// Under a fixed clock seed each kind of effect draws its variants from its own
// generator, so the sequence of files is fixed.
TEST_F(WindowSound, VariantGoldens)
{
    Run({}, [&](MainWindow& window) {
        window.View().SetWaitHook([](int) {}); // the animations' frames do not wait
        GameEngine& engine = window.Engine();
        const auto hex = FindHex(engine, [](const Counter& c) { return IsGunType(c); });
        ASSERT_TRUE(hex);
        TakePlayed();
        for (int i = 0; i < 3; ++i) {
            window.FireEffectsAt(hex->column, hex->row, 0, hex->column, hex->row + 1);
            window.MineEffects(nullptr, hex->column, hex->row);
        }
        // Both generators start from the one fixed seed: the mines' draws repeat
        // the first three of fire's, which would not be so with a shared generator.
        EXPECT_EQ(TakePlayed(), std::vector<std::string>(
                                    {"Media\\AWeapon0.wav", "Media\\AExplosion0.wav", "Media\\AExplosion0.wav",
                                     "Media\\AWeapon1.wav", "Media\\AExplosion1.wav", "Media\\AExplosion0.wav",
                                     "Media\\AWeapon0.wav", "Media\\AExplosion0.wav", "Media\\AExplosion1.wav"}));
    });
}

// The battle starts a track of the music folder; each end starts another, never
// the one just heard while there is a choice.
TEST_F(WindowSound, MusicFollowsTheFolderAndTheSetting)
{
    const fs::path home(m_home.Path());
    Run({}, [&](MainWindow& window) {
        ASSERT_EQ(Player().played.size(), 1u) << "the battle's start plays one track";
        EXPECT_EQ(Player().played[0], "Music\\" + window.MusicTrack());
        std::string last = window.MusicTrack();
        std::set<std::string> heard = {last};
        for (int i = 0; i < 12; ++i) {
            Player().End(window.MusicSoundId());
            QCoreApplication::sendPostedEvents(&window);
            EXPECT_NE(window.MusicTrack(), last) << "the same track twice in a row";
            last = window.MusicTrack();
            heard.insert(last);
        }
        EXPECT_EQ(heard.size(), 3u) << "every track of the folder comes round";
        // Switching "music" off stops it; on starts a track at once.
        const int id = window.MusicSoundId();
        OptionRegistry::Toggle("music");
        EXPECT_FALSE(Player().IsPlaying(id));
        EXPECT_EQ(window.MusicSoundId(), 0);
        EXPECT_EQ(window.MusicTrack(), "");
        TakePlayed();
        window.StartMusic();
        EXPECT_TRUE(TakePlayed().empty()) << "music is off";
        OptionRegistry::Toggle("music");
        EXPECT_EQ(TakePlayed().size(), 1u);
        // The end-of-track message of the track playing starts the next; one of a
        // track already replaced starts nothing.
        const int serial = window.MusicSerial();
        QCoreApplication::postEvent(&window, new SoundNotifyEvent(ApplWindow::kMciNotify, 1, serial - 1));
        QCoreApplication::sendPostedEvents(&window);
        EXPECT_TRUE(TakePlayed().empty());
        QCoreApplication::postEvent(&window, new SoundNotifyEvent(ApplWindow::kMciNotify, 1, serial));
        QCoreApplication::sendPostedEvents(&window);
        EXPECT_EQ(TakePlayed().size(), 1u);
    });

    // One file plays again and again (a folder ending with a backslash gets no
    // second one); an empty folder plays nothing.
    WriteProfileString("Install", "music", "OneTrack\\");
    fs::create_directories(home / "OneTrack");
    fs::copy_file(home / "Music" / "Signal Hill.wav", home / "OneTrack" / "only.WAV");
    WriteFile(home / "OneTrack" / "notes.txt", "not music");
    Run({}, [&](MainWindow& window) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(TakePlayed(), std::vector<std::string>({"OneTrack\\only.WAV"}));
            Player().End(window.MusicSoundId());
            QCoreApplication::sendPostedEvents(&window);
        }
    });
    WriteProfileString("Install", "music", "NoMusic");
    fs::create_directories(home / "NoMusic");
    Run({}, [&](MainWindow& window) {
        EXPECT_TRUE(Player().played.empty());
        EXPECT_EQ(window.MusicSoundId(), 0);
    });
}

// Stands in for the time of every splash screen shown while it lives: once a
// screen's first paint has started its timer, it keeps the time set and closes
// the screen as the timer would, without waiting for it.
class CoverTimer : public QObject
{
  public:
    CoverTimer() { QCoreApplication::instance()->installEventFilter(this); }
    ~CoverTimer() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::vector<unsigned> timed;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* splash = qobject_cast<XCSplashDS*>(object);
        if (splash != nullptr && event->type() == QEvent::Paint)
            QTimer::singleShot(0, splash, [this, splash] {
                if (!splash->IsTimerActive())
                    return;
                timed.push_back(splash->Milliseconds());
                splash->OnTimer(XCSplashDS::kTimer);
            });
        return false;
    }
};

// Video over the curtain, ".wmv" before ".avi", then the cover with its sound.
class WindowIntro : public WindowSound
{
  protected:
    void SetUp() override
    {
        WindowSound::SetUp();
        WriteProfileInt("Options", "intro", 1);
        WriteProfileString("Install", "videos", "Videos");
        m_old_factory = SetVideoBackendFactory([this] {
            struct Fake : VideoBackend {
                explicit Fake(WindowIntro& test) : test(test) {}
                bool Open(QWidget* parent, const QString& path, ModeHandler) override
                {
                    test.m_videos.push_back(QFileInfo(path).fileName().toStdString());
                    test.m_video_over_curtain = parent && parent->parentWidget() &&
                                                parent->parentWidget()->objectName() == "Curtain";
                    return false;
                }
                QSize VideoSize() const override { return {}; }
                QWidget* View() override { return nullptr; }
                bool Play() override { return false; }
                void Close() override {}
                WindowIntro& test;
            };
            return std::make_unique<Fake>(*this);
        });
    }
    void TearDown() override
    {
        SetVideoBackendFactory(m_old_factory);
        WindowSound::TearDown();
    }

    VideoBackendFactory m_old_factory;
    std::vector<std::string> m_videos;
    bool m_video_over_curtain = false;
};

TEST_F(WindowIntro, VideoThenCoverThenTheCurtainGoes)
{
    const fs::path videos = fs::path(m_home.Path()) / "Videos";
    WriteFile(videos / "intro.avi", "avi");
    WriteFile(videos / "intro.wmv", "wmv");
    m_auto_end = {"Media/cover.wav"};
    Run({}, [&](MainWindow& window) {
        EXPECT_EQ(m_videos, std::vector<std::string>({"intro.wmv"}));
        EXPECT_TRUE(m_video_over_curtain);
        ASSERT_FALSE(Player().played.empty());
        EXPECT_EQ(Player().played[0], "Media/cover.wav");
        EXPECT_FALSE(window.HasCurtain()) << "the first paint takes the curtain away";
        EXPECT_EQ(window.findChild<QDialog*>("Curtain"), nullptr);
    });

    // Only ".avi": it plays. Without "sound" the cover has no sound and its time ends it.
    fs::remove(videos / "intro.wmv");
    m_videos.clear();
    WriteProfileInt("Options", "sound", 0);
    WriteProfileInt("Options", "music", 0);
    CoverTimer cover;
    Run({}, [&](MainWindow&) {
        EXPECT_EQ(m_videos, std::vector<std::string>({"intro.avi"}));
        EXPECT_TRUE(Player().played.empty());
        EXPECT_EQ(cover.timed, (std::vector<unsigned>{2000}));
    });
}

TEST_F(WindowIntro, NotInACampaignNorWhenOff)
{
    WriteFile(fs::path(m_home.Path()) / "Videos" / "intro.avi", "avi");
    // A campaign started without a battle name takes the chosen scenario's name:
    // its saves (after the read and at the close) are refused, not written over
    // the scenario.
    TestPrompts().ExpectBox(IDOK);
    TestPrompts().ExpectBox(IDOK);
    Run({"-k1"}, [&](MainWindow& window) {
        EXPECT_TRUE(window.IsCampaign());
        EXPECT_TRUE(m_videos.empty());
        EXPECT_EQ(std::count(Player().played.begin(), Player().played.end(), "Media/cover.wav"), 0);
    });
    WriteProfileInt("Options", "intro", 0);
    Run({}, [&](MainWindow& window) {
        EXPECT_TRUE(m_videos.empty());
        EXPECT_EQ(std::count(Player().played.begin(), Player().played.end(), "Media/cover.wav"), 0);
        EXPECT_FALSE(window.HasCurtain());
    });
}

// "s" on the command line opens the getting-started manual.
TEST_F(WindowSound, GettingStartedOpensItsManual)
{
    std::vector<QUrl> opened;
    const DocumentOpener old = SetDocumentOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    Run({"-s"}, [](MainWindow&) {});
    Run({}, [](MainWindow&) {});
    SetDocumentOpener(old);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(m_home.Path() + "/Manuals/started.pdf")));
}

// The user manual names every item of the menu bar the game builds.
TEST_F(WindowSound, TheUserManualNamesEveryMenuItem)
{
    if (!manuals::HavePdfToText())
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string manual = manuals::PdfText(m_home.Path() + "/Manuals/user.pdf");
    ASSERT_FALSE(manual.empty());
    std::vector<std::string> items;
    Run({}, [&](MainWindow& window) {
        std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                QString text = action->text().section('\t', 0, 0).remove('&');
                items.push_back(manuals::Squeeze(text.toStdString()));
                if (action->menu())
                    collect(action->menu()->actions());
            }
        };
        collect(window.menuBar()->actions());
    });
    EXPECT_GT(items.size(), 3u);
    for (const std::string& item : items)
        EXPECT_NE(manual.find(item), std::string::npos) << "user.pdf does not name \"" << item << "\"";
}
} // namespace
