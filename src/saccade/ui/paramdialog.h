#pragma once
// DLGSACPARAM: the sequence and the orientation of the test being created; "Abandonner" puts
// the 36 bytes of the block back as they were. "Type avance" is shown and not read.

#include "examination/testdescriptor.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace zel::saccade::ui {

class SaccadeParamDialog : public zel::ui::Dialog {
public:
    explicit SaccadeParamDialog(examination::SaccadeTest& test, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void FillSteps(const std::string& sequence);

    examination::SaccadeTest& m_test;
    examination::SaccadeBlock m_saved;
    std::vector<std::string> m_names;
};

}  // namespace zel::saccade::ui
