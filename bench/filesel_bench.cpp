// The file selection's speed: the head of the demo scenario, of a scenario the size
// of one on a 500 x 500 map (its unit records and A/I scripts before the designer
// line), and of a 50 MB saved battle; and listing 1,000 saved battles by date, bare
// and through the dialog's Old (by Date) button. Goals: the saved battle under
// 0.1 ms, the large scenario under 20 ms, the listing under 50 ms.
#include "QtBenchMain.h"
#include "foundation/Startup.h"
#include "model/BattleHead.h"
#include "shell/FileSelDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scenario as large as one on a 500 x 500 map: 40,000 unit records, 400 A/I
// scripts of 40 lines, a designer and a description of 20 lines.
const std::string& LargeScenario()
{
    static const std::string text = [] {
        std::string s = "19\nThe Long Valley\n1863 7 1 5 0 1 0 1 40\n";
        for (int i = 0; i < 10; ++i)
            s += "0 0 0 0 0 0 0 0 0 0 0 0\n";
        for (int i = 0; i < 40000; ++i)
            s += "1 3.4." + std::to_string(i % 97) + " 2 2 370 0 0 512 0 " + std::to_string(i % 500) + " " +
                 std::to_string(i / 80) + "\n";
        s += "0\n400 scripts\n";
        for (int script = 0; script < 400; ++script) {
            s += "40 lines\n";
            for (int line = 0; line < 40; ++line)
                s += "3.2 1863 7 1 6 0 140 213 3\n";
        }
        s += "A. Designer\n";
        for (int line = 0; line < 20; ++line)
            s += "The armies meet in the long valley.\\ Hold the ford until dusk.\n";
        return s;
    }();
    return text;
}

void HeadOf(benchmark::State& state, const std::string& bytes, bool scenario)
{
    for (auto _ : state) {
        std::istringstream in(bytes);
        benchmark::DoNotOptimize(ReadBattleHead(in, scenario, 0));
    }
}

void DemoScenarioHead(benchmark::State& state)
{
    static const std::string demo = Slurp(std::string(KDX_GAME_DIR) + "/Scenarios/kessick.scn");
    if (demo.empty())
        state.SkipWithError("the demo scenario is missing");
    HeadOf(state, demo, true);
}
BENCHMARK(DemoScenarioHead)->Unit(benchmark::kMicrosecond);

void LargeScenarioHead(benchmark::State& state)
{
    HeadOf(state, LargeScenario(), true);
}
BENCHMARK(LargeScenarioHead)->Unit(benchmark::kMillisecond);

// The head of a 50 MB saved battle, read from the file as the dialog reads it.
void LargeSavedBattleHead(benchmark::State& state)
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string name = dir.path().toStdString() + "/large.btl";
        std::ofstream out(name, std::ios::binary);
        out << "19\nThe Long Valley\n1 0 1 Jul 1863 5 40\n";
        const std::string line(99, 'x');
        for (int i = 0; i < 500000; ++i)
            out << line << '\n';
        return name;
    }();
    for (auto _ : state) {
        std::ifstream in(path);
        benchmark::DoNotOptimize(ReadBattleHead(in, false, 0));
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}
BENCHMARK(LargeSavedBattleHead)->Unit(benchmark::kMicrosecond);

// A home folder with 1,000 saved battles of distinct times, made once.
class ThousandSaves
{
  public:
    ThousandSaves()
    {
        const std::string saves = m_dir.path().toStdString() + "/Saves";
        fs::create_directories(saves);
        const auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < 1000; ++i) {
            const std::string path = saves + "/battle " + std::to_string(i * 7919 % 1000) + ".btl";
            std::ofstream(path) << "19\nBattle " << i << "\n1 0 1 Jul 1863 5 " << (i % 40) << "\n";
            fs::last_write_time(path, now - std::chrono::seconds(i));
        }
        _GameHomeDirectory = m_dir.path().toStdString().c_str();
    }

  private:
    QTemporaryDir m_dir;
};

void UseThousandSaves()
{
    static ThousandSaves home;
}

void ListThousandSavesByDate(benchmark::State& state)
{
    UseThousandSaves();
    size_t listed = 0;
    for (auto _ : state)
        listed = FileSelDialog::ListFiles("Saves", ".btl", true).size();
    state.counters["files"] = static_cast<double>(listed);
}
BENCHMARK(ListThousandSavesByDate)->Unit(benchmark::kMillisecond);

// The dialog's Old (by Date): the listing, the list box filled and the newest shown.
void DialogOldByDate(benchmark::State& state)
{
    UseThousandSaves();
    FileSelDialog dialog("FileSelDialog", nullptr);
    for (auto _ : state) {
        dialog.Button(FileSelDialog::kOldByDate)->click();
        state.PauseTiming();
        dialog.Button(FileSelDialog::kNew)->click();
        state.ResumeTiming();
    }
}
BENCHMARK(DialogOldByDate)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
