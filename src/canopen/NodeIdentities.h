// What a port knows of its nodes' identities: for each node the identity object 0x1018 read from
// it (or why it could not be read), and the EDS file of the folder that describes it (or why none
// does). NodeIdentifier fills it in the background; windows read it.
//
// Thread rule: every member may be called from any thread. mutex_ guards nodes_; callbackMutex_
// guards changed_ and is held while it runs. The two locks are never held together; readers get
// copies, never references into nodes_.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "canopen/DictionaryReadout.h"
#include "canopen/SdoDataTransfer.h"
#include "dictionary/EdsFolder.h"

namespace orvane {

// How the EDS folder was searched for a node whose identity was read.
enum class EdsLookup {
    NoFolder,     // no folder is set (and there is no default one)
    FolderFault,  // the folder could not be read (folderFault says why)
    NoMatch,      // no file of the folder names the node's vendor and product
    Matched,
};

struct MatchedEds {
    std::string path;
    std::string productName;  // [DeviceInfo] ProductName of the file
    dictionary::EdsMatchKind kind = dictionary::EdsMatchKind::ExactRevision;
};

struct NodeIdentification {
    // Read from the node; without it, failure says why (0x1018 sub 1 to 3 not answered).
    std::optional<NodeIdentity> identity;
    SdoDataResult failure;
    // Only with an identity.
    EdsLookup lookup = EdsLookup::NoMatch;
    std::optional<MatchedEds> eds;  // when Matched
    std::string folderFault;        // when FolderFault
};

class NodeIdentities {
public:
    // Any thread. Records what was learnt of node, replacing what was known; the changed callback
    // runs after it on this thread.
    void Set(int node, NodeIdentification identification);
    // Any thread. A copy of what is known of node, or nothing.
    std::optional<NodeIdentification> Find(int node) const;
    // Any thread. Whether node's identity was read (a failed read does not count).
    bool Identified(int node) const;
    // Any thread. A copy of everything, by node.
    std::map<int, NodeIdentification> All() const;
    // Any thread. Forgets every node without calling the changed callback.
    void Clear();
    // Any thread. Called after each Set on the setting thread (the identifier's worker); it must
    // only post to the window thread (never block, never call Set). Once this returns, the
    // previous callback is not running and is never called again.
    void SetChangedCallback(std::function<void()> callback);

private:
    mutable std::mutex mutex_;
    std::map<int, NodeIdentification> nodes_;  // guarded by mutex_

    std::mutex callbackMutex_;
    std::function<void()> changed_;  // guarded by callbackMutex_
};

}  // namespace orvane
