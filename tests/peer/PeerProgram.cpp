// A headless peer of the network session, driven by lines on standard input and
// telling what happens on standard output, one line each, for the process tests
// and the network benchmark. Commands:
//   waits <lookup> <probe> <interval> <connect> <hello> <return> [<announce>]   milliseconds
//   version <n>                 the version of the session's frames this peer speaks
//   listen <address>            where this peer listens (127.0.0.1 unless told)
//   rate <burst> <per second>   the host's cap on a player's messages (0: none)
//   host <port> <name>          -> "hosting <port> <id>" or "host failed"
//   call <address> <name>       -> "connected <id> <port>" or "call failed[ <the host's words>]"
//   send <id> <text>            -> nothing, or "send failed"
//   flood <id> <count> <size>   -> count texts of size bytes ("x..." and a zero)
//   echo [prefix]               every received text (or each that starts with the
//                               prefix) is sent back to its sender
//   logs <folder>               the log files go to <folder>/Logs
//   quiet                       received texts are counted, not printed
//   hold, take                  received texts wait in the session (a busy game);
//                               take takes them all and then each as it comes.
//                               A host relays each text for every player as it
//                               takes it (its game takes every text)
//   count                       -> "count <messages> <bytes>"
//   bareserve                   -> "bare <port>": a bare socket pair's listening end
//   bareflood <count> <size>    length-prefixed blocks on the bare connection
//   bareecho                    the bare connection sends back what it reads
//   close, quit
// The network game (the demo battle, its players and messages):
//   home <game folder>          where battles are read from
//   demo <game folder>          -> "demo ok" or "demo failed": the host's battle
//   gamehost <port> <name>      -> as host, and the game starts on the session
//   gamecall <address> <name> <same side 0|1>   -> as call, and the caller joins
//   side <0|1>                  the local side (in a session the others are told)
//   keyanswer <text> | keycancel   the answer of the next key question
//   state                       -> "state <local side> <side to move> <phase> <turn>
//                                  <battle digest> <side 0 players> <side 1 players>
//                                  <modem key digest> mode<mode>"
//   move, fire                  -> "moved ..." / "fired ...": the side to move acts
//   forge                       -> "forged <c> <r> <c> <r>" or "forge failed": a unit
//                                  of the side to move this player does not command moves
//   remove                      -> "removed <c> <r> <path>" or "remove failed": a unit
//                                  this player commands leaves the map from its exit hex
//   ready, next                 the phase is done (j); the phase ends (p)
//   switch <id> <side>          the host's Switch of a player to the side
//   gamehold, gametake          the game holds its reading: each message taken from
//                               the session waits, told as "held <sender> <kind>";
//                               gametake reads them in order, then reads on
//   sendkey <text>              k to every other player
//   key <text>                  the modem key of this machine's network saves
//   resync                      the whole battle to every other player (a caller's
//                               goes to the host, which answers all with its own)
//   tohost                      a rogue program: the game's messages for every
//                               player go to the host alone from now on
//   raw <id> <text>             a text as it stands ("\n" a line feed): a rogue peer
//   dump <path>                 the battle as the engine writes it
//   save <path>, load <path>    -> "saved"/"load ok"/"load refused <why>": the network save
// Events: "joined <id> <name>", "left <id> <name>", "hostchanged <hosting> <id>",
// "received <sender> <length> <text>" (the length counts the zero byte), "split
// <host id> <host name>: <player id> <name>, ..." (and in the game its box),
// "undelivered <text>[ missed <name>, ...]"; in the
// game "took <kind> <sender> ok|dropped <why>|stale <why>", "box <title>: <text>",
// "askkey <kind>", "status <text>".

#include "PeerGame.h"
#include "foundation/Logging.h"
#include "platform/XCPeerDP.h"
#include "shell/XCPeerLink.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace
{
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class Peer : public QObject
{
  public:
    Peer() : session_(kBreviskAppId), link_(session_), game_(Say)
    {
        connect(&session_, &XCPeerDP::MessageReceived, this, &Peer::OnMessage);
        connect(&session_, &XCPeerDP::PlayerJoined, this, [this] { OnPlayer("joined"); });
        connect(&session_, &XCPeerDP::PlayerLeft, this, [this] { OnPlayer("left"); });
        connect(&session_, &XCPeerDP::SessionSplit, this, [this] {
            const std::optional<PeerSplit> split = session_.GetSplit();
            if (!split)
                return;
            std::string line = "split " + std::to_string(split->host_id) + " " + split->host_name + ":";
            std::vector<std::string> names;
            for (size_t i = 0; i < split->players.size(); ++i) {
                line +=
                    (i ? ", " : " ") + std::to_string(split->players[i].id) + " " + split->players[i].name;
                names.push_back(split->players[i].name);
            }
            Say(line);
            if (playing_)
                game_.Box(SessionSplitText(split->host_name, names), "Multi-Player Message");
        });
        connect(&session_, &XCPeerDP::ChatUndelivered, this, [this] {
            const std::optional<PeerUndelivered> note = session_.GetUndelivered();
            std::string line = "undelivered " + (note ? note->text : std::string("?"));
            for (size_t i = 0; note && i < note->missed.size(); ++i)
                line += (i ? ", " : " missed ") + note->missed[i];
            Say(line);
        });
        connect(&session_, &XCPeerDP::HostChanged, this, [this] {
            Say("hostchanged " + std::to_string(session_.IsHosting()) + " " + std::to_string(session_.LocalId()));
            if (playing_)
                game_.net.NewHost();
        });
        options_.listen_address = QHostAddress::LocalHost;
    }

    void Run(const std::string& line)
    {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "waits") {
            in >> options_.lookup_ms >> options_.probe_ms >> options_.probe_interval_ms >> options_.connect_ms >>
                options_.hello_ms >> options_.return_ms;
            int announce_ms = 0;
            if (in >> announce_ms)
                options_.announce_ms = announce_ms;
        } else if (command == "version") {
            in >> options_.session_version;
        } else if (command == "listen") {
            options_.listen_address = QHostAddress(QString::fromStdString(Rest(in)));
        } else if (command == "rate") {
            in >> options_.message_burst >> options_.messages_a_second;
        } else if (command == "host") {
            unsigned port = 0;
            std::string name;
            in >> port >> name;
            options_.port = static_cast<uint16_t>(port);
            session_.SetOptions(options_);
            const bool ok = session_.Init() && session_.SetPlayerName(name) && session_.Host("Brevisk");
            Say(ok ? "hosting " + std::to_string(session_.Port()) + " " + std::to_string(session_.LocalId())
                   : "host failed");
        } else if (command == "call") {
            std::string address, name;
            in >> address >> name;
            session_.SetOptions(options_);
            const bool ok = session_.Init() && session_.SetPlayerName(name) && session_.EnumHosts(address) &&
                            session_.Connect();
            const std::string refusal = session_.Refusal().empty() ? "" : " " + session_.Refusal();
            Say(ok ? "connected " + std::to_string(session_.LocalId()) + " " + std::to_string(session_.Port())
                   : "call failed" + refusal);
        } else if (command == "send") {
            uint32_t id = 0;
            in >> id;
            std::string text;
            std::getline(in >> std::ws, text);
            if (!session_.SendText(id, text))
                Say("send failed");
        } else if (command == "flood") {
            uint32_t id = 0;
            size_t count = 0, size = 0;
            in >> id >> count >> size;
            const std::string text(size > 0 ? size - 1 : 0, 'x');
            for (size_t i = 0; i < count; ++i)
                session_.SendText(id, text);
        } else if (command == "echo") {
            echo_ = true;
            echo_prefix_ = Rest(in);
        } else if (command == "logs") {
            const std::string folder = Rest(in);
            std::filesystem::create_directories(folder + "/Logs");
            SetLogPaths(folder);
        } else if (command == "quiet") {
            quiet_ = true;
        } else if (command == "hold") {
            hold_ = true;
        } else if (command == "take") {
            hold_ = false;
            while (TakeOne()) {
            }
        } else if (command == "count") {
            Say("count " + std::to_string(messages_) + " " + std::to_string(bytes_));
        } else if (command == "bareserve") {
            BareServe();
        } else if (command == "bareflood") {
            size_t count = 0, size = 0;
            in >> count >> size;
            BareFlood(count, size);
        } else if (command == "bareecho") {
            bare_echo_ = true;
        } else if (command == "close") {
            session_.Close();
            if (playing_)
                game_.Closed();
            playing_ = false;
        } else if (command == "home") {
            game_.SetHome(Rest(in));
        } else if (command == "demo") {
            std::string folder;
            in >> folder;
            Say(game_.LoadDemo(folder) ? "demo ok" : "demo failed");
        } else if (command == "gamehost") {
            Run("host " + Rest(in));
            if (session_.IsHosting()) {
                playing_ = true;
                game_.Hosted(link_);
            }
        } else if (command == "gamecall") {
            std::string address, name;
            int same = 0;
            in >> address >> name >> same;
            Run("call " + address + " " + name);
            if (session_.LocalId() != 0) {
                playing_ = true;
                game_.Called(link_, same != 0);
            }
        } else if (command == "side") {
            int side = 0;
            in >> side;
            game_.net.SetLocalSide(side);
        } else if (command == "keyanswer") {
            game_.key_answer = Rest(in);
        } else if (command == "keycancel") {
            game_.key_answer.reset();
        } else if (command == "state") {
            Say(game_.StateLine());
        } else if (command == "move") {
            if (!game_.Move())
                Say("move failed");
        } else if (command == "forge") {
            if (!game_.Forge())
                Say("forge failed");
        } else if (command == "fire") {
            if (!game_.Fire())
                Say("fire failed");
        } else if (command == "remove") {
            if (!game_.Remove())
                Say("remove failed");
        } else if (command == "ready") {
            game_.Ready();
        } else if (command == "next") {
            game_.Next();
        } else if (command == "switch") {
            uint32_t id = 0;
            int side = 0;
            in >> id >> side;
            game_.net.SwitchPlayer(id, side);
        } else if (command == "gamehold") {
            game_hold_ = true;
        } else if (command == "gametake") {
            game_hold_ = false;
            while (!game_held_.empty()) {
                const PeerMessage message = std::move(game_held_.front());
                game_held_.pop_front();
                game_.Received(message.sender, message.text, message.relay);
                session_.Taken(message);
            }
        } else if (command == "sendkey") {
            game_.net.SendKey(Rest(in));
        } else if (command == "key") {
            game_.reader.SetModemKey(Rest(in));
        } else if (command == "resync") {
            game_.sender.SendAll();
        } else if (command == "tohost") {
            game_.outgoing.to_host_alone = true;
        } else if (command == "raw") {
            uint32_t id = 0;
            in >> id;
            std::string text = Rest(in);
            for (size_t at; (at = text.find("\\n")) != std::string::npos;)
                text.replace(at, 2, "\n");
            session_.SendText(id, text);
        } else if (command == "dump") {
            std::ofstream out(Rest(in), std::ios::binary);
            game_.engine.Write(out);
        } else if (command == "save") {
            Say(game_.Save(Rest(in)) ? "saved" : "save failed");
        } else if (command == "load") {
            if (game_.Load(Rest(in)))
                Say("load ok");
        } else if (command == "quit") {
            session_.Close();
            QCoreApplication::quit();
        }
    }

  private:
    static std::string Rest(std::istream& in)
    {
        std::string rest;
        std::getline(in >> std::ws, rest);
        return rest;
    }

    void OnMessage()
    {
        if (!hold_)
            TakeOne();
    }

    bool TakeOne()
    {
        const auto message = session_.GetReceived();
        if (!message)
            return false;
        if (playing_ && game_hold_) {
            Say("held " + std::to_string(message->sender) + " " + message->text.substr(0, 1));
            game_held_.push_back(std::move(*message));
            return true;
        }
        if (playing_) {
            game_.Received(message->sender, message->text, message->relay);
            session_.Taken(*message);
            return true;
        }
        ++messages_;
        bytes_ += message->text.size();
        if (message->relay)
            session_.RelayText(message->sender, message->text);
        session_.Taken(*message);
        if (echo_ && message->text.rfind(echo_prefix_, 0) == 0)
            session_.SendText(message->sender, message->text.c_str());
        if (!quiet_)
            Say("received " + std::to_string(message->sender) + " " + std::to_string(message->text.size()) + " " +
                message->text.substr(0, std::min<size_t>(message->text.size() - 1, 200)));
        return true;
    }

    void OnPlayer(const char* what)
    {
        const auto name = session_.GetPlayerName();
        const uint32_t id = session_.GetPlayerId();
        Say(std::string(what) + " " + std::to_string(id) + " " + name.value_or("?"));
        if (!playing_ || !name)
            return;
        if (std::string(what) == "joined")
            game_.net.NewPlayer(*name, id);
        else
            game_.net.LostPlayer(*name, id);
    }

    // The bare pair: 4-byte big-endian lengths and blocks, nothing else.
    void BareServe()
    {
        bare_server_ = new QTcpServer(this);
        bare_server_->listen(QHostAddress::LocalHost, 0);
        connect(bare_server_, &QTcpServer::newConnection, this, [this] {
            bare_ = bare_server_->nextPendingConnection();
            bare_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(bare_, &QTcpSocket::readyRead, this, [this] {
                const QByteArray bytes = bare_->readAll();
                if (bare_echo_)
                    bare_->write(bytes);
            });
        });
        Say("bare " + std::to_string(bare_server_->serverPort()));
    }

    void BareFlood(size_t count, size_t size)
    {
        if (!bare_)
            return;
        QByteArray block(static_cast<qsizetype>(size + 4), 'x');
        for (int i = 0; i < 4; ++i)
            block[i] = static_cast<char>(size >> (24 - 8 * i));
        for (size_t i = 0; i < count; ++i)
            bare_->write(block);
    }

    XCPeerDP session_;
    XCPeerLink link_;
    PeerGame game_;
    bool playing_ = false;
    bool game_hold_ = false;
    std::deque<PeerMessage> game_held_;
    PeerOptions options_;
    bool echo_ = false;
    std::string echo_prefix_;
    bool quiet_ = false;
    bool hold_ = false;
    bool bare_echo_ = false;
    size_t messages_ = 0;
    size_t bytes_ = 0;
    QTcpServer* bare_server_ = nullptr;
    QTcpSocket* bare_ = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Peer peer;
    // Standard input is read on its own thread; each line runs on the main one.
    std::thread reader([&peer] {
        std::string line;
        while (std::getline(std::cin, line))
            QMetaObject::invokeMethod(&peer, [&peer, line] { peer.Run(line); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(&peer, [&peer] { peer.Run("quit"); }, Qt::QueuedConnection);
    });
    reader.detach();
    const int result = app.exec();
    std::fflush(stdout);
    std::_Exit(result);
}
