#pragma once
// The one-line description of a test that heads every window and page, and its items in the
// information window.

#include "examination/testheader.h"

#include <string>

namespace zel::display {

// Eyes and channels ("Droit ", "Gauche ", "Horiz ", "Vert "), then two blanks and the save
// time in local time: weekday, day, month, year, with one trailing blank.
std::string DescribeTest(const examination::TestHeader& header);

// Where AddTestInfoItems puts its items: the information tree, or anything that collects
// label / value pairs under a parent node.
class InfoItemSink {
public:
    virtual ~InfoItemSink() = default;
    virtual void AddItem(const std::string& label, const std::string& value, int parentId) = 0;
};

// "Durée" ("%.1f sec"), "Vitesse d'échantillonnage" ("%d Hz") and "Id" (the suffix).
void AddTestInfoItems(const examination::TestHeader& header, InfoItemSink& tree, int parentId);

}  // namespace zel::display
