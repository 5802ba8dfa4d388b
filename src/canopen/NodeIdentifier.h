// Identifies a port's nodes in the background: reads the identity object 0x1018 of each node that
// booted or answered the bus scan, matches it with the EDS files of the folder, and records the
// outcome in the port's NodeIdentities.
//
// A round begins when a node is queued and ends when the queue is empty; the folder is scanned
// once per round, at the first identity read in it, so that a file put there between rounds is
// found and a flood of boot-ups does not read the folder for each node. A boot-up always queues the
// node again (it may be another device now); a scan answer only queues a node that is not
// identified, queued or being read. A node that is queued already is not queued twice; the queue
// holds at most kIdentifyQueueBound nodes.
//
// Thread rule: NodeBooted and NodeAnswered may be called from any thread, a CAN server callback
// thread included: they take mutex_ only for a queue operation and never wait for the bus. The
// worker thread does every read and scan. mutex_ guards queue_, queued_ and reading_. The client's
// connection and channel and the identities must outlive this object; its destructor ends a
// transfer in flight (the stop token ends the SDO wait) and joins the worker.
#pragma once

#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "canopen/NodeIdentities.h"
#include "canopen/NodeList.h"
#include "canopen/SdoClient.h"

namespace orvane {

inline constexpr std::size_t kIdentifyQueueBound = 128;
inline constexpr std::chrono::milliseconds kIdentifyOpenWait{5000};

class NodeIdentifier {
public:
    // edsFolder: the folder of EDS files; empty when there is none. portOpen (any thread, must not
    // block) says whether requests can go out: the nodes boot while their port is being opened,
    // and a read waits up to kIdentifyOpenWait for the port rather than fail without a frame sent
    // (a port that does not open by then leaves the node unidentified, and nothing is recorded).
    NodeIdentifier(SdoClient client, NodeIdentities& identities, std::string edsFolder,
                   std::function<bool()> portOpen = {});
    ~NodeIdentifier();
    NodeIdentifier(const NodeIdentifier&) = delete;
    NodeIdentifier& operator=(const NodeIdentifier&) = delete;

    // The node sent its boot-up. Any thread. False when it was not queued (node outside 1..127,
    // queued already, or the queue full).
    bool NodeBooted(int node);
    // The node answered the bus scan. Any thread. False when it was not queued (as above, or the
    // node is identified or being read).
    bool NodeAnswered(int node);

private:
    bool Enqueue(int node, bool evenIfKnown);
    void Run(std::stop_token stop);
    // Reads and records one node; scan is made at the round's first identity read.
    void Identify(int node, std::optional<dictionary::EdsFolderScan>& scan, std::stop_token stop);
    // Waits (stop-aware) until portOpen_ says the port is open; false when it did not open in time.
    bool AwaitOpenPort(std::stop_token stop);

    SdoClient client_;
    NodeIdentities& identities_;
    const std::string edsFolder_;
    const std::function<bool()> portOpen_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<int> queue_;    // guarded by mutex_
    std::bitset<128> queued_;  // guarded by mutex_: the nodes in queue_
    int reading_ = -1;         // guarded by mutex_: the node the worker reads, or -1
    // Last: it stops and joins before anything it uses goes.
    std::jthread worker_;
};

}  // namespace orvane
