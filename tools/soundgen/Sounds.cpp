#include "Sounds.h"

#include <functional>
#include <map>
#include <sstream>

#include "Synth.h"

namespace soundgen
{

namespace
{

// ---------------------------------------------------------------- building blocks
//
// Every draw stands in a statement of its own, in the order the sounds were first
// made: the order in which a call's arguments are worked out is each compiler's own,
// and two builds must write the same bytes.

// Scales a value by a level given in thousandths.
int32_t Level(int64_t value, int permille) { return int32_t(value * permille / 1000); }

uint64_t SquareRoot(uint64_t n)
{
    uint64_t root = 0, bit = uint64_t(1) << 62;
    while (bit > n)
        bit >>= 2;
    while (bit) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// The gain (in 1/256) that brings noise low-passed at `hertz` back to about the
// loudness of unfiltered noise, so that levels mean the same for every colour.
int64_t NoiseCompensation(int hertz)
{
    const int64_t a = std::clamp<int64_t>(int64_t(hertz) * 2 * 355 * 32768 / (113 * int64_t(kRate)), 1, 32767);
    return int64_t(SquareRoot(uint64_t((65536 - a) * 65536 / a))) * 256 / 256;
}

// A rise over `attack` samples, in Q15.
int32_t Rise(int i, int attack) { return attack <= 0 || i >= attack ? 32768 : int32_t(int64_t(i) * 32768 / attack); }

struct Pan {
    int32_t left = 32768, right = 32768;
};

// A burst of filtered noise: low-passed at `low_pass` (and high-passed at
// `high_pass` when not 0), rising over `attack_ms` and decaying by e every `tau_ms`.
void NoiseBurst(Buffer& b, int at, int len_ms, int attack_ms, int tau_ms, int low_pass, int high_pass, int level,
                Noise& rng, Pan pan = {})
{
    LowPass lp(low_pass), hp(std::max(high_pass, 1));
    Decay decay(Ms(tau_ms));
    const int64_t compensation = NoiseCompensation(low_pass);
    const int len = Ms(len_ms), attack = Ms(attack_ms);
    for (int i = 0; i < len; ++i) {
        int64_t y = lp(rng.Sample());
        if (high_pass)
            y -= hp(int32_t(y));
        y = y * compensation / 256;
        y = y * Rise(i, attack) >> 15;
        y = y * decay() >> 15;
        b.Add(at + i, Level(y, level), pan.left, pan.right);
    }
}

// A tone gliding from `from` to `to` (thousandths of a hertz) with the given
// partials (levels in thousandths of the first), rising and decaying.
void Tone(Buffer& b, int at, int len_ms, int64_t from, int64_t to, int attack_ms, int tau_ms, int level,
          std::vector<int> partials = {1000}, Pan pan = {})
{
    Decay decay(Ms(tau_ms));
    const int len = Ms(len_ms), attack = Ms(attack_ms);
    std::vector<uint32_t> phase(partials.size(), 0);
    for (int i = 0; i < len; ++i) {
        const int64_t f = from + (to - from) * i / std::max(len, 1);
        int64_t sum = 0;
        for (size_t k = 0; k < partials.size(); ++k) {
            sum += int64_t(Sine(phase[k])) * partials[k] / 1000;
            phase[k] += PhaseStep(f * int64_t(k + 1));
        }
        sum = sum * Rise(i, attack) >> 15;
        sum = sum * decay() >> 15;
        b.Add(at + i, Level(sum, level), pan.left, pan.right);
    }
}

// One musket or carbine shot: a bright crack and the duller boom of the charge.
void Shot(Buffer& b, int at, int level, int brightness, int body, Noise& rng, Pan pan = {})
{
    NoiseBurst(b, at, 90, 1, 16, brightness, 0, level, rng, pan);
    NoiseBurst(b, at + Ms(2), 320, 4, 60, 420, 0, Level(level, body), rng, pan);
}

// A volley: `shots` shots rolling along a line over `spread_ms`, each a little off time.
void Volley(Buffer& b, int at, int shots, int spread_ms, int jitter_ms, int bright_lo, int bright_hi, int body,
            Noise& rng)
{
    for (int i = 0; i < shots; ++i) {
        const int t = at + Ms(spread_ms * i / std::max(shots, 1) + rng.Range(-jitter_ms, jitter_ms));
        const int brightness = rng.Range(bright_lo, bright_hi);
        const int level = rng.Range(550, 1000);
        Shot(b, std::max(t, 0), level, brightness, body, rng);
    }
}

// A gun: the crack, the low roar of the charge and a falling thump. `size` 1 for
// field guns, 2 for heavy ones.
void Cannon(Buffer& b, int at, int level, int size, Noise& rng, Pan pan = {})
{
    NoiseBurst(b, at, 60, 0, 7, 6500, 0, Level(level, 700), rng, pan);
    NoiseBurst(b, at, 900 + 900 * size, 3, 220 * size + 80, 260 - 60 * size, 0, Level(level, 1300), rng, pan);
    NoiseBurst(b, at, 500, 2, 90, 900, 0, Level(level, 500), rng, pan);
    Tone(b, at, 500 + 300 * size, 85000 - 10000 * size, 36000, 3, 150 + 110 * size, Level(level, 1200), {1000, 300},
         pan);
}

// Fragments and earth coming down after a burst.
void Debris(Buffer& b, int at, int len_ms, int pieces, int level, Noise& rng)
{
    for (int i = 0; i < pieces; ++i) {
        // Denser early: the square of a uniform draw.
        const int r = rng.Range(0, 1000);
        const int t = at + Ms(int(int64_t(len_ms) * r * r / 1000000));
        const int part = rng.Range(200, 1000);
        const int low_pass = rng.Range(1500, 6000);
        const int tau = rng.Range(3, 9);
        NoiseBurst(b, t, 30, 0, tau, low_pass, 300, Level(level, part), rng);
    }
}

// A ball passing close: a falling whistle.
void Whizz(Buffer& b, int at, int level, int64_t from, int64_t to, Noise& rng)
{
    Tone(b, at, 190, from, to, 70, 90, level, {1000, 120});
    NoiseBurst(b, at, 150, 60, 60, 5000, 1800, Level(level, 250), rng);
}

void Thud(Buffer& b, int at, int level, int low_pass, Noise& rng)
{
    NoiseBurst(b, at, 90, 1, 14, low_pass, 0, level, rng);
    Tone(b, at, 70, 140000, 70000, 1, 20, Level(level, 500));
}

// Struck steel: inharmonic partials that ring out.
void Clang(Buffer& b, int at, int64_t base, int tau_ms, int level, Noise& rng)
{
    NoiseBurst(b, at, 25, 0, 4, 7000, 1000, Level(level, 700), rng);
    static const int kRatio[] = {1000, 2756, 5404, 8933};
    static const int kLevel[] = {1000, 650, 380, 220};
    for (int k = 0; k < 4; ++k)
        Tone(b, at, tau_ms * 4, base * kRatio[k] / 1000, base * kRatio[k] / 1000, 1, tau_ms * (5 - k) / 5,
             Level(level, kLevel[k]));
}

// Harness, canteens and chains: small bright clinks.
void Clink(Buffer& b, int at, int level, Noise& rng)
{
    const int64_t f = rng.Range(2800, 4200) * int64_t(1000);
    Tone(b, at, 90, f, f, 0, 25, level);
    Tone(b, at, 60, f * 1593 / 1000, f * 1593 / 1000, 0, 15, Level(level, 600));
}

// A clang at a time in [from_ms, to_ms], its pitch, ring and level drawn in the
// ranges given (the level first, the time last).
void ClangAt(Buffer& b, int from_ms, int to_ms, int base_lo, int base_hi, int tau_lo, int tau_hi,
             int level_lo, int level_hi, Noise& rng)
{
    const int level = rng.Range(level_lo, level_hi);
    const int tau = rng.Range(tau_lo, tau_hi);
    const int64_t base = rng.Range(base_lo, base_hi) * int64_t(1000);
    const int t = rng.Range(from_ms, to_ms);
    Clang(b, Ms(t), base, tau, level, rng);
}

// A clink at a time in [0, to_ms], its level drawn first.
void ClinkAt(Buffer& b, int to_ms, int level_lo, int level_hi, Noise& rng)
{
    const int level = rng.Range(level_lo, level_hi);
    const int t = rng.Range(0, to_ms);
    Clink(b, Ms(t), level, rng);
}

// Many voices shouting at once, swelling and falling away.
void Roar(Buffer& b, int at, int len_ms, int level, Noise& rng, Pan pan = {})
{
    BandPass bands[3] = {{280, 900}, {500, 1500}, {900, 2400}};
    const int len = Ms(len_ms), step = Ms(70);
    int64_t swell = 16384, target = 16384;
    const int64_t compensation = NoiseCompensation(900) * 2;
    for (int i = 0; i < len; ++i) {
        if (i % step == 0)
            target = rng.Range(9000, 32768);
        swell += (target - swell) / 600;
        const int32_t x = rng.Sample();
        int64_t y = 0;
        for (auto& band : bands)
            y += band(x);
        y = y * compensation / 256 * swell >> 15;
        const int edge = std::min(i, len - 1 - i);
        y = y * Rise(edge, Ms(400)) >> 15;
        b.Add(at + i, Level(y, level), pan.left, pan.right);
    }
}

// The tick of a hoof on a hard road and the thud on turf.
void Hoof(Buffer& b, int at, int level, Noise& rng)
{
    NoiseBurst(b, at, 80, 1, 13, rng.Range(700, 1100), 100, level, rng);
    Tone(b, at, 50, rng.Range(260, 360) * int64_t(1000), 170000, 1, 12, Level(level, 350));
    NoiseBurst(b, at, 10, 0, 2, 6000, 0, Level(level, 180), rng);
}

enum class Gait { Walk, Trot, Gallop };

// One horse for `len_ms`: its hooves in the gait's rhythm, its own tempo.
void Horse(Buffer& b, int at, int len_ms, Gait gait, int level, Noise& rng)
{
    static const int kWalk[] = {0, 250, 500, 750};
    static const int kTrot[] = {0, 14, 500, 516};
    static const int kGallop[] = {0, 230, 410, 530};
    const int* beats = gait == Gait::Walk ? kWalk : gait == Gait::Trot ? kTrot : kGallop;
    const int period = gait == Gait::Walk ? rng.Range(950, 1150) : gait == Gait::Trot ? rng.Range(680, 780)
                                                                                      : rng.Range(400, 460);
    int t = rng.Range(0, period);
    while (t < len_ms) {
        for (int k = 0; k < 4; ++k) {
            const int part = rng.Range(600, 1000);
            const int off = rng.Range(-6, 6);
            Hoof(b, at + Ms(t + beats[k] * period / 1000 + off), Level(level, part), rng);
        }
        t += period;
    }
}

// Feet on a dusty road.
void Step(Buffer& b, int at, int level, Noise& rng)
{
    NoiseBurst(b, at, 130, 8, 40, 2400, 250, level, rng);
    NoiseBurst(b, at, 60, 1, 12, 600, 0, Level(level, 400), rng);
}

void Snare(Buffer& b, int at, int level, Noise& rng, Pan pan = {})
{
    NoiseBurst(b, at, 180, 0, 50, 7500, 1400, level, rng, pan);
    Tone(b, at, 90, 205000, 170000, 0, 28, Level(level, 650), {1000, 350}, pan);
    NoiseBurst(b, at + Ms(3), 230, 2, 80, 4800, 2600, Level(level, 300), rng, pan);
}

void BassDrum(Buffer& b, int at, int level, Noise& rng, Pan pan = {})
{
    Tone(b, at, 450, 98000, 52000, 2, 170, level, {1000, 200}, pan);
    NoiseBurst(b, at, 60, 0, 14, 700, 0, Level(level, 300), rng, pan);
}

// A press roll on the snare, swelling from `from` to `to` (thousandths of `level`).
void Roll(Buffer& b, int at, int len_ms, int level, int from, int to, Noise& rng, Pan pan = {})
{
    for (int t = 0, k = 0; t < len_ms; t += 34, ++k) {
        const int swell = from + (to - from) * t / std::max(len_ms, 1);
        NoiseBurst(b, at + Ms(t), 90, 0, 30, 7500, 1400, Level(level, swell * (k % 2 ? 430 : 520) / 1000), rng, pan);
    }
}

// Low noise whose loudness drifts slowly, faded in and out over `fade_ms`: wheels
// on a dirt road, water along a hull, the shuffle of a column.
void NoiseBed(Buffer& b, int at, int len_ms, int low_pass, int drift_hz, int64_t base, int64_t floor, int fade_ms,
              int level, Noise& rng)
{
    LowPass lp(low_pass), drift(drift_hz);
    const int len = Ms(len_ms);
    const int64_t compensation = NoiseCompensation(low_pass);
    for (int i = 0; i < len; ++i) {
        int64_t y = int64_t(lp(rng.Sample())) * compensation / 256;
        const int64_t w = base + drift(rng.Sample()) * NoiseCompensation(drift_hz) / 256 / 3;
        y = y * std::clamp<int64_t>(w, floor, 32768) >> 15;
        const int edge = std::min(i, len - 1 - i);
        b.Add(at + i, Level(y * Rise(edge, Ms(fade_ms)) >> 15, level));
    }
}

void Rumble(Buffer& b, int at, int len_ms, int level, Noise& rng)
{
    NoiseBed(b, at, len_ms, 75, 3, 24000, 6000, 300, level, rng);
}

void Wash(Buffer& b, int at, int len_ms, int level, Noise& rng)
{
    NoiseBed(b, at, len_ms, 500, 2, 20000, 4000, 500, level, rng);
}

// A dry axle or oarlock: a rough, gliding tone.
void Creak(Buffer& b, int at, int len_ms, int64_t from, int64_t to, int level, Noise& rng)
{
    LowPass grain(60);
    const int len = Ms(len_ms);
    uint32_t phase = 0;
    for (int i = 0; i < len; ++i) {
        const int64_t f = from + (to - from) * i / len;
        // A sawtooth-like tone from its first five partials.
        int64_t tone = 0;
        for (int k = 1; k <= 5; ++k)
            tone += Sine(phase * uint32_t(k)) / k;
        phase += PhaseStep(f);
        int64_t rough = std::abs(grain(rng.Sample())) * NoiseCompensation(60) / 256;
        rough = std::min<int64_t>(rough, 32768);
        const int edge = std::min(i, len - 1 - i);
        b.Add(at + i, Level((tone * rough >> 15) * Rise(edge, Ms(40)) >> 15, level));
    }
}

void Splash(Buffer& b, int at, int len_ms, int level, Noise& rng)
{
    NoiseBurst(b, at, len_ms, 50, len_ms / 3, 5000, 350, level, rng);
    NoiseBurst(b, at, len_ms / 2, 10, len_ms / 6, 900, 0, Level(level, 500), rng);
}

// ---------------------------------------------------------------- instruments

// A bugle note: a brass tone whose upper partials speak a little after the first,
// scooping up to pitch, with a slight vibrato on long notes.
void Bugle(Buffer& b, int at, int len_ms, int64_t note, int level, Noise& rng, Pan pan = {})
{
    static const int kPartials[] = {1000, 760, 600, 430, 300, 190, 120, 70};
    const int len = Ms(len_ms);
    const int release = std::min(Ms(70), len / 3);
    uint32_t phase[8] = {};
    uint32_t vibrato = 0;
    BandPass breath(1800, 6000);
    for (int i = 0; i < len; ++i) {
        int64_t f = note;
        if (i < Ms(45))
            f = note * (970 + 30 * i / Ms(45)) / 1000;
        if (i > Ms(220))
            f += note * Sine(vibrato) / 32768 * 4 / 1000;
        vibrato += PhaseStep(5200);
        int64_t sum = 0;
        for (int k = 0; k < 8; ++k) {
            const int32_t speak = Rise(i, Ms(12 + 7 * k));
            sum += int64_t(Sine(phase[k])) * kPartials[k] / 1000 * speak >> 15;
            phase[k] += PhaseStep(f * (k + 1));
        }
        sum += breath(rng.Sample()) / 40;
        int32_t envelope = Rise(i, Ms(20));
        if (i > len - release)
            envelope = int32_t(int64_t(envelope) * (len - i) / release);
        b.Add(at + i, Level(sum * envelope >> 15, level), pan.left, pan.right);
    }
}

// A fife note: a nearly pure, breathy tone with a vibrato once it is held.
void Fife(Buffer& b, int at, int len_ms, int64_t note, int level, Noise& rng, Pan pan = {})
{
    const int len = Ms(len_ms) - Ms(14); // a small gap: each note is tongued
    if (len <= 0)
        return;
    uint32_t phase[3] = {};
    uint32_t vibrato = 0;
    BandPass breath(2500, 7000);
    for (int i = 0; i < len; ++i) {
        int64_t f = note;
        if (i > Ms(130))
            f += note * Sine(vibrato) / 32768 * 5 / 1000;
        vibrato += PhaseStep(5600);
        int64_t sum = Sine(phase[0]) + Sine(phase[1]) * 16 / 100 + Sine(phase[2]) * 7 / 100;
        phase[0] += PhaseStep(f);
        phase[1] += PhaseStep(2 * f);
        phase[2] += PhaseStep(3 * f);
        sum += breath(rng.Sample()) / 14;
        int32_t envelope = Rise(i, Ms(16));
        if (i > len - Ms(25))
            envelope = int32_t(int64_t(envelope) * (len - i) / Ms(25));
        b.Add(at + i, Level(sum * envelope >> 15, level), pan.left, pan.right);
    }
}

// Notes by name ("D5", "F#6"), in thousandths of a hertz, equal temperament from
// A4 = 440 Hz through a table of one octave.
int64_t Note(const std::string& name)
{
    static const int64_t kOctave4[] = {261626, 277183, 293665, 311127, 329628, 349228,
                                       369994, 391995, 415305, 440000, 466164, 493883};
    static const std::map<char, int> kStep = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    int step = kStep.at(name[0]);
    size_t at = 1;
    if (name[at] == '#')
        ++step, ++at;
    else if (name[at] == 'b')
        --step, ++at;
    const int octave = name[at] - '0';
    step = (step + 12) % 12;
    int64_t f = kOctave4[step];
    for (int o = 4; o < octave; ++o)
        f *= 2;
    for (int o = octave; o < 4; ++o)
        f /= 2;
    return f;
}

// A tune written as "note length" pairs, lengths in sixteenths; "R" rests.
struct Written {
    int64_t note; // 0 for a rest
    int sixteenths;
};

std::vector<Written> Parse(const std::string& text)
{
    std::istringstream in(text);
    std::vector<Written> out;
    std::string name;
    int length;
    while (in >> name) {
        if (name == "|")
            continue;
        in >> length;
        out.push_back({name == "R" ? 0 : Note(name), length});
    }
    return out;
}

// ---------------------------------------------------------------- the sounds

using Maker = std::function<std::vector<uint8_t>(Noise&)>;

std::vector<uint8_t> Mono(Buffer& b, int peak, int fade_out_ms = 200)
{
    b.Fade(0, fade_out_ms);
    return WaveBytes(1, kRate, b.Normalized(peak));
}

std::vector<uint8_t> Stereo(Buffer& b, int peak, int fade_out_ms = 300)
{
    b.Fade(0, fade_out_ms);
    return WaveBytes(2, kRate, b.Normalized(peak));
}

std::vector<uint8_t> RifleVolley(Noise& rng, int v)
{
    Buffer b(1, Ms(2700));
    Volley(b, Ms(20), 14 + 6 * v, 450 + 220 * v, 30, 3800, 6200, 700, rng);
    b.Echo(310 + 40 * v, 9000, 2);
    b.Echo(880, 3500, 1);
    return Mono(b, 24000, 500);
}

std::vector<uint8_t> MusketVolley(Noise& rng, int v)
{
    Buffer b(1, Ms(3000));
    Volley(b, Ms(20), 20 + 4 * v, 900, 90, 2200, 4000, 1100, rng);
    b.Echo(350, 9500, 2);
    b.Echo(950, 4000, 1);
    return Mono(b, 24000, 500);
}

std::vector<uint8_t> Carbines(Noise& rng, int v)
{
    Buffer b(1, Ms(2300));
    const int shots = 8 + 3 * v;
    for (int i = 0; i < shots; ++i) {
        const int t = Ms(20 + rng.Range(0, 1200));
        const int brightness = rng.Range(5200, 7500);
        const int level = rng.Range(500, 950);
        Shot(b, t, level, brightness, 450, rng);
        if (rng.Range(0, 2) == 0) {
            const int echo_brightness = rng.Range(5200, 7500);
            const int echo_level = rng.Range(400, 800);
            const int after = rng.Range(60, 120);
            Shot(b, t + Ms(after), echo_level, echo_brightness, 450, rng);
        }
    }
    b.Echo(290, 8000, 2);
    return Mono(b, 21000, 400);
}

std::vector<uint8_t> Pistols(Noise& rng, int v)
{
    Buffer b(1, Ms(2000));
    if (v == 0) {
        for (int i = 0; i < 5; ++i) {
            const int level = rng.Range(500, 1000);
            const int t = rng.Range(0, 1100);
            Shot(b, Ms(20 + t), level, 7000, 300, rng);
        }
    } else {
        // Shotguns: two broad blasts and a late one.
        for (int t : {20, 160, 900}) {
            const int level = rng.Range(800, 1000);
            const int late = rng.Range(0, 40);
            Shot(b, Ms(t + late), level, 3000, 1500, rng);
        }
    }
    b.Echo(280, 8000, 2);
    return Mono(b, 19000, 400);
}

std::vector<uint8_t> FieldGuns(Noise& rng, int v)
{
    Buffer b(1, Ms(3800));
    for (int gun = 0; gun <= v; ++gun) {
        const int level = rng.Range(800, 1000);
        const int gap = rng.Range(0, 200);
        Cannon(b, Ms(10 + gun * (520 + gap)), level, 1, rng);
    }
    b.Echo(420, 11000, 2);
    b.Echo(1150, 5000, 1);
    return Mono(b, 28000, 700);
}

std::vector<uint8_t> HeavyGuns(Noise& rng, int v)
{
    Buffer b(1, Ms(4600));
    Cannon(b, Ms(10), 1000, 2, rng);
    if (v == 1)
        Cannon(b, Ms(1300), 800, 2, rng);
    b.Echo(500, 12000, 2);
    b.Echo(1400, 6000, 1);
    return Mono(b, 29000, 900);
}

std::vector<uint8_t> BallsStriking(Noise& rng, int v, int64_t whizz_from, int64_t whizz_to, int thuds, int thud_low)
{
    Buffer b(1, Ms(1900));
    for (int i = 0; i < 3 + 2 * v; ++i) {
        const int pitch = rng.Range(-200, 200);
        const int level = rng.Range(300, 700);
        const int t = rng.Range(0, 900);
        Whizz(b, Ms(t), level, whizz_from + pitch * 1000, whizz_to, rng);
    }
    for (int i = 0; i < thuds; ++i) {
        const int low = rng.Range(0, 300);
        const int level = rng.Range(400, 1000);
        const int t = rng.Range(100, 1400);
        Thud(b, Ms(t), level, thud_low + low, rng);
    }
    // Splinters off a fence rail or a tree.
    for (int i = 0; i < 2 + v; ++i) {
        const int level = rng.Range(300, 600);
        const int t = rng.Range(150, 1300);
        NoiseBurst(b, Ms(t), 60, 0, 9, 6500, 1500, level, rng);
    }
    return Mono(b, 16000, 300);
}

std::vector<uint8_t> ShellBurst(Noise& rng, int v, int size)
{
    Buffer b(1, Ms(3200 + 900 * size));
    int at = Ms(10);
    if (v != 1) {
        // The shell coming in.
        Tone(b, 0, 520, 1900000 - 200000 * size, 800000, 300, 800, 220, {1000, 200});
        at = Ms(500);
    }
    NoiseBurst(b, at, 70, 0, 6, 7000, 0, 800, rng);
    NoiseBurst(b, at, 1200 + 800 * size, 2, 260 + 200 * size, 300 - 80 * size, 0, 1300, rng);
    Tone(b, at, 600, 70000, 34000, 2, 200 + 150 * size, 900);
    Debris(b, at + Ms(120), 1300 + 500 * size, 25 + 20 * size + 10 * v, 450, rng);
    b.Echo(460, 10000, 2);
    return Mono(b, 27000 + 1000 * (size - 1), 700);
}

std::vector<uint8_t> InfantryMelee(Noise& rng, int v)
{
    Buffer b(1, Ms(3600));
    Roar(b, 0, 3600, 380, rng);
    for (int i = 0; i < 14 + 4 * v; ++i)
        ClangAt(b, 150, 3000, 900, 1600, 110, 230, 250, 600, rng);
    for (int i = 0; i < 8; ++i) {
        const int level = rng.Range(400, 900);
        const int t = rng.Range(150, 3100);
        Thud(b, Ms(t), level, 500, rng);
    }
    for (int i = 0; i < 2 + v; ++i) {
        const int level = rng.Range(600, 1000);
        const int t = rng.Range(100, 2800);
        Shot(b, Ms(t), level, 5000, 700, rng);
    }
    return Mono(b, 22000, 500);
}

std::vector<uint8_t> CavalryMelee(Noise& rng, int v)
{
    Buffer b(1, Ms(3600));
    Roar(b, 0, 3600, 300, rng);
    for (int horse = 0; horse < 4; ++horse)
        Horse(b, 0, 3400, v ? Gait::Gallop : Gait::Trot, 380, rng);
    for (int i = 0; i < 12 + 3 * v; ++i)
        ClangAt(b, 150, 3000, 1800, 2700, 200, 330, 250, 550, rng);
    for (int i = 0; i < 2; ++i) {
        const int level = rng.Range(500, 800);
        const int t = rng.Range(300, 2800);
        Shot(b, Ms(t), level, 7000, 300, rng);
    }
    return Mono(b, 22000, 500);
}

std::vector<uint8_t> Marching(Noise& rng, int v)
{
    Buffer b(1, Ms(4200));
    const int beat = 545; // 110 steps a minute
    Wash(b, 0, 4200, 160, rng); // the shuffle and dust of the column between the steps
    for (int t = 0; t < 4000; t += beat)
        for (int man = 0; man < 24; ++man) {
            const int level = rng.Range(100, 260);
            const int off = rng.Range(-45, 45);
            Step(b, Ms(t + off + 20), level, rng);
        }
    if (v == 0) {
        // The drummer's cadence: an accent on each step, a tap between, a roll every second bar.
        for (int t = 0, n = 0; t < 4000; t += beat, ++n) {
            Snare(b, Ms(t), n % 2 ? 620 : 900, rng);
            Snare(b, Ms(t + beat * 3 / 4), 420, rng);
            if (n % 4 == 3)
                Roll(b, Ms(t + beat / 4), beat / 2, 700, 500, 900, rng);
        }
    } else {
        for (int i = 0; i < 14; ++i)
            ClinkAt(b, 3900, 150, 300, rng);
    }
    b.Fade(150, 0);
    return Mono(b, 14000, 500);
}

std::vector<uint8_t> Cavalry(Noise& rng, int v)
{
    Buffer b(1, Ms(4000));
    // Two horses near by carry the rhythm; the troop behind them makes the rumble.
    for (int horse = 0; horse < 7; ++horse)
        Horse(b, 0, 3900, v ? Gait::Gallop : Gait::Trot, horse < 2 ? 1000 : rng.Range(300, 550), rng);
    for (int i = 0; i < 12; ++i)
        ClinkAt(b, 3800, 120, 260, rng);
    b.Fade(200, 0);
    return Mono(b, 15000, 600);
}

std::vector<uint8_t> Rider(Noise& rng)
{
    Buffer b(1, Ms(2600));
    Horse(b, 0, 2500, Gait::Trot, 1000, rng);
    for (int i = 0; i < 5; ++i)
        Clink(b, Ms(rng.Range(0, 2400)), 180, rng);
    return Mono(b, 13000, 400);
}

// Horses drawing wheels: the rumble of the wheels and the team's hooves.
void Team(Buffer& b, int len_ms, int rumble, int horses, Gait gait, Noise& rng)
{
    Rumble(b, 0, len_ms, rumble, rng);
    for (int horse = 0; horse < horses; ++horse)
        Horse(b, 0, len_ms - 100, gait, rng.Range(500, 800), rng);
}

std::vector<uint8_t> GunTeam(Noise& rng)
{
    Buffer b(1, Ms(4200));
    Team(b, 4200, 700, 6, Gait::Trot, rng);
    for (int i = 0; i < 16; ++i)
        ClinkAt(b, 4000, 150, 320, rng);
    return Mono(b, 15000, 600);
}

std::vector<uint8_t> Wagons(Noise& rng)
{
    Buffer b(1, Ms(4600));
    Team(b, 4600, 800, 4, Gait::Walk, rng);
    for (int t = 300; t < 4200; t += 1150) {
        const int64_t pitch = rng.Range(480, 620) * int64_t(1000);
        const int late = rng.Range(0, 200);
        Creak(b, Ms(t + late), 320, pitch, 400000, 260, rng);
    }
    return Mono(b, 14000, 600);
}

std::vector<uint8_t> Gunboat(Noise& rng)
{
    Buffer b(1, Ms(4600));
    Wash(b, 0, 4600, 600, rng);
    Tone(b, 0, 4600, 46000, 46000, 400, 1000000, 700, {1000, 500, 300});
    for (int t = 0; t < 4400; t += 330)
        NoiseBurst(b, Ms(t), 200, 12, 55, 3000, 300, (t / 330) % 2 ? 450 : 650, rng);
    for (int t = 150; t < 4400; t += 640)
        Splash(b, Ms(t + rng.Range(0, 60)), 380, 420, rng);
    return Mono(b, 15000, 700);
}

std::vector<uint8_t> Rowing(Noise& rng)
{
    Buffer b(1, Ms(4600));
    Wash(b, 0, 4600, 450, rng);
    for (int t = 200; t < 4200; t += 1450) {
        Creak(b, Ms(t), 220, 330000, 260000, 200, rng);
        Splash(b, Ms(t + 180), 650, 900, rng);
        Splash(b, Ms(t + 230), 550, 600, rng);
    }
    return Mono(b, 13000, 700);
}

// Bugle calls: notes as "note sixteenths" at a tempo.
void Call(Buffer& b, int at, const std::string& tune, int sixteenth_ms, int level, Noise& rng, Pan pan = {})
{
    int t = at;
    for (const Written& w : Parse(tune)) {
        const int len = w.sixteenths * sixteenth_ms;
        if (w.note)
            Bugle(b, Ms(t), len - 20, w.note, level, rng, pan);
        t += len;
    }
}

std::vector<uint8_t> Cover(Noise& rng)
{
    Buffer b(2, Ms(4200));
    Roll(b, 0, 1500, 1600, 150, 1000, rng, {22000, 32768});
    Snare(b, Ms(1500), 1300, rng, {22000, 32768});
    BassDrum(b, Ms(1500), 1000, rng);
    Call(b, 1550, "G4 1 C5 1 E5 1 G5 5 | E5 1 G5 1 C6 8", 95, 750, rng, {32768, 26000});
    BassDrum(b, Ms(1550 + 9 * 95), 900, rng);
    b.Echo(140, 6000, 2);
    return Stereo(b, 24000, 500);
}

std::vector<uint8_t> Victory(Noise& rng, char side)
{
    Buffer b(2, Ms(6200));
    if (side == 'n') {
        // A drawn field: a slow call over a muffled drum.
        for (int t = 0; t < 5600; t += 1100)
            BassDrum(b, Ms(t), 500, rng);
        Call(b, 400, "G4 6 C5 2 E5 8 | C5 6 E5 2 G5 12 | E5 4 C5 4 G4 16", 120, 850, rng, {30000, 30000});
        b.Echo(260, 9000, 3);
        return Stereo(b, 21000, 900);
    }
    Roar(b, Ms(200), 5800, 300, rng, {26000, 32768});
    Roll(b, 0, 900, 650, 300, 1000, rng, {24000, 32768});
    BassDrum(b, Ms(900), 1000, rng);
    if (side == 'u')
        Call(b, 950, "C5 1 C5 1 C5 1 E5 3 G5 2 | E5 1 G5 1 C6 4 G5 2 | E5 2 G5 2 C6 12", 105, 1000, rng,
             {32768, 27000});
    else
        Call(b, 950, "G4 2 C5 2 E5 2 G5 4 | G5 1 E5 1 C5 2 E5 2 G5 2 | C6 3 G5 1 C6 14", 105, 1000, rng,
             {32768, 27000});
    for (int t = 950; t < 4700; t += 420)
        Snare(b, Ms(t), 450, rng, {24000, 32768});
    BassDrum(b, Ms(4400), 900, rng);
    b.Echo(150, 6500, 2);
    return Stereo(b, 24000, 800);
}

// A march for two fifes, a snare and a bass drum in 2/4: two bars of drums, then
// the first strain twice, the second twice and the first once more.
struct March {
    int tempo; // quarter notes a minute
    const char* a;
    const char* b;
    const char* harmony_b; // the second fife's part for the second strain
};

std::vector<uint8_t> MarchTrack(Noise& rng, const March& march)
{
    const int sixteenth = 15000 / march.tempo; // ms
    const int bar = 8 * sixteenth;
    const int bars = 2 + 5 * 8 + 1;
    Buffer b(2, Ms(bars * bar + 1500));
    const Pan first{32768, 21000}, second{21000, 32768}, drums{25000, 32768};

    // Drums: accents on the beats, taps between, a roll into each strain's last bar.
    for (int n = 0; n < bars; ++n) {
        const int t = n * bar;
        BassDrum(b, Ms(t), 800, rng);
        BassDrum(b, Ms(t + 4 * sixteenth), 650, rng);
        if (n == bars - 1) {
            Snare(b, Ms(t), 950, rng, drums);
            break;
        }
        const bool roll = n == 1 || (n >= 2 && (n - 2) % 8 == 7);
        if (roll) {
            Roll(b, Ms(t), 6 * sixteenth, 700, 400, 1000, rng, drums);
            Snare(b, Ms(t + 6 * sixteenth), 900, rng, drums);
            continue;
        }
        Snare(b, Ms(t - 30), 250, rng, drums); // flam
        Snare(b, Ms(t), 900, rng, drums);
        Snare(b, Ms(t + 2 * sixteenth), 450, rng, drums);
        Snare(b, Ms(t + 3 * sixteenth), 500, rng, drums);
        Snare(b, Ms(t + 4 * sixteenth), 800, rng, drums);
        Snare(b, Ms(t + 6 * sixteenth), 450, rng, drums);
        if (n % 2)
            Snare(b, Ms(t + 7 * sixteenth), 400, rng, drums);
    }

    auto play = [&](const char* tune, int from_bar, int level, Pan pan) {
        int t = from_bar * bar;
        for (const Written& w : Parse(tune)) {
            if (w.note)
                Fife(b, Ms(t), w.sixteenths * sixteenth, w.note, level, rng, pan);
            t += w.sixteenths * sixteenth;
        }
    };
    const int strains[] = {0, 0, 1, 1, 0};
    for (int s = 0; s < 5; ++s) {
        const int from = 2 + 8 * s;
        play(strains[s] ? march.b : march.a, from, 1000, first);
        play(strains[s] ? march.harmony_b : march.a, from, strains[s] ? 650 : 700, second);
    }
    b.Echo(95, 5000, 2);
    return Stereo(b, 13000, 1200);
}

const March kMarches[] = {
    {112,
     "D5 2 F#5 2 A5 2 F#5 2 | A5 3 B5 1 A5 2 F#5 2 | G5 2 B5 2 D6 2 B5 2 | A5 4 F#5 4 | "
     "E5 2 G5 2 B5 2 G5 2 | F#5 3 G5 1 A5 2 D6 2 | C#6 2 A5 2 E5 2 C#6 2 | D6 4 R 4",
     "A5 2 D6 2 F#6 2 D6 2 | E6 3 D6 1 C#6 2 A5 2 | B5 2 D6 2 G6 2 D6 2 | F#6 4 D6 4 | "
     "E6 2 C#6 2 A5 2 C#6 2 | D6 3 B5 1 G5 2 B5 2 | A5 2 F#5 2 E5 2 C#6 2 | D6 6 R 2",
     "F#5 2 A5 2 D6 2 A5 2 | C#6 3 B5 1 A5 2 F#5 2 | G5 2 B5 2 D6 2 B5 2 | D6 4 A5 4 | "
     "C#6 2 A5 2 E5 2 A5 2 | B5 3 G5 1 E5 2 G5 2 | F#5 2 D5 2 C#5 2 E5 2 | F#5 6 R 2"},
    {120,
     "G5 3 A5 1 B5 3 C6 1 | D6 4 B5 4 | C6 3 B5 1 A5 3 G5 1 | A5 4 D5 4 | "
     "G5 3 A5 1 B5 3 C6 1 | D6 3 E6 1 D6 2 B5 2 | A5 3 B5 1 A5 2 F#5 2 | G5 6 R 2",
     "B5 2 D6 2 G6 4 | F#6 3 E6 1 D6 4 | E6 2 C6 2 A5 4 | D6 3 C6 1 B5 4 | "
     "B5 2 D6 2 G6 4 | A6 3 G6 1 F#6 2 E6 2 | D6 3 E6 1 F#6 2 A5 2 | G5 6 R 2",
     "G5 2 B5 2 D6 4 | D6 3 C6 1 B5 4 | C6 2 A5 2 F#5 4 | B5 3 A5 1 G5 4 | "
     "G5 2 B5 2 D6 4 | F#6 3 E6 1 D6 2 C6 2 | B5 3 C6 1 D6 2 F#5 2 | G5 6 R 2"},
    {104,
     "E5 2 G5 2 B5 2 E6 2 | D6 3 B5 1 A5 2 G5 2 | F#5 2 A5 2 D6 2 A5 2 | B5 4 E5 4 | "
     "E5 2 G5 2 B5 2 E6 2 | G6 3 F#6 1 E6 2 D6 2 | B5 2 A5 2 G5 2 F#5 2 | E5 6 R 2",
     "G5 2 B5 2 D6 4 | C6 3 B5 1 A5 4 | F#5 2 A5 2 C6 4 | B5 3 A5 1 G5 4 | "
     "E6 2 D6 2 B5 2 G5 2 | A5 3 B5 1 C6 2 E6 2 | D6 2 B5 2 A5 2 F#5 2 | E5 6 R 2",
     "E5 2 G5 2 B5 4 | A5 3 G5 1 F#5 4 | D5 2 F#5 2 A5 4 | G5 3 F#5 1 E5 4 | "
     "C6 2 B5 2 G5 2 E5 2 | F#5 3 G5 1 A5 2 C6 2 | B5 2 G5 2 F#5 2 D#5 2 | E5 6 R 2"},
};

const char* const kMusicNames[] = {"Music/Marrow River.wav", "Music/Signal Hill.wav", "Music/Kessick Road.wav"};

// One table: the letter of each sound kind, its file stem and its variants.
struct Kind {
    char letter;
    const char* stem;
    int variants;
    std::function<std::vector<uint8_t>(Noise&, int)> make;
};

const std::vector<Kind>& Weapons()
{
    static const std::vector<Kind> kinds = {
        {'A', "Weapon", 3, FieldGuns},
        {'C', "Weapon", 2, Carbines},
        {'H', "Weapon", 2, HeavyGuns},
        {'I', "Weapon", 3, RifleVolley},
        {'M', "Weapon", 2, MusketVolley},
        {'P', "Weapon", 2, Pistols},
        {'A', "Explosion", 3, [](Noise& r, int v) { return ShellBurst(r, v, 1); }},
        {'C', "Explosion", 2, [](Noise& r, int v) { return BallsStriking(r, v, 2900000, 1100000, 8, 500); }},
        {'H', "Explosion", 2, [](Noise& r, int v) { return ShellBurst(r, v, 2); }},
        {'I', "Explosion", 3, [](Noise& r, int v) { return BallsStriking(r, v, 2600000, 900000, 14, 450); }},
        {'M', "Explosion", 2, [](Noise& r, int v) { return BallsStriking(r, v, 1500000, 600000, 16, 350); }},
        {'P', "Explosion", 2, [](Noise& r, int v) { return BallsStriking(r, v, 3000000, 1300000, 5, 600); }},
    };
    return kinds;
}

const std::vector<Kind>& Others()
{
    static const std::vector<Kind> kinds = {
        {'i', "Melee", 2, InfantryMelee},
        {'c', "Melee", 2, CavalryMelee},
        {'A', "Movement", 1, [](Noise& r, int) { return GunTeam(r); }},
        {'B', "Movement", 1, [](Noise& r, int) { return Rowing(r); }},
        {'C', "Movement", 2, Cavalry},
        {'G', "Movement", 1, [](Noise& r, int) { return Gunboat(r); }},
        {'I', "Movement", 2, Marching},
        {'L', "Movement", 1, [](Noise& r, int) { return Rider(r); }},
        {'U', "Movement", 1, [](Noise& r, int) { return Wagons(r); }},
    };
    return kinds;
}

// FNV-1a of the file's name: each file has its own noise.
uint32_t Seed(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

std::string KindName(const Kind& kind, int variant)
{
    return std::string("Media/") + kind.letter + kind.stem + std::to_string(variant) + ".wav";
}

const std::map<std::string, Maker>& Makers()
{
    static const std::map<std::string, Maker> makers = [] {
        std::map<std::string, Maker> m;
        for (const auto* list : {&Weapons(), &Others()})
            for (const Kind& kind : *list)
                for (int v = 0; v < kind.variants; ++v)
                    m[KindName(kind, v)] = [&kind, v](Noise& rng) { return kind.make(rng, v); };
        m["Media/cover.wav"] = Cover;
        m["Media/uvictory.wav"] = [](Noise& r) { return Victory(r, 'u'); };
        m["Media/cvictory.wav"] = [](Noise& r) { return Victory(r, 'c'); };
        m["Media/nvictory.wav"] = [](Noise& r) { return Victory(r, 'n'); };
        for (int i = 0; i < 3; ++i)
            m[kMusicNames[i]] = [i](Noise& r) { return MarchTrack(r, kMarches[i]); };
        return m;
    }();
    return makers;
}

} // namespace

const SoundTable& Table()
{
    static const SoundTable table = [] {
        SoundTable t{};
        for (const Kind& kind : Weapons())
            t.weapon[kind.letter - 'A'] = kind.variants;
        for (const Kind& kind : Others()) {
            if (kind.letter == 'i')
                t.melee[0] = kind.variants;
            else if (kind.letter == 'c')
                t.melee[1] = kind.variants;
            else
                t.movement[kind.letter - 'A'] = kind.variants;
        }
        // Weapon codes with a sound of their own; the rest sound as guns ("A") or
        // small arms ("I") by the unit that carries them.
        const char* substitution = "CCCHHHHHHH00M00P00P0HH00HH";
        for (int i = 0; i < 26; ++i)
            t.substitution[i] = substitution[i];
        return t;
    }();
    return table;
}

std::string SoundsDatText()
{
    const SoundTable& t = Table();
    std::ostringstream out;
    for (int i = 0; i < 26; ++i)
        out << t.weapon[i] << (i % 13 == 12 ? "\n" : " ");
    out << t.melee[0] << ' ' << t.melee[1] << '\n';
    for (int i = 0; i < 26; ++i)
        out << t.movement[i] << (i % 13 == 12 ? "\n" : " ");
    for (int i = 0; i < 26; ++i)
        out << t.substitution[i] << (i == 25 ? "\n" : " ");
    return out.str();
}

std::vector<std::string> FileNames()
{
    std::vector<std::string> names = {"Data/sounds.dat"};
    for (const auto& [name, maker] : Makers())
        names.push_back(name);
    return names;
}

GeneratedFile Make(const std::string& path)
{
    if (path == "Data/sounds.dat") {
        const std::string text = SoundsDatText();
        return {path, std::vector<uint8_t>(text.begin(), text.end())};
    }
    const auto found = Makers().find(path);
    if (found == Makers().end())
        return {path, {}};
    Noise rng(Seed(path));
    return {path, found->second(rng)};
}

} // namespace soundgen
