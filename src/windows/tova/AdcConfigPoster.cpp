/*
 * Each AdcConfigView call has its arguments copied into a functor, which is queued to run
 * target_'s matching method on receiver_'s thread. The caller never waits.
 */
#include "windows/tova/AdcConfigPoster.h"

#include <QMetaObject>
#include <QObject>

namespace orvane {

template <class Call>
void AdcConfigPoster::Post(Call call)
{
    // receiver_ is the context object, so Qt runs the functor from receiver_'s event loop and
    // drops it if receiver_ is destroyed first.
    QMetaObject::invokeMethod(
        &receiver_, [&target = target_, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
}

void AdcConfigPoster::Select(AdcList list, std::optional<int> position)
{
    Post([list, position](AdcConfigView& view) { view.Select(list, position); });
}

void AdcConfigPoster::ShowFirmware(const std::string& text)
{
    Post([text](AdcConfigView& view) { view.ShowFirmware(text); });
}

void AdcConfigPoster::ShowSerial(const std::string& text)
{
    Post([text](AdcConfigView& view) { view.ShowSerial(text); });
}

void AdcConfigPoster::EnableStoreOnlyGroups(bool enabled)
{
    Post([enabled](AdcConfigView& view) { view.EnableStoreOnlyGroups(enabled); });
}

void AdcConfigPoster::ShowError(const std::string& text)
{
    Post([text](AdcConfigView& view) { view.ShowError(text); });
}

}  // namespace orvane
