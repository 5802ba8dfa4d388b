// The decisions of the parameter windows, without threads or toolkit: how an answer becomes a
// cached value, whether an item is written, what the summaries say, and what the "Set" fields and
// the exceed counter accept.
//
// Thread rule: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "canopen/SdoClient.h"
#include "canopen/SdoClientForm.h"
#include "device/FieldValue.h"
#include "device/ParameterReports.h"
#include "device/ParameterTable.h"

namespace orvane {

// The value an upload answer carries, as the table decodes it (before the cache's kept range).
std::int64_t DecodeAnswer(const ParameterTable& table, const SdoResult& answer);

// What a write does with one item: nothing (read only, empty field, or a field that holds the cached
// value, whether or not that value could be written), refuse it (a changed field that holds no
// valid value: a failed item), or send the value. Only fields that differ from the cache are
// checked, so a value read from the node outside the item's range (a delta above 5000000, an 8-bit
// item answered in 4 bytes) is shown and left alone by every later write.
struct WriteStep {
    enum class Action { Skip, Refuse, Send };
    Action action = Action::Skip;
    std::int32_t value = 0;
    bool operator==(const WriteStep&) const = default;
};
WriteStep DecideWrite(const ParameterItem& item, std::string_view fieldText,
                      std::optional<std::int32_t> cached);

// The box after a read or a write; nothing after a write that attempted no item.
std::optional<FormMessage> RunSummary(const ParameterTable& table, const RunReport& report);
// The box after "Save".
FormMessage SaveSummary(const ParameterTable& table, bool saved);

// A cached value as its field shows it: empty when unset, else "%d".
std::string CachedText(std::optional<std::int32_t> value);

// A set-all field: nothing to do (empty), the value, or the box that refuses it.
using SetAllCheck = std::variant<std::monostate, std::int32_t, FormMessage>;
SetAllCheck CheckSetAll(std::string_view text, ItemKind kind, std::string_view invalidText);

// The exceed counter's field for "Write": empty gives 0; anything but 0..255 is refused.
std::variant<std::uint8_t, FormMessage> CheckExceedCounter(std::string_view text);

// A flag read at opening: enabled, disabled, or not known (the read failed).
std::optional<bool> FlagOf(const SdoResult& answer);

}  // namespace orvane
