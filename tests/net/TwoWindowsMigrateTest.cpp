// A host change in a keyed network battle between real game windows: the host
// leaves, its caller takes over, and the battle stays as it was on the new host's
// machine: locked with its key in every network save the new host writes (Save As
// and the saves after each phase), and found at the address and port it was hosted
// at by a caller who comes after the change. The save, resumed by a host, opens
// with the key and gives a caller the battle.
#include "TwoWindows.h"

#include <QTcpServer>

using namespace peertest;
using namespace twowindows;

namespace
{
// The unity build shares this unnamed namespace with other tests that have a Said of
// their own, which would hide the harness's.
using twowindows::Said;

constexpr const char* kKey = "vicksburg";

// The first host: the Union; it leaves once the Rebel's Commander has sent the key,
// in the Rebels' turn.
std::string FirstHostScript(uint16_t port)
{
    return Opening() + "listen 127.0.0.1 " + std::to_string(port) + "\n"
                       "dialog PlayerDialog OK 101=Union\n"
                       "command 1001\n"
                       "portfile host.port\n"
                       "wait k\n"
                       "command 1001\n";
}

// The Rebel's Commander sends the key, and once told that it hosts (the test then
// makes the file "hosting") writes where it takes callers, saves the battle with Save As, ends its phase (the
// run saves again after it) and waits for the late caller. An unattended run's
// Save As takes no dialog: it writes its trial name with the writer of the mode,
// here the network save's.
std::string NextHostScript(const std::string& port)
{
    return Opening() + "dialog PlayerDialog OK 101=Rebel 102=0\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "dialog KeyDialog OK 101=" + kKey + "\n"
                       "command 1002\n"
                       "waitfile hosting\n"
                       "portfile newhost.port\n"
                       "command 104\n"
                       "command 201\n"
                       "write moved.btl\n"
                       "wait c late has the battle\n";
}

// The late caller plays the new host's side and gives the address the battle was
// hosted at.
std::string LateCallerScript(const std::string& port)
{
    return Opening() + "dialog PlayerDialog OK 101=Late 102=1\n"
                       "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
                       "command 1002\n"
                       "wait s\n"
                       "write joined.btl\n"
                       "chat late has the battle\n";
}

// A host resuming the save (started "-h -o") and a caller who sends the key.
std::string ResumingTheMigratedSaveScript()
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "listen 127.0.0.1 0\n"
           "dialog PlayerDialog OK 101=Alice\n"
           "portfile host.port\n"
           "wait c caller has the battle\n"
           "write resumed.btl\n"
           "chat host wrote\n";
}

std::string KeyCallerScript(const std::string& port)
{
    return "timeout " + std::to_string(kScriptWait) +
           "\n"
           "dialog PlayerDialog OK 101=Bob 102=0\n"
           "dialog IPAddressDialog OK 1001=127.0.0.1:" + port + "\n"
           "dialog KeyDialog OK 101=" + kKey + "\n"
           "wait s\n"
           "write resumed.btl\n"
           "chat caller has the battle\n"
           "wait c host wrote\n";
}

// The network save's bytes, each XORed with the key's byte at its place.
std::string Deciphered(std::string bytes, const std::string& key)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

TEST_F(TwoWindows, AfterAHostChangeTheNewHostSavesWithTheBattlesKeyAndALateCallerFindsItAtTheBattlesPort)
{
    // Where another program holds the battle's port on the new host's machine, the
    // new host takes callers at its own port, which its status line names.
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the battle's port is taken on the new host's machine"
                           : "the battle's port is free");
        for (const char* home : {"union", "rebel", "second"})
            for (const char* name : {"host.port", "newhost.port", "hosting", "moved.btl", "joined.btl",
                                     "resumed.btl", "kessick TEST TRIAL.btl"})
                fs::remove(root_ / home / name);
        const fs::path save = root_ / "rebel" / "kessick TEST TRIAL.btl";
        // The first host listens on 127.0.0.1; the new host on every address, which
        // a listener of this test's on another address of the machine keeps from
        // the battle's port.
        QTcpServer holder;
        if (taken) {
            ASSERT_TRUE(holder.listen(QHostAddress("127.0.0.2"), 0));
        }
        std::unique_ptr<LineProcess> host = StartWindow("union", FirstHostScript(holder.serverPort()));
        const std::string port = HostPort(*host, "union");
        ASSERT_FALSE(port.empty()) << host->StandardError();
        std::unique_ptr<LineProcess> rebel = StartWindow("rebel", NextHostScript(port));
        EXPECT_EQ(host->Finish(kGameMs), 0) << host->StandardError() << Said(*host);
        ASSERT_FALSE(
            rebel->WaitFor("script: box Multi-Player Message: You are now the host computer", kStartMs)
                .empty())
            << Said(*rebel);
        std::ofstream(root_ / "rebel" / "hosting") << "\n";
        // The late caller comes once the new host has played on, at the port it said.
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(root_ / "rebel" / "moved.btl") || !rebel->Running(); },
                              kGameMs))
            << Said(*rebel);
        // Its lines up to there have been read.
        ASSERT_FALSE(rebel->WaitFor("script: write moved.btl", kStartMs).empty()) << Said(*rebel);
        std::string listens = FileText(root_ / "rebel" / "newhost.port");
        listens = listens.substr(0, listens.find('\n'));
        EXPECT_EQ(listens == port, !taken)
            << "the new host takes callers at " << listens << ", the battle's port is " << port << "\n"
            << FileText(root_ / "rebel" / "Logs" / "error.log");
        const std::string note = " (callers join at port " + listens + ")";
        const std::vector<std::string> noted = rebel->Lines("script: status ");
        EXPECT_EQ(
            std::count_if(noted.begin(), noted.end(),
                          [&](const std::string& line) { return line.find(note) != std::string::npos; }) > 0,
            taken)
            << Said(*rebel);
        std::unique_ptr<LineProcess> late = StartWindow("second", LateCallerScript(listens));
        FinishWindows({{"new host", rebel.get()}, {"late caller", late.get()}});

        // The save after the phase (the last one written) holds the battle as the
        // new host had it, enciphered with the key: nothing of it shows in plain text.
        const std::string bytes = FileText(save);
        ASSERT_FALSE(bytes.empty()) << Said(*rebel);
        EXPECT_EQ(bytes.find("Kessick"), std::string::npos) << "the new host's save is plain";
        const std::string moved = FileText(root_ / "rebel" / "moved.btl");
        ASSERT_FALSE(moved.empty());
        EXPECT_TRUE(Deciphered(bytes, kKey) == "1\n" + moved) << "not the battle enciphered with its key";
        // The late caller joined the new host and got its battle.
        const std::string joined = FileText(root_ / "second" / "joined.btl");
        EXPECT_TRUE(joined == moved) << "the late caller's battle differs, "
                                     << FirstDifference(moved, joined);
        EXPECT_EQ(late->Lines("script: took s ").size(), 1u) << Said(*late);
        if (taken)
            continue;

        // A host resumes the save; a caller with the key gets the battle.
        fs::copy_file(save, root_ / "union" / "Saves" / "migrated.btx", fs::copy_options::overwrite_existing);
        fs::remove(root_ / "union" / "host.port");
        std::unique_ptr<LineProcess> resuming = StartWindow("union", ResumingTheMigratedSaveScript(), nullptr,
                                                            {"-T", "-h", "-o", "migrated.btx"});
        const std::string resumed_port = HostPort(*resuming, "union");
        ASSERT_FALSE(resumed_port.empty()) << resuming->StandardError();
        std::unique_ptr<LineProcess> caller =
            StartWindow("rebel", KeyCallerScript(resumed_port), nullptr, {"-T", "-c"});
        FinishWindows({{"resuming host", resuming.get()}, {"caller", caller.get()}});
        for (const char* home : {"union", "rebel"}) {
            SCOPED_TRACE(home);
            const std::string resumed = FileText(root_ / home / "resumed.btl");
            EXPECT_TRUE(resumed == moved) << "not the saved battle, " << FirstDifference(moved, resumed);
        }
    }
}

} // namespace
