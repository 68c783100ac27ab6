#include "examination/testlisting.h"

#include "display/testinfo.h"
#include "examination/testfiles.h"

namespace zel::examination {
namespace {

class Items : public display::InfoItemSink {
public:
    explicit Items(ListedTest& test) : m_test(test) {}
    void AddItem(const std::string& label, const std::string& value, int) override {
        m_test.items.emplace_back(label, value);
    }

private:
    ListedTest& m_test;
};

}  // namespace

std::vector<ListedTest> ListTestsForDisplay(TestType type, const TestLocation& where) {
    std::vector<ListedTest> out;
    for (const auto& d : ListTests(type, where)) {
        ListedTest t;
        t.text = display::DescribeTest(d->header) + " " + d->Summary();
        t.suffix = d->header.SuffixChar();
        Items items(t);
        display::AddTestInfoItems(d->header, items, 0);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace zel::examination
