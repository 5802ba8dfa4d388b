// The "Node Configuration" window of a port: exports the configuration of one TOVA node to a node
// configuration file, and imports one into a node: it reads the node, lists what differs (entry,
// value in the node, value in the file), writes only those after the operator confirms, reads
// each back to verify it, and offers to store all parameters in EEPROM. What is read, compared,
// written and said is decided in device/ (NodeConfigFile, NodeConfigTransfer); this window only
// shows and forwards. Opened by "TOVA" > "Export Node Configuration..." and "Import Node
// Configuration...", which start the export or the import at once. The calibration constants go
// only with "Include calibration constants" ticked and the port's expert access released, and an
// import that would change any asks again with the calibration window's strong warning.
//
// Thread rule: window thread only. Every transfer runs on the worker from a snapshot (node ID, the
// file's configuration, the differences); progress and results come back through the window's
// event queue. The buttons that start work stay disabled while the worker runs. Closing the window
// only hides it; destroying it stops the worker's wait at once and joins it. The worker uses only
// the port session's connection and channel (destroyed after the window).
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "device/NodeConfigTransfer.h"
#include "ui/WindowWorker.h"
#include "windows/tova/NodeFileDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace orvane {

class FileDialogs;
class PortSession;
class Prompter;

class NodeConfigDialog : public NodeFileDialog {
    Q_OBJECT
public:
    NodeConfigDialog(QWidget* owner, PortSession& session, Prompter& prompter, FileDialogs& files);

    // The node field from the port window; the list of differences emptied.
    void LoadState() override;
    // "Export...": node check, file, read, write the file.
    void Export();
    // "Import...": node check, file, read the node, differences, confirm, write and verify, store.
    void Import();

private:
    struct ExportOutcome {
        bool ok = false;
        QString text;
    };
    struct ImportPlan {
        NodeRead read;
        std::vector<ConfigDifference> differences;
    };

    // Whether the calibration constants go too; nothing after the box that refuses them (ticked
    // while expert access is locked).
    std::optional<bool> CheckedCalibration();
    void ExportDone(int nodeId, const ExportOutcome& outcome);
    void PlanDone(int nodeId, const ImportPlan& plan);
    void ImportDone(int nodeId, const ImportResult& result);
    void OfferStore(int nodeId);
    // Disables the starters while work runs; nothing: done.
    void ShowBusy(std::optional<int> nodeId);
    void ShowDifferences(const std::vector<ConfigDifference>& differences, const ImportResult* result);
    // Progress of the worker, handed to the window thread.
    TransferProgress Progress(int nodeId);

    QCheckBox* calibration_;
    QTableWidget* table_;
    QLabel* status_;
    std::vector<QPushButton*> starters_;  // Export..., Import...
    WindowWorker worker_;                 // last: joined before the fields above go
};

}  // namespace orvane
