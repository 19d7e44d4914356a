// The main window's sounds: the unit-sound table and the player it owns, the
// movement, fire, melee and mine effects, the background music and the
// introduction shown when the window is made.
#include "shell/ApplWindow.h"

#include "foundation/Auxiliary.h"
#include "foundation/Logging.h"
#include "foundation/Random.h"
#include "foundation/Startup.h"
#include "model/Misc.h"
#include "platform/Curtain.h"
#include "platform/PdfHelp.h"
#include "platform/Profile.h"
#include "platform/Splash.h"
#include "platform/Video.h"
#include "platform/XCSoundDS.h"
#include "shell/Application.h"
#include "shell/Settings.h"
#include "shell/SoundsDat.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace
{
// Effects play only while the side's play is slow enough to follow.
constexpr uint32_t kSoundDelay = 1024;
// Passed to the cover splash in ShowIntro as its time in milliseconds.
constexpr int kCoverMilliseconds = 2000;

// Each kind indexes its own generator in m_random through Generator, so drawing a music track does
// not shift the sequence of movement, weapon, melee or mine variants.
enum RandomKind { kMovementKind, kWeaponKind, kMeleeKind, kMineKind, kMusicKind };

// A function-local static, so the factory exists on first use whatever the order of static
// initialisation; it stays empty until SetSoundPlayerFactory installs one.
ApplWindow::SoundPlayerFactory& PlayerFactory()
{
    static ApplWindow::SoundPlayerFactory factory;
    return factory;
}

// Reads the folder from the profile's "Install" section under the key, with the fallback as the
// default value.
std::string InstallFolder(const char* key, const char* fallback)
{
    return GetProfileString("Install", key, QString::fromUtf8(fallback)).toStdString();
}

// Builds the game-file path of a file in the folder and returns it as a std::string that the
// caller owns.
std::string MediaName(const std::string& folder, const char* name)
{
    return GameFile(TextString(folder.c_str()), name).Text();
}
} // namespace

// Swaps in the new factory and hands back the one it replaced, so a caller can put it back. Only
// players made by later MakeSounds calls are affected.
ApplWindow::SoundPlayerFactory ApplWindow::SetSoundPlayerFactory(SoundPlayerFactory factory)
{
    SoundPlayerFactory old = std::move(PlayerFactory());
    PlayerFactory() = std::move(factory);
    return old;
}

// The unit-sound table, the media folders and the player. A missing table is
// reported here and again by the table, which keeps its defaults.
void ApplWindow::MakeSounds()
{
    const TextString table = GameFile(_data_folder, "sounds.dat");
    if (!FileExists(table.Text()))
        logit(LOG_ERRORS, true, LOG_ERROR, 100, __FILE__, __LINE__, "ApplWindow::ApplWindow", "%s not found",
              table.Text());
    // The table is built even when the file was missing.
    m_sounds_dat = std::make_unique<SoundsDat>(table.Text());
    m_sounds_folder = InstallFolder("sounds", "Media");
    m_music_folder = InstallFolder("music", "Music");
    m_videos_folder = InstallFolder("videos", "Media");
    const SoundPlayerFactory& factory = PlayerFactory();
    // An empty factory, or one that returns null, leaves the built-in XCSoundDS player to be made
    // instead.
    m_sound_player = factory ? factory() : nullptr;
    if (!m_sound_player)
        m_sound_player = std::make_unique<XCSoundDS>(4, 1);
    // Zero means no music track is playing; event(), PlayMusicFile and StopMusic test it before
    // using the id.
    m_music_id = 0;
    // While the single-shot guard runs, PlayUnitSound skips a repeat of the same unit letter. Its
    // timeout clears m_last_sound_letter through OnTimer, and the window owns it as its Qt parent.
    m_sound_guard = new QTimer(this);
    m_sound_guard->setSingleShot(true);
    connect(m_sound_guard, &QTimer::timeout, this, [this] { OnTimer(kSoundGuardTimer); });
}

// The player starts once the window can take its messages; then the introduction
// and the manual the command line asked for.
void ApplWindow::CreateSounds()
{
    // The player must be created before ShowIntro, because the cover splash plays its sound
    // through m_sound_player.
    m_sound_player->Create();
    if (OptionRegistry::GetBool("intro") && !m_campaign)
        ShowIntro();
    if (StartCommandLine().getting_started)
        PdfHelp("started.pdf");
}

void ApplWindow::OnTimer(int id)
{
    // Resetting to ' ', a letter UnitSoundLetter never returns, lets the next unit sound play
    // whatever its letter.
    if (id == kSoundGuardTimer) {
        m_sound_guard->stop();
        m_last_sound_letter = ' ';
    }
}

bool ApplWindow::event(QEvent* event)
{
    // Only a music notification acts. It needs first == 1 as set in PlayMusicFile, the serial of
    // the latest track, and a track not stopped. Stale notifications are still swallowed by
    // returning true.
    if (event->type() == SoundNotifyEvent::Type()) {
        const auto* notify = static_cast<SoundNotifyEvent*>(event);
        if (notify->message == kMciNotify && notify->first == 1 && notify->second == m_music_serial &&
            m_music_id != 0)
            OnMciNotify(notify->first);
        return true;
    }
    return XCWindow::event(event);
}

void ApplWindow::OnMciNotify(uintptr_t first)
{
    // Music notifications carry 1, so the end of a track starts the next and the music keeps
    // going.
    if (first == 1)
        StartMusic();
}

// ---- effects -------------------------------------------------------------------------

char ApplWindow::UnitSoundLetter(const Counter& counter, bool on_water)
{
    // The order decides overlapping cases. A gunboat is 'G' even when embarked, and an embarked
    // unit is 'B' only on water. For example, embarked cavalry gives 'B' on a water hex and 'C' on
    // land.
    if (CounterType(counter) == kGunboatItem)
        return 'G';
    if (counter.HasFlags(kEmbarked) && on_water)
        return 'B';
    if (IsLeaderType(counter))
        return 'L';
    if (CounterType(counter) == kSupplyItem)
        return 'U';
    if (IsGunType(counter))
        return 'A';
    if (CounterKind(counter) == kCavalry)
        return 'C';
    return 'I';
}

char ApplWindow::WeaponSoundLetter(const SoundsDat& table, const Counter* unit)
{
    // A missing unit or item falls back to the gun letter.
    if (unit == nullptr || unit->item == nullptr)
        return 'A';
    const char letter = table.Substitution(unit->item->Weapon());
    // '0' from the table means no substitution for this weapon. Guns then take 'A' and every other
    // unit 'I'.
    if (letter != '0')
        return letter;
    return IsGunType(*unit) ? 'A' : 'I';
}

int ApplWindow::PlayEffect(const char* file_name)
{
    // Returns 0 without playing when sound is off or the side to move is faster than kSoundDelay.
    // Otherwise it returns the player's id, which is also kept in m_last_sound_id.
    if (!OptionRegistry::GetBool("sound") || Delay(m_engine->SideToMove()) < kSoundDelay)
        return 0;
    const std::string name = MediaName(m_sounds_folder, file_name);
    m_last_sound_id = m_sound_player->Play(name.c_str(), nullptr, false);
    return m_last_sound_id;
}

RandomSC& ApplWindow::Generator(int kind)
{
    // Generators are made lazily, one per kind, on the first request.
    std::unique_ptr<RandomSC>& random = m_random[kind];
    if (!random)
        random = std::make_unique<RandomSC>();
    return *random;
}

// "%c<stem>%d.wav" with a variant drawn from the kind's own generator, made from
// the clock when first used.
int ApplWindow::PlayVariant(int kind, char letter, const char* stem, int variants)
{
    // The fraction is scaled by the variant count and truncated. For example, 3 variants and a
    // fraction of 0.7 give 2.1, so variant 2, and for letter 'C' and stem "Movement" the file
    // "CMovement2.wav".
    const int variant = static_cast<int>(Generator(kind).Fraction() * variants);
    char name[64];
    // snprintf cuts the name at 63 characters rather than overrunning the buffer.
    std::snprintf(name, sizeof name, "%c%s%d.wav", letter, stem, variant);
    return PlayEffect(name);
}

// The firing, explosion and melee animations of the view, for the firing unit (or
// none) with its facing and side; the observer (tests) sees each one first.
void ApplWindow::Animate(const char* kind, const Counter* unit, Direction facing, int side, int x, int y)
{
    // The observer sees the call before the dispatch below, even for a kind that matches no
    // branch.
    if (m_animation_observer)
        m_animation_observer(kind, x, y);
    const Item* item = unit != nullptr ? unit->item : nullptr;
    const std::string_view which(kind);
    if (which == "firing")
        m_view->AnimateFiring(item, facing, x, y);
    else if (which == "explosion")
        m_view->AnimateExplosion(item, side, x, y);
    else if (which == "melee")
        m_view->AnimateMelee(side, x, y);
}

void ApplWindow::PlayUnitSound(int x, int y, const Counter& counter)
{
    // This check uses the counter's own side, while PlayEffect later checks the side to move. Both
    // must be slow enough for the sound to play.
    if (!OptionRegistry::GetBool("sound") || Delay(CounterSide(counter)) < kSoundDelay)
        return;
    // OnMap is tested first, so off-map coordinates count as land and Terrain is never asked about
    // them.
    const bool water = m_engine->OnMap(x, y) && m_engine->Terrain(x, y) == TerrainWater;
    const char letter = UnitSoundLetter(counter, water);
    // A repeat of the remembered letter returns without restarting the guard. A cavalry stack
    // moved hex after hex therefore plays once, then plays again only after the guard has timed
    // out.
    if (letter == m_last_sound_letter)
        return;
    m_last_sound_letter = letter;
    m_sound_guard->stop();
    m_sound_guard->start(kSoundGuardMilliseconds);
    // With zero variants nothing plays, but the letter is still remembered and the guard still
    // runs.
    if (const int variants = m_sounds_dat->MovementVariants(letter); variants != 0)
        PlayVariant(kMovementKind, letter, "Movement", variants);
}

void ApplWindow::MoveSound(int x, int y)
{
    // Only the hex's highest-kind counter chooses the sound.
    if (const Counter* counter = m_engine->HighestKindCounter(x, y))
        PlayUnitSound(x, y, *counter);
}

void ApplWindow::MoveSoundPath(int x, int y, const int* selected, int count)
{
    // The same choice, taken only among the selected counters.
    if (const Counter* counter = m_engine->HighestKindCounter(x, y, selected, count))
        PlayUnitSound(x, y, *counter);
}

void ApplWindow::FireEffects(const Counter* unit, Direction facing, int x, int y, int target_x, int target_y)
{
    // The animation side is the unit's side when it has an item, and otherwise the side to move.
    const int side = unit != nullptr && unit->item != nullptr ? CounterSide(*unit) : m_engine->SideToMove();
    // Repaints first, so the board is current before the sounds and animations start.
    repaint();
    if (!m_view->Is3D())
        m_view->Redraw();
    // Gated on the side to move, not on the firing unit's side.
    const bool slow = Delay(m_engine->SideToMove()) >= kSoundDelay;
    const char letter = WeaponSoundLetter(*m_sounds_dat, unit);
    const int variants = m_sounds_dat->WeaponVariants(letter);
    // The sequence runs: weapon sound, firing animation, explosion sound, then in 3D the explosion
    // at the target hex.
    if (slow && variants > 0)
        PlayVariant(kWeaponKind, letter, "Weapon", variants);
    // In 2D the firing animation runs only while the sound option is on. In 3D it always runs.
    if (OptionRegistry::GetBool("sound") || m_view->Is3D())
        Animate("firing", unit, facing, side, x, y);
    if (slow && variants > 0)
        PlayVariant(kWeaponKind, letter, "Explosion", variants);
    if (m_view->Is3D())
        Animate("explosion", unit, facing, side, target_x, target_y);
}

void ApplWindow::FireEffectsAt(int x, int y, int index, int target_x, int target_y)
{
    // The index is a place in the hex's whole list of counters, leaders included
    // (1 the top, as in a selection), not among its non-leaders.
    const auto* node = m_engine->OnMap(x, y) ? m_engine->Stack(x, y).GetAt(index) : nullptr;
    const Counter* unit = node ? &node->data : nullptr;
    // With no counter found (off map or no such index), the facing is Up and FireEffects takes the
    // side to move.
    FireEffects(unit, unit ? unit->facing : Direction(Direction::Up), x, y, target_x, target_y);
}

void ApplWindow::MeleeEffects(int x, int y)
{
    // Only the melee sound depends on the delay. The 3D animation below plays either way.
    if (Delay(m_engine->SideToMove()) >= kSoundDelay) {
        int units = 0;
        bool all_mounted = true;
        if (m_engine->OnMap(x, y))
            for (const Counter& counter : m_engine->Stack(x, y)) {
                if (!IsUnitType(counter))
                    continue;
                ++units;
                // Every unit must be cavalry in column formation. For example, two such units give
                // 'c', while adding an infantry unit gives 'i'.
                all_mounted = all_mounted && CounterKind(counter) == kCavalry && counter.HasFlags(kColumn);
            }
        // A hex with no units also gives 'i', because units > 0 is required for 'c'.
        const char kind = units > 0 && all_mounted ? 'c' : 'i';
        if (const int variants = m_sounds_dat->MeleeVariants(kind); variants > 0)
            PlayVariant(kMeleeKind, kind, "Melee", variants);
    }
    if (m_view->Is3D())
        Animate("melee", nullptr, Direction::None, m_engine->SideToMove(), x, y);
}

void ApplWindow::MineEffects(const Counter* unit, int x, int y)
{
    repaint();
    if (!m_view->Is3D())
        m_view->Redraw();
    // A mine uses the gun letter's explosion sounds, drawn from its own generator kind.
    if (Delay(m_engine->SideToMove()) >= kSoundDelay)
        if (const int variants = m_sounds_dat->WeaponVariants('A'); variants > 0)
            PlayVariant(kMineKind, 'A', "Explosion", variants);
    if (m_view->Is3D())
        Animate("explosion", nullptr, Direction::None,
                unit != nullptr && unit->item != nullptr ? CounterSide(*unit) : m_engine->SideToMove(), x, y);
}

// ---- music -----------------------------------------------------------------------------

// A track other than the last one, chosen evenly among the folder's "*.wav" files
// taken in name order; the last one again when it is the only one.
void ApplWindow::StartMusic()
{
    const QDir folder(QString::fromStdString(ResolveGamePath(m_music_folder.c_str())));
    std::vector<std::string> files;
    for (const QString& name : folder.entryList({"*.wav"}, QDir::Files | QDir::Readable))
        files.push_back(name.toStdString());
    // Sorting makes the choice independent of the directory's listing order for a given generator
    // state.
    std::sort(files.begin(), files.end());
    RandomChooser chooser(&Generator(kMusicKind));
    std::string chosen;
    bool last_there = false;
    // For example, with a.wav, b.wav and c.wav and b.wav last played, the choice is between a.wav
    // and c.wav. If b.wav is alone, it plays again. An empty folder plays nothing, so the music
    // ends.
    for (const std::string& file : files) {
        if (file == m_music_track) {
            last_there = true;
            continue;
        }
        if (chooser.TakeEqual())
            chosen = file;
    }
    if (chosen.empty() && last_there)
        chosen = m_music_track;
    if (!chosen.empty())
        PlayMusicFile(chosen.c_str());
}

void ApplWindow::PlayMusicFile(const char* name)
{
    // With music off, the call does nothing at all.
    if (!OptionRegistry::GetBool("music"))
        return;
    if (m_music_id != 0)
        m_sound_player->Stop(m_music_id);
    // Cleared before Play, so a stale id is never kept if playing fails partway.
    m_music_id = 0;
    const std::string path = MediaName(m_music_folder, name);
    // Each track carries its own number, so that the end of a track that was
    // stopped or replaced in the meantime starts nothing.
    auto notify = std::make_unique<SoundNotify>(SoundNotify{this, kMciNotify, 1, ++m_music_serial});
    const int id = m_sound_player->Play(path.c_str(), std::move(notify), false);
    m_music_id = id;
    // Remembered so that StartMusic can avoid repeating this track next.
    m_music_track = name;
}

void ApplWindow::StopMusic()
{
    if (m_music_id != 0)
        m_sound_player->Stop(m_music_id);
    m_music_id = 0;
    // Clearing the track lets the next StartMusic choose any file.
    m_music_track.clear();
}

// ---- introduction ----------------------------------------------------------------------

void ApplWindow::ShowIntro()
{
    // Any earlier curtain is deleted before the new one becomes the parent of the video and splash
    // dialogs.
    delete m_curtain;
    m_curtain = new XCCurtain(this);
    m_curtain->setObjectName("Curtain");
    m_curtain->show();
    // The .wmv file wins when both exist. Only the first existing file plays, as a modal dialog.
    for (const char* video : {"intro.wmv", "intro.avi"}) {
        const std::string name = MediaName(m_videos_folder, video);
        if (!FileExists(name.c_str()))
            continue;
        XCVideo dialog(m_curtain, name.c_str());
        dialog.exec();
        break;
    }
    {
        const bool sound = OptionRegistry::GetBool("sound");
        // Without the sound option, the cover shows with no sound. The block destroys the splash
        // before raise().
        XCSplashDS cover(m_curtain, sound ? "Media/cover.wav" : nullptr, "Screens/cover.bmp", m_sound_player.get(),
                         kCoverMilliseconds);
        cover.exec();
    }
    raise();
    // Queued, so the curtain closes only after the current event handling returns. The pointer is
    // captured by value.
    QMetaObject::invokeMethod(m_curtain, [curtain = m_curtain] { curtain->Close(QDialog::Rejected); },
                              Qt::QueuedConnection);
}
