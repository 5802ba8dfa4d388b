// The "TOVA Configuration" window of a port: reads and sets the ADC configuration of one TOVA node
// (conversion rate, range, number of channels, mode), shows its firmware version and serial number,
// and asks it to restore the defaults of a parameter group ("Invalidate") or to store a group in
// EEPROM ("Save"). What is read and written is decided in device/ (AdcConfigRead, AdcConfigWrite,
// EepromRequest), what is said of it in device/AdcConfigMessages; this window only shows and
// forwards.
//
// Thread rule: window thread only. "Read", "Write", "Invalidate" and "Save" run on the worker from
// a snapshot (node ID, selections, group) taken on the window thread; the read and write turn each
// step's result into list selections, texts and messages on the worker (AdcConfigMessages) and
// hand them back through poster_; the four buttons stay disabled while a worker runs. Closing the
// window only hides it and lets the worker finish; destroying it stops the worker's wait at once
// and joins it. The worker uses only the port session (destroyed after the window) and poster_
// (destroyed after the worker).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "device/AdcConfigView.h"
#include "ui/ChildDialog.h"
#include "ui/WindowWorker.h"
#include "windows/tova/AdcConfigPoster.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class PortSession;
class Prompter;
struct EepromGroup;
struct FormMessage;

class AdcConfigDialog : public ChildDialog, private AdcConfigView {
    Q_OBJECT
public:
    // The node field opens with the session's node proposal.
    AdcConfigDialog(QWidget* owner, PortSession& session, Prompter& prompter);

    // Lists without selection, "<Unknown>" texts, "All parameters" chosen, the store-only groups
    // disabled, the node field from the port window.
    void LoadState() override;

private:
    QWidget* BuildFields();
    QWidget* BuildEeprom();
    QComboBox* List(AdcList list) const;
    // The node ID, or nothing after its message box.
    std::optional<int> CheckedNode();
    const EepromGroup& ChosenGroup() const;
    void Read();
    void Write();
    void Invalidate();
    void Save();
    // Disables the buttons that start a worker and names the node; nothing: done.
    void ShowWaiting(std::optional<int> nodeId);
    void Show(const FormMessage& message);

    // AdcConfigView, on the window thread.
    void Select(AdcList list, std::optional<int> position) override;
    void ShowFirmware(const std::string& text) override;
    void ShowSerial(const std::string& text) override;
    void EnableStoreOnlyGroups(bool enabled) override;
    void ShowError(const std::string& text) override;

    PortSession& session_;
    Prompter& prompter_;
    QLineEdit* node_;
    QLabel* nodeCaption_;
    std::array<QComboBox*, kAdcLists.size()> lists_{};  // in kAdcLists order
    QLabel* serial_;
    QLabel* firmware_;
    QButtonGroup* groups_;  // ids: positions in kEepromGroups
    QLabel* status_;
    std::vector<QPushButton*> starters_;  // Read, Write, Invalidate, Save
    QStringList pendingErrors_;           // worker failures waiting for the open box to close
    bool showingErrors_ = false;
    AdcConfigPoster poster_;
    WindowWorker worker_;  // last: joined before the rest goes
};

}  // namespace orvane
