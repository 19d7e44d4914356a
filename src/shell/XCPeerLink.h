/*
 * Adapts an XCPeerDP session to the PeerLink interface: each override forwards its call unchanged
 * to the referenced session and returns that result.
 */
#pragma once

#include "multiplayer/NetSession.h"
#include "platform/XCPeerDP.h"

// The network game's view of a peer session.
class XCPeerLink : public PeerLink
{
  public:
    explicit XCPeerLink(XCPeerDP& session) : m_session(session) {}

    bool SendText(uint32_t player, const std::string& text) override { return m_session.SendText(player, text); }
    bool RelayText(uint32_t sender, const std::string& text) override
    {
        return m_session.RelayText(sender, text);
    }
    uint32_t LocalId() const override { return m_session.LocalId(); }
    uint32_t HostId() const override { return m_session.HostId(); }
    bool IsHosting() const override { return m_session.IsHosting(); }
    std::string LocalName() const override { return m_session.LocalName(); }

  private:
    // Held by reference, not owned: the session must outlive this link.
    XCPeerDP& m_session;
};
