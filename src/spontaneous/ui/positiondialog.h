#pragma once
// DLGSPONTPARAM: the head position of the test being created, from the list of
// zelposition.cfg; "Abandonner" puts the parameter block back as it was.

#include "examination/testdescriptor.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace zel::spontaneous::ui {

class PositionDialog : public zel::ui::Dialog {
public:
    // positions: "Spontané *" and the configured names (ReadPositionList).
    PositionDialog(examination::SpontaneousBlock& block, std::vector<std::string> positions,
                   QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    examination::SpontaneousBlock& m_block;
    examination::SpontaneousBlock m_saved;
    std::vector<std::string> m_positions;
};

// Opens the dialog on the block with the instance's position list; IdOk or IdCancel.
int RunPositionDialog(QWidget* owner, examination::SpontaneousBlock& block);

}  // namespace zel::spontaneous::ui
