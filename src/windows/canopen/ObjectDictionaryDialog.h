// The "Object Dictionary" window of a port: one node's objects and sub-objects as its EDS file
// describes them (matched in the EDS folder by the node's identity, or chosen by the user), or the
// CiA 301 communication objects when no file describes it; the node's values read, edited, written
// and exported as a DCF. The table, its texts and its checks are ObjectDictionaryRows'; this window
// only shows and forwards.
//
// Thread rule: window thread only. "Load", "Read", "Read All", "Write" and "Export DCF..." run on
// the worker from a snapshot (the keys and their types, the bytes, the text of the file); while
// one runs the other buttons are disabled and "Cancel" stops it. Progress comes back through the
// window's event queue. Destroying the window stops and joins the worker, which uses only the port
// session (destroyed after the window).
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canopen/DictionaryReadout.h"
#include "canopen/ObjectDictionaryRows.h"
#include "ui/ChildDialog.h"
#include "ui/WindowWorker.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

class FileDialogs;
class PortSession;
class Prompter;

struct ObjectDictionarySetup {
    TransferLimits limits;
    std::string edsFolder;  // empty: nodes are not matched to files
    // Asked before the window takes another node (from, to): false when another window has that
    // node already (the owner shows that one then).
    std::function<bool(int from, int to)> takeNode;
};

class ObjectDictionaryDialog : public ChildDialog {
    Q_OBJECT
public:
    // nodeId: the node the window opens for (its node field stays empty outside 1..127).
    ObjectDictionaryDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files,
                           ObjectDictionarySetup setup, int nodeId);

    int NodeId() const { return nodeId_; }
    bool Busy() const { return worker_.Busy(); }

private:
    struct LoadResult;
    // The result with the EDS file at path read (or why it could not be); on the worker.
    static LoadResult WithDescription(LoadResult result, const std::string& path);

    QWidget* BuildHead();
    void Load();
    void SelectEds();
    void ReadSelected();
    void ReadAll();
    void Read(std::vector<EntryKey> keys);
    void Cancel();
    void Write();
    void ExportDcf();

    void SetNode(int nodeId);
    void SetDescription(std::shared_ptr<const dictionary::DeviceDescription> description,
                        const QString& edsText);
    void Rebuild();
    void ShowEntry(QTreeWidgetItem* item, const ObjectDictionaryEntryRow& row);
    void ShowEntries();
    void Filter();
    void EditCommitted(QTreeWidgetItem* item, int column);
    std::vector<EntryKey> SelectedKeys() const;
    void SetBusy(bool busy, const QString& status);
    void Tell(const QString& text);

    PortSession& session_;
    Prompter& prompter_;
    FileDialogs& files_;
    ObjectDictionarySetup setup_;
    int nodeId_;
    std::shared_ptr<const dictionary::DeviceDescription> description_;
    std::optional<ObjectDictionaryRows> rows_;
    std::map<EntryKey, QTreeWidgetItem*> items_;
    bool showing_ = false;  // the tree is being filled: its changes are not edits

    QLineEdit* node_;
    QLabel* eds_;
    QLineEdit* search_;
    QTreeWidget* tree_;
    QLabel* status_;
    std::vector<QPushButton*> actions_;  // disabled while the worker runs
    QPushButton* cancel_ = nullptr;
    WindowWorker worker_;  // last: joined before the fields go
};

}  // namespace orvane
