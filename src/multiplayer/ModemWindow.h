#pragma once

#include "model/Direction.h"
#include "multiplayer/CommandRights.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Item;
struct MultiPlayer;
struct ParsedMessage;

// What the message readers ask of the window: hexes shown or centred, effects,
// map text, reports, the status icon, the next phase, boxes. Every body here does
// nothing (and a question answers as a window with nothing on screen would), so
// that engines run headless side by side in one process.
class ModemWindow
{
  public:
    virtual ~ModemWindow() = default;

    // The battle changed (the window's changed flag).
    virtual void SetChanged() {}
    virtual void CenterHex(HexCoor) {}
    // Shows the hex's new contents where it is drawn.
    virtual void DisplayHex(HexCoor) {}
    virtual void RedrawHex(HexCoor) {}
    // The fire line as the engine's fire record gives it.
    virtual void RedrawFireLine() {}
    virtual void RedrawBetween(HexCoor, HexCoor) {}
    virtual void FireEffects(const Item* /*unit*/, Direction /*facing*/, HexCoor /*from*/, HexCoor /*to*/) {}
    virtual void MeleeEffects(HexCoor) {}
    virtual void MineEffects(HexCoor) {}
    // The Objectives display is on.
    virtual bool ObjectivesShown() { return false; }
    // The hex is the view's current hex: the hex panel shows it again.
    virtual void RefreshHexPanel(HexCoor) {}

    // Texts: the map's edge scrolling paused or resumed around them, one-line
    // texts on the map, several lines as a report.
    virtual void PauseEdgeScroll(bool /*pause*/) {}
    virtual void SetMapText(HexCoor, const std::string&) {}
    // A map text is on screen.
    virtual bool ShowsMapText() { return false; }
    // Waits the report time while a map text is on screen.
    virtual void WaitForMapText() {}
    virtual void Report(const std::string&) {}
    virtual void CommandReport(const std::string& /*text*/, int /*side*/) {}
    virtual void Box(const std::string& /*text*/, const std::string& /*title*/) {}
    // A one-line text in the status bar.
    virtual void StatusMessage(const std::string& /*text*/) {}
    // The key typed into the key dialog of the kind (-1 the modem key); none on Cancel.
    virtual std::optional<std::string> AskKey(int /*kind*/) { return std::nullopt; }

    // The control-state icon and the turn timer from the state.
    virtual void ModemStatus() {}
    // The status line says again who is to move (and who moves the battle on).
    virtual void ShowStatus() {}
    // The side to move changed hands here (message E, or this machine became host):
    // this machine's computer takes up the rest of its phase when it plays the side
    // now, and takes no further step of it when it does not.
    virtual void HandsChanged() {}
    // This machine's computer is in the middle of an action (a step runs, or a fire
    // or melee was announced and not yet carried out): a change of hands waits.
    virtual bool ComputerMidAction() const { return false; }
    // Message z: the last minute of the phase standing has begun; the icon shows it
    // through any copy of that phase.
    virtual void LastMinuteTold() {}
    // The countdown stops; the next one (ModemStatus) begins afresh: the minutes
    // were set anew or the sides swapped.
    virtual void KillTurnTimer() {}
    // The battle a copy (message s) just put on the engine had ended when it was
    // sent: the level agreed on, -1 for none; nothing when it had not.
    virtual void BattleEndRead(std::optional<int> /*agreed_level*/) {}
    // The window's start after a battle was read; false stops.
    virtual bool Startup() { return true; }
    // The next phase; false when the battle cannot go on.
    virtual bool AdvanceNext(bool) { return true; }

    // Network play: the players' lists and the messages only the session reads
    // (d e j t u y c), parsed and checked against the sender's role first.
    virtual void SwapPlayerLists() {}
    // A caller's key (k) has come: true when it becomes the key of the network
    // saves now; a host that waits for a key to start its battle keeps it back,
    // to try it on the battle first.
    virtual bool KeyArrived(const std::string& /*key*/, uint32_t /*sender*/) { return true; }
    // The key of the network saves has changed.
    virtual void SignalKey(const std::string&) {}
    virtual bool SessionMessage(const ParsedMessage& /*message*/, uint32_t /*sender*/, std::string_view /*payload*/)
    {
        return true;
    }

    // The Multi-Player dialog's refreshes; each does nothing while the dialog is
    // not open. Positions are 0-based rows of a side's list.
    virtual void FillPlayerLists() {}
    virtual void FillTrees() {}
    // The player was appended to the side's list: its row selected, its
    // organisations marked in the side's tree.
    virtual void AddPlayerRow(const MultiPlayer& /*player*/, int /*side*/) {}
    virtual void RemovePlayerRow(int /*side*/, int /*position*/) {}
    // The player's organisations in the side's tree get the image of its 1-based
    // number in the list; Unmark puts image 0 back.
    virtual void MarkOrgs(const MultiPlayer& /*player*/, int /*number*/, int /*side*/) {}
    virtual void UnmarkOrgs(const MultiPlayer& /*player*/, int /*side*/) {}
    // Assign and Deassign enabled; Promote and Switch enabled.
    virtual void SetCommanderControls(bool /*on*/) {}
    virtual void SetHostControls(bool /*on*/) {}
    // The done flags changed: the lists are drawn again.
    virtual void RefreshDone() {}

    // Shared command: a chat line as shown; a player's organisations changed
    // (message t); a player changed sides (message u, after the lists).
    virtual void ShowChat(const std::string& /*line*/) {}
    virtual void AssignmentsChanged(uint32_t /*id*/, int /*side*/) {}
    virtual void PlayerSwitched(uint32_t /*id*/, const std::string& /*name*/, bool /*local*/) {}
    // A copy of the battle from a peer was read: the assignments are found again by
    // their paths instead of being reset.
    virtual void KeepAssignments(const OrgPaths& /*paths*/) {}
    // A copy of the battle from a peer was read: `same` when it is the battle that
    // stood here before (a resync, a drifted machine's copy), whose questions
    // still stand; `battle` is the number it came with.
    virtual void BattleCopied(bool /*same*/, uint64_t /*battle*/) {}
    // The host's whole battle to one player (a refused battle message, a request
    // R): the session decides whether it goes (NetSession::SendCopy). Empty when it
    // went, else why not.
    virtual std::string ResendBattle(uint32_t /*id*/) { return "no session"; }
    // Host: the player's resync was refused; its answer is the host's battle to
    // that player alone, owed when the session may send no copy now
    // (NetSession::AnswerRefusedResync). Empty when it went, else why not.
    virtual std::string AnswerRefusedResync(uint32_t id) { return ResendBattle(id); }
    // A caller that could not follow a phase end asks the host for its whole battle
    // (message R), and calls the reader's CopyWaitOver once `wait_ms` have passed
    // (a later request restarts the wait).
    virtual void AskForCopy(int /*wait_ms*/) {}
    // Caller: its resync went; the reader's CopyWaitOver is called once `wait_ms`
    // have passed, when no copy of the host's has come (no request is sent now).
    virtual void WaitForCopy(int /*wait_ms*/) {}
    // The wait for the host's copy asked for ends unanswered: its session is over.
    virtual void EndCopyWait() {}
    // Host: whether it takes a player's whole battle (a resync) as its own now
    // (NetSession::TakesBattleOf); empty when it does, else why not.
    virtual std::string TakesBattleOf(uint32_t /*id*/) const { return {}; }
    // Host: it took the player's whole battle, and answers every machine with its
    // copy (NetSession::AnswerPlayersBattle).
    virtual void AnswerPlayersBattle(uint32_t /*id*/) {}
    // The battle this machine holds is the session's: a host that waits for a key
    // to start its battle (or whose battle could not be read) holds none to give.
    virtual bool HoldsSessionBattle() const { return true; }
    // Caller: the host's copy of the battle was read here (message S to the host);
    // `resync_of` is the player whose resync the host took and answers with it (0:
    // none).
    virtual void CopyRead(uint32_t /*resync_of*/) {}
    // Host: the player has not yet said that it read every copy the host sent it,
    // so its acts come from the battle those copies replace.
    virtual bool CopyUnread(uint32_t /*id*/) const { return false; }
};
