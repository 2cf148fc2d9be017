// The Measure page's command table. Matching takes the first row in table order.

#include <iterator>

#include "framework/scpi/scpi_command_row.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_scpi_handlers.h"

namespace {

using namespace measure_scpi;

// Table rows need the common handler signature, while the VPP, amplitude and data queries take
// only the parameter. These wrappers drop the two numbers, which those queries do not use.
void OnVpp(const uint16_t[2], const char* parameter) { VppQuery(parameter); }
void OnAmplitude(const uint16_t[2], const char* parameter) { AmplitudeQuery(parameter); }
void OnData(const uint16_t[2], const char* parameter) { DataQuery(parameter); }

// Each row pairs a command pattern with its handler, and queries have rows of their own, ending in
// a question mark. The handler is a plain function pointer that cannot carry an item id, so most
// measurement queries get their ids as template arguments: OnItemQuery and OnPairQuery take one,
// OnRangeQuery takes two, such as kMean with kCycMean. Since the first match wins, a new row must
// not stand below one that already accepts its text. The empty row without a handler marks the
// end.
constexpr ScpiCommandRow kMeasureRows[] = {
    {0, "KEY:MEASure", OnKey},
    {0, "KEY:MEASure:LOCK", OnKeyLock},
    {0, "KEY:MEASure:LOCK?", OnKeyLockQuery},
    {0, "MEASure:ALL", OnAll},
    {0, "MEASure:ALL?", OnAllQuery},
    {0, "MEASure:CLEar", OnClear},
    {0, "MEASure:SOURce", OnSource},
    {0, "MEASure:SOURce?", OnSourceQuery},
    {0, "MEASure:SLAVe:SOURce", OnSlaveSource},
    {0, "MEASure:SLAVe:SOURce?", OnSlaveSourceQuery},
    {0, "MEASure:STATistic:DISPlay", OnStatisticDisplay},
    {0, "MEASure:STATistic:DISPlay?", OnStatisticDisplayQuery},
    {0, "MEASure:STATistic:RESet", OnStatisticReset},
    {0, "MEASure:STATistic:ITEM", OnStatisticItem},
    {0, "MEASure:STATistic:ITEM?", OnStatisticItemQuery},
    {0, "MEASure:WINDow", OnWindow},
    {0, "MEASure:WINDow?", OnWindowQuery},
    {0, "MEASure:THReshold", OnThreshold},
    {0, "MEASure:THReshold?", OnThresholdQuery},
    {0, "MEASure:THReshold:DEFault", OnThresholdDefault},
    {0, "MEASure:PDUTy?", OnItemQuery<item::kPduty>},
    {0, "MEASure:NDUTy?", OnItemQuery<item::kNduty>},
    {0, "MEASure:PDELay?", OnPairQuery<item::kRiseDelay>},
    {0, "MEASure:NDELay?", OnPairQuery<item::kFallDelay>},
    {0, "MEASure:PHASe?", OnPairQuery<item::kPhase>},
    {0, "MEASure:VPP?", OnVpp},
    {0, "MEASure:VMAX?", OnItemQuery<item::kMax>},
    {0, "MEASure:VMIN?", OnItemQuery<item::kMin>},
    {0, "MEASure:VAMPlitude?", OnAmplitude},
    {0, "MEASure:VTOP?", OnItemQuery<item::kHigh>},
    {0, "MEASure:VBASe?", OnItemQuery<item::kLow>},
    {0, "MEASure:VMIDdle?", OnItemQuery<item::kMiddle>},
    {0, "MEASure:VAVerage?", OnRangeQuery<item::kMean, item::kCycMean>},
    {0, "MEASure:VRMS?", OnRangeQuery<item::kRms, item::kCycRms>},
    {0, "MEASure:ACRMs?", OnItemQuery<item::kAcRms>},
    {0, "MEASure:AREa?", OnRangeQuery<item::kArea, item::kCycArea>},
    {0, "MEASure:OVERshoot?", OnItemQuery<item::kOverSht>},
    {0, "MEASure:PREShoot?", OnItemQuery<item::kPersht>},
    {0, "MEASure:FREQuency?", OnItemQuery<item::kFreq>},
    {0, "MEASure:RISetime?", OnItemQuery<item::kRise>},
    {0, "MEASure:FALLtime?", OnItemQuery<item::kFall>},
    {0, "MEASure:PERiod?", OnItemQuery<item::kPeriod>},
    {0, "MEASure:PWIDth?", OnItemQuery<item::kPwidth>},
    {0, "MEASure:NWIDth?", OnItemQuery<item::kNwidth>},
    {0, "MEASure:FRR?", OnPairQuery<item::kFrfr>},
    {0, "MEASure:FRF?", OnPairQuery<item::kFrff>},
    {0, "MEASure:FFR?", OnPairQuery<item::kFffr>},
    {0, "MEASure:FFF?", OnPairQuery<item::kFfff>},
    {0, "MEASure:LRR?", OnPairQuery<item::kFrlr>},
    {0, "MEASure:LRF?", OnPairQuery<item::kFrlf>},
    {0, "MEASure:LFR?", OnPairQuery<item::kFflr>},
    {0, "MEASure:LFF?", OnPairQuery<item::kFflf>},
    {0, "MEASure:PULSes?", OnItemQuery<item::kPulse>},
    {0, "MEASure:DATA?", OnData},
    {0, "DVM:ENABle", OnDvmEnable},
    {0, "DVM:ENABle?", OnDvmEnableQuery},
    {0, "DVM:SOURCe", OnDvmSource},
    {0, "DVM:SOURCe?", OnDvmSourceQuery},
    {0, "DVM:MODE", OnDvmMode},
    {0, "DVM:MODE?", OnDvmModeQuery},
    {0, "DVM:CURRent?", OnDvmCurrentQuery},
    {0, "DVM:LIMit:ENABle", OnLimitEnable},
    {0, "DVM:LIMit:ENABle?", OnLimitEnableQuery},
    {0, "DVM:LIMit:QUALifier", OnLimitQualifier},
    {0, "DVM:LIMit:QUALifier?", OnLimitQualifierQuery},
    {0, "DVM:LIMit:UPPer", OnLimitUpper},
    {0, "DVM:LIMit:UPPer?", OnLimitUpperQuery},
    {0, "DVM:LIMit:LOWer", OnLimitLower},
    {0, "DVM:LIMit:LOWer?", OnLimitLowerQuery},
    {0, "", nullptr},
};
// The count is 69 commands plus the end row. Adding or removing a row stops the build until this
// number is changed too, which guards against a row lost by accident.
static_assert(std::size(kMeasureRows) == 70);

}  // namespace

// Only the address is returned, with no length, so a caller has to stop at the end row. The array
// has static storage, so the pointer stays valid for the whole run.
const ScpiCommandRow* TaskForMeasure::ScpiTable() { return kMeasureRows; }
