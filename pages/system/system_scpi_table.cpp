/*
 * Builds, at compile time, the command table that the page hands out through ScpiTable. Rows with
 * fixed texts are listed by hand, while the key rows are generated from kSystemKeys, three to a
 * key. A ScpiHandler isn't told which key it serves, so a separate handler is instantiated for
 * each key index. Join then strings the parts together in argument order and closes them with an
 * empty row. Reordering kSystemKeys therefore moves rows and handlers together.
 */
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_keys.h"

namespace {

// The pattern array starts out zeroed, so the characters after a shorter text stay zero. The
// tables are constant expressions, so a text too long for the array fails to compile instead of
// overrunning it.
constexpr ScpiCommandRow Row(std::string_view pattern, ScpiHandler handler, uint32_t flags = 0)
{
    ScpiCommandRow row{flags, {}, handler};
    std::copy(pattern.begin(), pattern.end(), row.pattern);
    return row;
}

constexpr ScpiCommandRow KeyRow(std::string_view name, std::string_view suffix, ScpiHandler handler)
{
    // One view of the prefix: two views of the same literal need not point at one object,
    // and a constant expression may not subtract pointers into different ones.
    constexpr std::string_view prefix = "KEY:";
    ScpiCommandRow row{0, {}, handler};
    // Each copy returns the place where the next one starts: "VPKNob" with ":LOCK?" becomes
    // "KEY:VPKNob:LOCK?".
    char* out = std::copy(prefix.begin(), prefix.end(), row.pattern);
    out = std::copy(name.begin(), name.end(), out);
    std::copy(suffix.begin(), suffix.end(), out);
    return row;
}

// The key's index is a template argument and so part of the function itself: OnKey<3> serves
// "KEY:F1".
template <size_t Key>
void OnKey(const uint16_t[2], const char* parameter)
{
    EmulateKey(Key, parameter);
}

template <size_t Key>
void OnKeyLock(const uint16_t[2], const char* parameter)
{
    SetKeyLockOf(Key, parameter);
}

template <size_t Key>
void OnKeyLockQuery(const uint16_t[2], const char*)
{
    ReplyKeyLockOf(Key);
}

struct KeyHandlers {
    ScpiHandler key;
    ScpiHandler lock;
    ScpiHandler lockQuery;
};

// The expansion keeps index order, so element i holds the handlers of kSystemKeys[i]. KeyRows
// relies on that when it reads both arrays with one index.
template <size_t... Key>
constexpr auto MakeKeyHandlers(std::index_sequence<Key...>)
{
    return std::array<KeyHandlers, sizeof...(Key)>{KeyHandlers{&OnKey<Key>, &OnKeyLock<Key>, &OnKeyLockQuery<Key>}...};
}

constexpr auto kKeyHandlers = MakeKeyHandlers(std::make_index_sequence<kSystemKeys.size()>());

// The key row, its ":LOCK" row and its ":LOCK?" row of each key from `First` on.
template <size_t First, size_t Count>
constexpr std::array<ScpiCommandRow, 3 * Count> KeyRows()
{
    std::array<ScpiCommandRow, 3 * Count> rows{};
    for (size_t i = 0; i < Count; ++i) {
        const std::string_view name = kSystemKeys[First + i].name;
        const KeyHandlers& handlers = kKeyHandlers[First + i];
        // Key i of the run fills rows 3i to 3i + 2. In the run that starts at key 14, VBKNLeft
        // takes rows 0 to 2 and VBKNRight rows 3 to 5.
        rows[3 * i] = KeyRow(name, "", handlers.key);
        rows[3 * i + 1] = KeyRow(name, ":LOCK", handlers.lock);
        rows[3 * i + 2] = KeyRow(name, ":LOCK?", handlers.lockQuery);
    }
    return rows;
}

template <size_t... Count>
constexpr std::array<ScpiCommandRow, (Count + ...)> Join(const std::array<ScpiCommandRow, Count>&... parts)
{
    std::array<ScpiCommandRow, (Count + ...)> all{};
    // `out` moves on from part to part; the comma fold runs left to right, so the parts land in
    // the order they were passed.
    auto out = all.begin();
    ((out = std::copy(parts.begin(), parts.end(), out)), ...);
    return all;
}

constexpr std::array kLeadingRows{
    Row("*IDN?", OnIdentityQuery),
    Row("*RST", OnReset),
    Row("*OPC?", OnOperationCompleteQuery),
    Row("PROC?", OnProcessStatusQuery),
    Row("RUN", OnRun),
    Row("STOP", OnStop),
    Row("AUTO", OnAuto),
    Row("SYSTem:LOCK", OnSystemLock),
    Row("SYSTem:LOCK?", OnSystemLockQuery),
    Row("SYSTem:ERRor", OnErrorClear),
    Row("SYSTem:ERRor?", OnErrorQuery),
    Row("SYSTem:SETup", OnSetupLine, kScpiRowRestricted),
    Row("SYSTem:SETup?", OnSetupQuery, kScpiRowRestricted),
    Row("CONFIG", OnSetupLine, kScpiRowRestricted),
    Row("CONFIG?", OnSetupQuery, kScpiRowRestricted),
    Row("SYSTem:INFO?", OnInfoQuery),
    Row("FACTory:MIS:SN", OnSerialNumber),
    Row("FACTory:MIS:SN?", OnSerialNumberQuery),
    Row("KEY:LOCK?", OnKeyLocksQuery),
    Row("KEY:LED?", OnKeyLedsQuery),
    Row("CHSEL?", OnSelectedChannelQuery),
    Row("SCN?", OnScreenGeometryQuery),
    Row("TRIGger:POSition", OnTriggerPosition),
    Row("TRIGger:POSition?", OnTriggerPositionQuery),
    Row("CHANnel#:POSition", OnChannelPosition),
    Row("CHANnel#:POSition?", OnChannelPositionQuery),
    Row("TIMebase#:POSition", OnTimebasePosition),
    Row("TIMebase#:POSition?", OnTimebasePositionQuery),
};

// Kept apart from the other rows so that it can stand right after the three rows of RS, between
// the two runs of key rows.
constexpr std::array kRunStopLedRow{Row("KEY:RS:LED?", OnRunStopLedQuery)};

constexpr std::array kTrailingRows{
    Row("CHANnel#:SCALe", OnChannelScale),
    Row("CHANnel#:SCALe?", OnChannelScaleQuery),
    Row("CHANnel#:OFFSet", OnChannelOffset),
    Row("CHANnel#:OFFSet?", OnChannelOffsetQuery),
    Row("TRIGger:LEVel", OnTriggerLevel),
    Row("TRIGger:LEVel?", OnTriggerLevelQuery),
    Row("TRIGger:LEVel:LOW", OnTriggerLevelLow),
    Row("TRIGger:LEVel:LOW?", OnTriggerLevelLowQuery),
    Row("TRIGger:LEVel:HIGH", OnTriggerLevelHigh),
    Row("TRIGger:LEVel:HIGH?", OnTriggerLevelHighQuery),
    Row("TRIGger:LEVel:ASETup", OnTriggerLevelAutoSet),
    Row("KEY:ASTAtus:LED?", OnSweepAutoLedQuery),
    Row("KEY:NSTAtus:LED?", OnSweepNormalLedQuery),
    Row("KEY:SSTAtus:LED?", OnSweepSingleLedQuery),
    Row("KEY:FSTAtus:LED?", OnMultipurposeLedQuery),
};

// ScpiTable returns a bare pointer without a length, so this row with an empty pattern and a null
// handler marks the end.
constexpr std::array kEndRow{ScpiCommandRow{0, {}, nullptr}};

constexpr auto kSystemScpiTable =
    Join(kLeadingRows, KeyRows<0, kKeysBeforeRsLed>(), kRunStopLedRow,
         KeyRows<kKeysBeforeRsLed, kSystemKeys.size() - kKeysBeforeRsLed>(), kTrailingRows, kEndRow);
// 28 leading rows, 3 * 14 key rows up to RS, its LED row, 3 * 15 further key rows and 15 trailing
// rows make 131; the end row is the one added. Adding a command or a key means changing this
// number.
static_assert(kSystemScpiTable.size() == 131 + 1);

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller has
// nothing to free.
const ScpiCommandRow* TaskForSystem::ScpiTable() { return kSystemScpiTable.data(); }
