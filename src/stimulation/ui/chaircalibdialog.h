#pragma once
// "Calibrage du fauteuil" (DLGCALCHAIR): reads the chair plug-in at a left and a right
// position and stores the two readings with the angles the operator types.

#include "stimulation/device.h"
#include "ui/dialog.h"

#include <memory>

namespace zel::stimulation {

extern const ui::DialogTemplate kDlgCalChair;

class ChairCalibrationDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit ChairCalibrationDialog(QWidget* owner);
    // Closing unloads the plug-in without calling it again.
    ~ChairCalibrationDialog() override;

    // The dialog's own device while it is open: nothing else uses it.
    StimulatorDevice* Device() const { return m_device.get(); }

protected:
    void OnInit() override;
    void OnCommand(int id, ui::Notify what) override;

private:
    void Read(int field);
    void Store();

    std::string m_configFile;
    std::unique_ptr<StimulatorDevice> m_device;
};

// Command 40246 ("Calibrage Fauteuil..."): the dialog, modal; always 0.
int ChairCalibrationCommand(QWidget* owner);

}  // namespace zel::stimulation
