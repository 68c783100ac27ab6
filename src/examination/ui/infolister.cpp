#include "examination/ui/infolister.h"

#include "examination/testlisting.h"

namespace zel::examination::ui {
namespace {

TestType TypeOf(shell::RecordedType t) {
    switch (t) {
        case shell::RecordedType::Caloric:
            return TestType::Caloric;
        case shell::RecordedType::Pendular:
            return TestType::Pendular;
        case shell::RecordedType::Spontaneous:
            return TestType::Spontaneous;
        case shell::RecordedType::Saccade:
            break;
    }
    return TestType::Saccade;
}

}  // namespace

shell::InfoTree::TestLister InfoTestLister() {
    return [](shell::RecordedType type) {
        std::vector<shell::RecordedTest> out;
        for (ListedTest& t : ListTestsForDisplay(TypeOf(type), CurrentTestLocation()))
            out.push_back({std::move(t.text), std::move(t.items)});
        return out;
    };
}

}  // namespace zel::examination::ui
