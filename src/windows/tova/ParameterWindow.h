// What the TOVA parameter windows share: the "Node ID (dec.):" field, "Refresh Fields from Cache"
// and the clear button, "Read", "Write", "Save" and "Close", the progress of a running read or
// write ("Reading item 12 of 64"), and one control per item of the window's table. The engine
// decides; this window shows and forwards.
//
// While a read (write) runs, its button reads "Cancel" and ends it; the other run button, the item
// controls, the node field, the refresh and clear buttons and every input the window locks with
// LockDuringRuns are disabled ("Save" too, unless the window keeps it). A run's end refreshes the
// fields (read) and shows its summary in a box without owner window; a cancelled run shows
// nothing.
//
// Thread rule: window thread only. The engine's workers reach the window only through the queued
// sink; the engine (last member) stops and joins them before anything else of the window goes, and
// uses only the port session, which the port window destroys after its child windows.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canopen/SdoClientForm.h"
#include "device/ParameterEngine.h"
#include "ui/ChildDialog.h"
#include "windows/tova/QueuedParameterSink.h"

class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace orvane {

class PortSession;
class Prompter;

struct ParameterWindowKind {
    QString title;
    QString clearText;        // "Clear All Text Fields" or "Clear All Fields"
    bool nodeMessagesOnRuns;  // "Read" and "Write" say why the node field is refused
    bool closeEndsRuns;       // closing the window ends a running read or write
    bool saveDuringRuns;      // "Save" stays enabled while a read or write runs
};

class ParameterWindow : public ChildDialog {
    Q_OBJECT
public:
    ParameterWindow(QWidget* owner, PortSession& session, Prompter& prompter, const ParameterTable& table,
                    ParameterWindowKind kind);
    ~ParameterWindow() override;

    // The node field from the port window's node; the fields from the cache when idle; Opened.
    void LoadState() override;
    // "Close" and the window frame: ends a running read or write when the window kind says so.
    void reject() override;

protected:
    // Item controls, made by the windows while they lay themselves out (each item exactly once).
    QLineEdit* ItemEdit(std::size_t item);
    QCheckBox* ItemBox(std::size_t item, const QString& text);
    QLabel* ItemText(std::size_t item);
    // An input disabled while a read or write runs.
    void LockDuringRuns(QWidget* input);
    // The node field and the refresh and clear buttons.
    QLayout* HeaderRow();
    // A "label [field] [Set]" row of a fieldWidth wide field: "Set" reads the field's text as a value
    // of kind (a refused text shows invalidText) and writes it to every channel's entry of index.
    QLayout* SetAllRow(const QString& label, int fieldWidth, ItemKind kind, std::string_view invalidText,
                       std::uint16_t index);
    // Progress, "Read", "Write", "Save" and "Close".
    QLayout* FooterRow();

    ParameterEngine& Engine() { return *engine_; }
    Prompter& Prompts() { return prompter_; }
    // The node field's node ID, or nothing (the silent commands).
    std::optional<int> Node() const;
    void ShowBox(const FormMessage& message, QWidget* owner);

    // After LoadState, when the node field holds a node ID.
    virtual void Opened(int /*nodeId*/) {}
    // A short request's report (save reports are handled here).
    virtual void TaskEnded(const TaskReport& /*report*/) {}

    void RefreshFieldsFromCache();

private:
    struct ItemControl {
        QLineEdit* edit = nullptr;
        QCheckBox* box = nullptr;
        QLabel* text = nullptr;
    };

    void Read();
    void Write();
    void Save();
    void ClearAllFields();
    std::vector<std::string> FieldTexts() const;
    // The node ID for a run, with the box when the window kind says why it refuses one.
    std::optional<int> RunNode();
    void CancelRun();
    void ShowRunState();
    void ShowProgress(std::uint64_t run, int item, int count);
    void RunEnded(const RunReport& report);
    void HandleTask(const TaskReport& report);

    PortSession& session_;
    Prompter& prompter_;
    const ParameterWindowKind kind_;
    QLineEdit* node_;
    std::vector<ItemControl> items_;
    std::vector<QWidget*> locked_;
    QPushButton* refresh_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* progress_ = nullptr;
    QueuedParameterSink sink_;
    std::unique_ptr<ParameterEngine> engine_;  // last: stopped and joined first
};

}  // namespace orvane
