#pragma once

// The headless peer program's network game: the demo battle, its players and the
// session's messages, as the window plays them, with every box and question told
// on standard output.

#include "ai/Control.h"
#include "multiplayer/HeadlessWindow.h"
#include "multiplayer/MessageReader.h"
#include "multiplayer/MessageSender.h"
#include "multiplayer/NetSession.h"
#include "multiplayer/Players.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

class PeerGame : public HeadlessWindow
{
  public:
    explicit PeerGame(std::function<void(const std::string&)> say);
    ~PeerGame() override;

    // The game folder battles are read from (maps, orders of battle, data).
    void SetHome(const std::string& game_dir);
    // Starts the demo battle as a new battle.
    bool LoadDemo(const std::string& game_dir);
    // Hosting or calling started on the link.
    void Hosted(PeerLink& link);
    void Called(PeerLink& link, bool same_side);
    void Closed();
    // A received message from the session; `relay` when this host relays it once
    // the game took it.
    void Received(uint32_t sender, const std::string& text, bool relay);

    // The text the next key question is answered with; none answers Cancel.
    std::optional<std::string> key_answer;

    Control engine;
    ModeState state;
    PlayerLists players;
    MessageReader reader;
    NetSession net;
    // The game's messages for every player go to the session, or, from a rogue
    // program (`tohost`), to the host alone.
    struct Outgoing : MessageTransport {
        Outgoing(NetSession& session, ModeState& mode) : net(session), state(mode) {}
        void PutData(const std::string& text, uint32_t player) override
        {
            net.PutData(text, to_host_alone && player == 0 ? state.host_player : player);
        }
        NetSession& net;
        ModeState& state;
        bool to_host_alone = false;
    } outgoing;
    MessageSender sender;

    // ModemWindow
    void Box(const std::string& text, const std::string& title) override;
    std::optional<std::string> AskKey(int kind) override;
    void StatusMessage(const std::string& text) override;
    void SwapPlayerLists() override { net.SwapPlayerLists(); }
    bool SessionMessage(const ParsedMessage& message, uint32_t from, std::string_view payload) override;
    bool Startup() override;
    bool AdvanceNext(bool tell) override;
    // The copies of the battle, as the window sends and asks for them.
    std::string ResendBattle(uint32_t id) override { return net.SendCopy(id); }
    std::string AnswerRefusedResync(uint32_t id) override { return net.AnswerRefusedResync(id); }
    void CopyRead(uint32_t resync_of) override { net.TellCopyRead(resync_of); }
    bool CopyUnread(uint32_t id) const override { return net.CopyUnread(id); }
    void AskForCopy(int wait_ms) override;
    void WaitForCopy(int wait_ms) override;
    void EndCopyWait() override;
    std::string TakesBattleOf(uint32_t id) const override { return net.TakesBattleOf(id); }
    void AnswerPlayersBattle(uint32_t id) override { net.AnswerPlayersBattle(id); }
    // A peer's copy: the battle is known by the number it came with.
    void BattleCopied(bool, uint64_t number) override { state.battle = number; }

    // "state <local side> <side to move> <phase> <turn> <battle digest> <side 0> <side 1> <key digest>"
    std::string StateLine();
    // A unit of the side to move steps to a free neighbour; false when none can.
    bool Move();
    // A unit of the side to move that this player does not command steps to a free
    // neighbour, and the move is sent as if it did: a forged order. False when none can.
    bool Forge();
    // A stand-in fire: a counter of the other side loses a point, the hooks tell it.
    bool Fire();
    // Remove From Map: the first unit this player commands that may leave the map
    // from its exit hex leaves it, told as the window tells it. False when none can.
    bool Remove();
    // The local player has finished the phase: done, j.
    void Ready() { net.Ready(); }
    // The phase ends here: p to all, then the own advance.
    void Next();
    bool Save(const std::string& path);
    bool Load(const std::string& path);

  private:
    // A battle read here, of this machine's own, takes a new number.
    void NumberOwnBattle();
    // Move and Forge: the first unit of the side to move (one not commanded here
    // when forged) that can step to a free neighbour.
    bool StepOut(bool forged);

    std::function<void(const std::string&)> m_say;
    // The wait for the host's copy asked for.
    std::unique_ptr<QTimer> m_copy_wait;
};
