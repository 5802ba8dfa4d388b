/*
 * Identifies nodes on its own worker thread. NodeBooted and NodeAnswered queue a node ID. Run
 * drains the queue, and Identify waits for the port to open, reads 0x1018, matches the identity
 * against a scanned EDS folder and stores the outcome in identities_. mutex_ guards queue_,
 * queued_ and reading_, and wake_ signals new work. identities_ is never asked while mutex_ is
 * held. The destructor stops and joins the worker.
 */
#include "canopen/NodeIdentifier.h"

#include <utility>

namespace orvane {

NodeIdentifier::NodeIdentifier(SdoClient client, NodeIdentities& identities, std::string edsFolder,
                               std::function<bool()> portOpen)
    : client_(std::move(client)),
      identities_(identities),
      edsFolder_(std::move(edsFolder)),
      portOpen_(std::move(portOpen)),
      worker_([this](std::stop_token stop) { Run(stop); })
{
}

NodeIdentifier::~NodeIdentifier()
{
    // request_stop also wakes the condition-variable waits that take the stop token.
    worker_.request_stop();
    worker_.join();
}

bool NodeIdentifier::NodeBooted(int node)
{
    return Enqueue(node, true);
}

bool NodeIdentifier::NodeAnswered(int node)
{
    return Enqueue(node, false);
}

bool NodeIdentifier::Enqueue(int node, bool evenIfKnown)
{
    // Node 0 and IDs above kMaxNodeId are never queued.
    if (node < 1 || node > kMaxNodeId) return false;
    // Read before taking mutex_: the two locks are never held together.
    const bool known = !evenIfKnown && identities_.Identified(node);
    {
        std::lock_guard lock(mutex_);
        // queued_ keeps a node from being queued twice, and the bound caps the queue. A refused
        // node returns false.
        if (known || queued_[node] || queue_.size() >= kIdentifyQueueBound) return false;
        // A boot-up may queue the node being read right now, so a node that rebooted mid-read is
        // read once more. A mere answer may not.
        if (!evenIfKnown && reading_ == node) return false;
        queue_.push_back(node);
        queued_[node] = true;
    }
    wake_.notify_one();
    return true;
}

void NodeIdentifier::Run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            // The wait returns false only when stop is requested while the queue is still empty.
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
        }
        // The folder scan lives for one drained batch, so a later batch sees changes made to the
        // folder.
        std::optional<dictionary::EdsFolderScan> scan;
        for (;;) {
            int node = -1;
            {
                std::lock_guard lock(mutex_);
                // reading_ is cleared on every pass, so it is -1 once the queue runs dry.
                reading_ = -1;
                if (queue_.empty()) break;
                node = queue_.front();
                queue_.pop_front();
                // Clearing queued_ at the pop lets the node be queued again while it is being
                // read.
                queued_[node] = false;
                reading_ = node;
            }
            Identify(node, scan, stop);
            if (stop.stop_requested()) return;
        }
    }
}

bool NodeIdentifier::AwaitOpenPort(std::stop_token stop)
{
    if (!portOpen_) return true;
    // The wait for the port is bounded by kIdentifyOpenWait. When it runs out, Identify drops the
    // node without recording anything.
    const auto until = std::chrono::steady_clock::now() + kIdentifyOpenWait;
    std::unique_lock lock(mutex_);
    while (!portOpen_()) {
        if (stop.stop_requested() || std::chrono::steady_clock::now() >= until) return false;
        // Woken early by a new node or the stop; the port's state has no event of its own.
        wake_.wait_for(lock, stop, std::chrono::milliseconds(10), [] { return false; });
    }
    return true;
}

void NodeIdentifier::Identify(int node, std::optional<dictionary::EdsFolderScan>& scan, std::stop_token stop)
{
    if (!AwaitOpenPort(stop)) return;
    NodeIdentification identification;
    identification.identity = ReadIdentity(client_, node, stop, &identification.failure);
    // A read ended by the stop says nothing of the node.
    if (stop.stop_requested()) return;
    // A failed read is still stored, carrying the failure that says why.
    if (!identification.identity) return identities_.Set(node, std::move(identification));
    if (edsFolder_.empty()) {
        identification.lookup = EdsLookup::NoFolder;
        return identities_.Set(node, std::move(identification));
    }
    // The folder is scanned only when the first identified node of the batch needs it.
    if (!scan) scan = dictionary::ScanEdsFolder(edsFolder_);
    const NodeIdentity& identity = *identification.identity;
    if (const auto match =
            dictionary::MatchEds(*scan, identity.vendor, identity.product, identity.revision)) {
        identification.lookup = EdsLookup::Matched;
        identification.eds = MatchedEds{match->file->path, match->file->productName, match->kind};
    } else if (!scan->folderFault.empty()) {
        identification.lookup = EdsLookup::FolderFault;
        identification.folderFault = scan->folderFault;
    } else {
        identification.lookup = EdsLookup::NoMatch;
    }
    identities_.Set(node, std::move(identification));
}

}  // namespace orvane
