// The expert-access lock of one port window: "Calibration Constants..." is greyed while locked.
//
// Locked at creation. An expert-access request while released locks again; while locked it asks
// for the password. A correct password releases.
//
// Thread rule: not guarded; the window thread owns it.
#pragma once

namespace orvane {

class ExpertAccessState {
public:
    enum class Action { Locked, AskPassword };

    // The hidden key's request: locks when released (Action::Locked), else AskPassword.
    Action Request();
    // The password was right: released (nothing happens when already released).
    void Release() { locked_ = false; }
    bool Locked() const { return locked_; }
    bool CalibrationEntryEnabled() const { return !locked_; }

private:
    bool locked_ = true;
};

}  // namespace orvane
