#pragma once
// Script lines run against the workstation with a time limit of their own: a recording of a
// few hundred fields may take long on a loaded machine.

#include "ui/automation.h"

#include <ostream>
#include <string>
#include <vector>

namespace zel::examination::testing {

inline bool RunScript(const zel::ui::AutomationHost& host, std::ostream& log,
                      const std::vector<std::string>& lines, std::string& failure,
                      int limitMs = 600000) {
    zel::ui::Automation a(host, log);
    a.SetTimeLimit(limitMs);
    a.SetScript(lines);
    a.Start();
    a.RunUntilFinished();
    failure = a.Failure();
    return !a.Failed();
}

}  // namespace zel::examination::testing
