#include "app/events/EventTable.h"

#include "account/AccountOperations.h"
#include "account/Login.h"
#include "app/events/FailedExchangeReport.h"
#include "app/events/HistoryReport.h"
#include "app/events/LoginRenewalReport.h"
#include "numbers/CodePolling.h"
#include "numbers/NumberRelease.h"
#include "numbers/NumberRental.h"
#include "projects/ApplySelectedProject.h"
#include "projects/ProjectList.h"
#include "projects/SetDefaultProject.h"

namespace vorpa {

const std::vector<EventBinding>& eventTable() {
    using enum ControlId;
    using E = ControlEvent;
    static const std::vector<EventBinding> kTable = {
        {按钮_登陆, E::Clicked, &onLoginClicked},
        {按钮_查询, E::Clicked, &showBalance},
        {按钮_下线查询, E::Clicked, &checkDownline},
        {按钮_转帐, E::Clicked, &transferBalance},
        {标签3, E::Pressed, &openRegistrationPage},
        {组合框1, E::ItemSelected, [](AppState&, MainWindow& w) { applySelectedProject(w); }},
        {按钮_设为默认项目, E::Clicked, &setDefaultProject},
        {按钮_获取号码, E::Clicked, &getNumber},
        {按钮_取号码列表, E::Clicked, &showReceivingList},
        {按钮_获取短信, E::Clicked, &pollVerificationCode},
        {按钮_释放全部号码, E::Clicked, &releaseAllNumbers},
        {按钮_释放指定号码, E::Clicked, &releaseNumber},
        {按钮_加黑号码, E::Clicked, &blacklistNumber},
        {按钮_释放黑名单, E::Clicked, &clearBlacklist},
    };
    return kTable;
}

bool dispatchEvent(AppState& state, MainWindow& window, ControlId control, ControlEvent event) {
    for (const auto& binding : eventTable()) {
        if (binding.control == control && binding.event == event) {
            const StatusBeforeEvent before = noteStatusBeforeEvent(state, window);
            const unsigned long renewalStops = state.keptLogin.stops();
            binding.operation(state, window);
            reportLoginRenewal(state, window, renewalStops);
            reportFailedExchange(state, window, before);
            reportHistory(state, window, before);
            return true;
        }
    }
    return false;
}

}  // namespace vorpa
