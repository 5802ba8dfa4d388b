// An AdcConfigView for the read and write workers: hands every call over to the window's own view
// on the window thread and returns at once. Calls still queued when the window goes are dropped.
//
// Thread rule: any thread may call it. receiver_ and target_ are set at construction and never
// change; what a call carries is copied into the handed-over call, so nothing else is shared.
#pragma once

#include "device/AdcConfigView.h"

class QObject;

namespace orvane {

class AdcConfigPoster : public AdcConfigView {
public:
    // target is called on receiver's thread and must live as long as receiver.
    AdcConfigPoster(QObject& receiver, AdcConfigView& target) : receiver_(receiver), target_(target) {}

    void Select(AdcList list, std::optional<int> position) override;
    void ShowFirmware(const std::string& text) override;
    void ShowSerial(const std::string& text) override;
    void EnableStoreOnlyGroups(bool enabled) override;
    void ShowError(const std::string& text) override;

private:
    template <class Call>
    void Post(Call call);

    QObject& receiver_;
    AdcConfigView& target_;
};

}  // namespace orvane
