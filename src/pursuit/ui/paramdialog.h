#pragma once
// DLGPURPARAM: orientation, movement, amplitude and period of a new pursuit test, each choice
// enabled by the capabilities of the pursuit's stimulator in zeldevice.cfg.

#include "examination/testdescriptor.h"
#include "ui/dialog.h"

#include <string>

namespace zel::pursuit::ui {

class PursuitParamDialog : public zel::ui::Dialog {
public:
    PursuitParamDialog(examination::PursuitBlock& block, std::string device,
                       QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void ShowValues();
    examination::PursuitBlock& m_block;
    examination::PursuitBlock m_saved;
    std::string m_device;
};

// The dialog on the block of a new test, centred on the main window; the block keeps the
// choices on "OK" and is restored on "Abandonner".
int RunPursuitParamDialog(QWidget* owner, examination::PursuitBlock& block);

}  // namespace zel::pursuit::ui
