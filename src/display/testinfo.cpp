#include "display/testinfo.h"

#include "core/messages.h"
#include "display/graph.h"

#include <ctime>

namespace zel::display {

std::string DescribeTest(const examination::TestHeader& header) {
    std::string s;
    if (header.signalFlags & examination::kRightEye) s += "Droit ";
    if (header.signalFlags & examination::kLeftEye) s += "Gauche ";
    if (header.signalFlags & examination::kHorizontal) s += "Horiz ";
    if (header.signalFlags & examination::kVertical) s += "Vert ";
    std::time_t t = static_cast<std::time_t>(header.saveTime);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return s;
    s += "  ";
    s += core::WeekdayAbbreviation(tm.tm_wday);
    s += " " + std::to_string(tm.tm_mday) + " ";
    s += core::MonthAbbreviation(tm.tm_mon + 1);
    s += " " + std::to_string(tm.tm_year + 1900) + " ";
    return s;
}

void AddTestInfoItems(const examination::TestHeader& header, InfoItemSink& tree, int parentId) {
    // A header without its rate would divide by zero: it shows a duration of 0.
    double seconds =
        header.samplingRate ? static_cast<double>(header.sampleCount) / header.samplingRate : 0.0;
    tree.AddItem("Durée", FormatFixed(seconds, 1) + " sec", parentId);
    tree.AddItem("Vitesse d'échantillonnage",
                 std::to_string(static_cast<int>(header.samplingRate)) + " Hz", parentId);
    std::string id;
    if (header.suffix[0]) id.push_back(header.suffix[0]);
    tree.AddItem("Id", id, parentId);
}

}  // namespace zel::display
