// What a child window of a port needs from its port: the connection, the SDO channel with its
// time-out, the node the port window proposes, the port's expert-access lock, and what is known of
// its nodes' identities (filled by the port's identifier when identification is on).
//
// Thread rule: the connection, the SDO channel and the identities guard themselves; nodeProposal_ is atomic,
// so a worker may read it; the expert state belongs to the window thread. The port window owns the session
// and destroys it after its child windows and before its connection.
#pragma once

#include <atomic>
#include <chrono>

#include "canopen/CanopenConnection.h"
#include "canopen/ExpertAccessState.h"
#include "canopen/SdoClient.h"

namespace orvane {

class NodeIdentities;

class PortSession {
public:
    // identities: what is known of the nodes' identities (nothing: the session has none); it must
    // outlive the session.
    explicit PortSession(CanopenConnection& connection, std::chrono::milliseconds sdoTimeout = kSdoTimeout,
                         NodeIdentities* identities = nullptr)
        : connection_(connection), sdoTimeout_(sdoTimeout), identities_(identities)
    {
    }
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    CanopenConnection& Connection() { return connection_; }
    SdoChannel& Sdo() { return connection_.Sdo(); }
    std::chrono::milliseconds SdoTimeout() const { return sdoTimeout_; }
    // A client on this port's channel with the session's time-out.
    SdoClient MakeSdoClient() { return SdoClient(connection_, sdoTimeout_); }

    // The node ID proposed by the port window's node box, or -1.
    int NodeProposal() const { return nodeProposal_.load(); }
    void SetNodeProposal(int nodeId) { nodeProposal_.store(nodeId); }

    ExpertAccessState& Expert() { return expert_; }
    const ExpertAccessState& Expert() const { return expert_; }

    // What is known of the nodes' identities, or nothing.
    NodeIdentities* Identities() { return identities_; }
    const NodeIdentities* Identities() const { return identities_; }

private:
    CanopenConnection& connection_;
    const std::chrono::milliseconds sdoTimeout_;
    std::atomic<int> nodeProposal_{-1};
    ExpertAccessState expert_;
    NodeIdentities* const identities_;
};

}  // namespace orvane
