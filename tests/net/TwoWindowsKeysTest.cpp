// The keys of a host that waits for one to start its battle, between three real
// game windows on 127.0.0.1: each key that comes is tried in its turn or its
// sender told, and the one that opens the battle starts it on every machine.
// Registered on its own with a time-out; elsewhere it skips itself.
#include "TwoWindows.h"

using namespace peertest;
using namespace twowindows;

namespace
{
// Another test file of the same unity batch has a Said of its own in the unnamed namespace.
using twowindows::Said;

// The host, started with "-h -o" and no file: the first key brings up the Open
// dialog, which stays up until a second key has come, then takes t3.btx.
std::string ChoosingHostScript()
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "file Saves/t3.btx after k\n"
           "portfile host.port\n"
           "wait c reb1 has the battle\n"
           "wait c reb2 has the battle\n"
           "phase 1 0 0\n"
           "write rebel.btl\n"
           "chat union turn\n"
           "wait c reb1 seen union turn\n"
           "wait c reb2 seen union turn\n"
           "move 11 10 11 9\n"
           "command 201\n"
           "phase 1 0 3\n"
           "command 201\n"
           "wait c reb1 turn two\n"
           "wait c reb2 turn two\n"
           "write union.btl\n"
           "chat bye\n";
}

// A Rebel caller: its answers to the Key Dialog, then the battle as it comes. The
// Commander (the first Rebel) plays the Rebel turn.
std::string RebelScript(const std::string& port, const std::string& name, const std::string& keys,
                        bool commander)
{
    std::string script = "timeout " + std::to_string(kScriptWait) +
                         "\n"
                         "dialog PlayerDialog OK 101=" +
                         name +
                         " 102=0\n"
                         "dialog IPAddressDialog OK 1001=127.0.0.1:" +
                         port + "\n" + keys +
                         "wait s\n"
                         "chat " +
                         name + " has the battle\n";
    if (commander)
        script += "phase 1 1 0\n"
                  "move 8 11 8 10\n"
                  "command 201\n"
                  "phase 1 1 3\n"
                  "command 201\n";
    script += "wait c union turn\n"
              "write rebel.btl\n"
              "chat " +
              name +
              " seen union turn\n"
              "phase 2 1 0\n";
    // A watcher has the turn's start once the Commander, who made it, says so.
    if (!commander)
        script += "wait c reb1 turn two\n";
    return script + "write union.btl\n"
                    "chat " +
           name +
           " turn two\n"
                    "wait c bye\n";
}

// The host resumes the network save t3.btx (enciphered with "vicksburg"), started
// "-h -o" with no file named. reb1 (the Rebel Commander) sends its key: the host's
// Open dialog comes up; while it is up reb2 joins and sends its key. Once the host
// has chosen the file (once), the keys are tried in the order they came:
// - reb1's key is right: it starts the battle on every machine, and reb2, whose
//   key was wrong, is told that its key was not taken; reb1 is told nothing;
// - reb1's key is wrong: reb1 is told and asked again (it cancels: the empty key
//   that may go to the running host changes nothing and is not announced), and
//   reb2's right key, tried on the same file, starts the battle.
// The battle is locked with the right key (the host's automatic saves), no box
// shows on the host, and all three machines hold the same battle after each turn.
TEST_F(TwoWindows, AWaitingHostTriesEveryKeyInTheOrderTheyCameOnceItsFileIsChosen)
{
    struct Way {
        const char* what;
        std::string reb1_keys;
        std::string reb2_keys;
        // The caller told, and the start of what its box says.
        const char* told;
        const char* told_box;
    };
    const std::string right = "dialog KeyDialog OK 101=vicksburg\n";
    const std::string wrong = "dialog KeyDialog OK 101=wrong\n";
    for (const Way& way : {Way{"reb1's key opens it", right, wrong, "reb2",
                               "script: box Multi-Player Message: The host's battle was started with another "
                               "player's encryption key"},
                           Way{"reb2's key opens it", wrong + "dialog KeyDialog Cancel\n", right, "reb1",
                               "script: box Multi-Player Message: The encryption key you sent did not open "
                               "the host's battle"}}) {
        SCOPED_TRACE(way.what);
        for (const char* home : {"union", "rebel", "second"})
            for (const char* name : {"host.port", "rebel.btl", "union.btl"})
                fs::remove(root_ / home / name);
        const fs::path saves = root_ / "union" / "Saves";
        fs::remove(saves / "t3.btx");
        ASSERT_TRUE(WriteNetworkSave(saves / "t3.btx", "vicksburg"));
        std::unique_ptr<LineProcess> host =
            StartWindow("union", ChoosingHostScript(), nullptr, {"-T", "-h", "-o"});
        const std::string port = HostPort(*host, "union");
        ASSERT_FALSE(port.empty()) << host->StandardError();
        std::unique_ptr<LineProcess> reb1 =
            StartWindow("rebel", RebelScript(port, "reb1", way.reb1_keys, true), nullptr, {"-T", "-c"});
        ASSERT_FALSE(host->WaitFor("script: file dialog Open left open", kStartMs).empty()) << Said(*host);
        std::unique_ptr<LineProcess> reb2 =
            StartWindow("second", RebelScript(port, "reb2", way.reb2_keys, false), nullptr, {"-T", "-c"});

        FinishWindows({{"host", host.get()}, {"reb1", reb1.get()}, {"reb2", reb2.get()}});
        EXPECT_GE(host->Lines("script: took k ").size(), 2u) << Said(*host);
        EXPECT_EQ(host->Lines("script: file dialog Open left open").size(), 1u) << Said(*host);
        EXPECT_TRUE(BoxesInPlay(*host).empty()) << "no box on the host: " << Said(*host);
        for (const auto& [name, caller] : {std::pair{"reb1", reb1.get()}, std::pair{"reb2", reb2.get()}}) {
            SCOPED_TRACE(name);
            const bool told = std::string(name) == way.told;
            EXPECT_EQ(caller->Lines("script: took K ").size(), told ? 1u : 0u) << Said(*caller);
            EXPECT_EQ(caller->Lines(way.told_box).size(), told ? 1u : 0u) << Said(*caller);
            // One copy from the host (the next host sends its own when the host leaves at the end).
            EXPECT_EQ(caller->Lines("script: took s 1 ").size(), 1u) << Said(*caller);
        }
        EXPECT_FALSE(reb1->Lines("script: move 8 11 8 10").empty());
        EXPECT_FALSE(host->Lines("script: move 11 10 11 9").empty());

        // The host's automatic saves are locked with the key that opened the battle.
        std::string save = FileText(saves / "t3.btx");
        ASSERT_FALSE(save.empty());
        const std::string key = "vicksburg";
        for (size_t i = 0; i < save.size(); ++i)
            save[i] = static_cast<char>(save[i] ^ key[i % key.size()]);
        EXPECT_NE(save.find("Kessick"), std::string::npos) << "the save is not enciphered with the right key";

        for (const char* name : {"rebel.btl", "union.btl"}) {
            SCOPED_TRACE(name);
            const std::string union_battle = FileText(root_ / "union" / name);
            ASSERT_FALSE(union_battle.empty());
            EXPECT_NE(union_battle.find("Kessick"), std::string::npos) << "the saved battle";
            for (const auto& [home, caller] :
                 {std::pair{"rebel", reb1.get()}, std::pair{"second", reb2.get()}}) {
                const std::string battle = FileText(root_ / home / name);
                EXPECT_TRUE(union_battle == battle) << home << "'s battle differs from the host's, "
                                                    << FirstDifference(union_battle, battle) << "\n"
                                                    << Said(*caller);
            }
        }
    }
}

// The host names a battle file it cannot read ("-h -o nosuch.btx"): missing, or a
// folder at the name. It says so at start, as File > Open would (the error log;
// its box is left out in these unattended runs), and waits on. The caller's key
// cannot start the battle: the caller is told why in plain words and not asked
// again. Once the file is there, the key sent again with Modes > New Encryption
// Key starts the battle on both machines. The same for a host started with no
// file named ("-h -o") that cancels the Open dialog the first key brings up.
TEST_F(TwoWindows, AHostWhoseBattleFileCannotBeReadTellsTheCallerWhyAndStartsOnceItCan)
{
    struct Way {
        const char* what;
        // The file named on the command line ("" none), and a folder at its name.
        const char* named;
        bool folder;
        // What the caller is told, after "The host ".
        const char* told;
    };
    for (const Way& way : {Way{"a missing file", "nosuch.btx", false,
                               "could not start the battle: its battle file nosuch.btx was not found"},
                           Way{"a folder at the name", "nosuch.btx", true,
                               "could not start the battle: its battle file nosuch.btx could not be opened"},
                           Way{"the Open dialog cancelled", "", false, "chose no battle to start"}}) {
        SCOPED_TRACE(way.what);
        for (const char* home : {"union", "rebel"})
            for (const char* name : {"host.port", "start.btl", "fixed", "Logs/error.log"})
                fs::remove(root_ / home / name);
        const fs::path saves = root_ / "union" / "Saves";
        fs::remove_all(saves / "nosuch.btx");
        if (way.folder)
            fs::create_directory(saves / "nosuch.btx");
        std::unique_ptr<LineProcess> host = StartWindow(
            "union",
            "timeout " + std::to_string(kScriptWait) +
                "\n"
                "listen 127.0.0.1 0\n"
                "dialog PlayerDialog OK 101=Alice\n"
                "portfile host.port\n" +
                // The first key's Open dialog is cancelled (nobody
                // answers it); the second key's takes the file.
                (*way.named ? "" : "wait k\nfile Saves/nosuch.btx\n") +
                "wait c rebel has the battle\n"
                "write start.btl\n"
                "chat bye\n",
            nullptr, *way.named ? QStringList{"-T", "-h", "-o", way.named} : QStringList{"-T", "-h", "-o"});
        const std::string port = HostPort(*host, "union");
        ASSERT_FALSE(port.empty()) << host->StandardError();
        const std::string said_at_start = FileText(root_ / "union" / "Logs" / "error.log");
        if (*way.named) {
            EXPECT_NE(said_at_start.find(std::string("nosuch.btx ") +
                                         (way.folder ? "file open error" : "not found")),
                      std::string::npos)
                << said_at_start;
        }
        std::unique_ptr<LineProcess> caller =
            StartWindow("rebel",
                        "timeout " + std::to_string(kScriptWait) +
                            "\n"
                            "dialog PlayerDialog OK 101=Bob 102=0\n"
                            "dialog IPAddressDialog OK 1001=127.0.0.1:" +
                            port +
                            "\n"
                            "dialog KeyDialog OK 101=vicksburg\n"
                            "wait K\n"
                            "waitfile fixed\n"
                            "dialog KeyDialog OK 101=vicksburg\n"
                            "command 1006\n"
                            "wait s\n"
                            "write start.btl\n"
                            "chat rebel has the battle\n"
                            "wait c bye\n",
                        nullptr, {"-T", "-c"});
        ASSERT_FALSE(caller->WaitFor("script: took K ", kStartMs).empty()) << Said(*caller) << Said(*host);
        // The file comes: the network save, written with the key "vicksburg".
        fs::remove_all(saves / "nosuch.btx");
        ASSERT_TRUE(WriteNetworkSave(saves / "nosuch.btx", "vicksburg"));
        std::ofstream(root_ / "rebel" / "fixed") << "\n";

        FinishWindows({{"host", host.get()}, {"caller", caller.get()}});
        const std::vector<std::string> told = caller->Lines("script: box Multi-Player Message: The host");
        ASSERT_EQ(told.size(), 1u) << Said(*caller);
        EXPECT_NE(told[0].find(std::string("The host ") + way.told), std::string::npos) << told[0];
        EXPECT_EQ(caller->Lines("script: dialog KeyDialog").size(), 2u) << "asked again: " << Said(*caller);
        EXPECT_EQ(caller->Lines("script: took s ").size(), 1u) << Said(*caller);
        const std::string host_battle = FileText(root_ / "union" / "start.btl");
        EXPECT_NE(host_battle.find("Kessick"), std::string::npos);
        const std::string caller_battle = FileText(root_ / "rebel" / "start.btl");
        EXPECT_TRUE(host_battle == caller_battle) << FirstDifference(host_battle, caller_battle);
    }
}

} // namespace
