#pragma once
// The patient's tests of a type as the information window and the open dialogs list them:
// the test description, a blank and the examination's summary, with the test's items.

#include "examination/testdescriptor.h"

#include <string>
#include <utility>
#include <vector>

namespace zel::examination {

struct ListedTest {
    std::string text;
    std::vector<std::pair<std::string, std::string>> items;  // "Durée", ...: label, value
    char suffix = '\0';
};

std::vector<ListedTest> ListTestsForDisplay(TestType type, const TestLocation& where);

}  // namespace zel::examination
