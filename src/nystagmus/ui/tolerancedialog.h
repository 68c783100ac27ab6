#pragma once
// DLGTOLNYST, "Tolérance de la recherche du nystagmus": the detector's knobs for the analyses
// recomputed after it. Never written to the configuration file.

#include "nystagmus/tolerance.h"
#include "ui/dialog.h"

#include <string>

class QWidget;

namespace zel::nystagmus {

extern const ui::DialogTemplate kDlgTolNyst;

class ToleranceDialog : public ui::Dialog {
public:
    // configPath: the file "Défaut" reloads from (zelmora.cfg of the instance when empty).
    ToleranceDialog(ToleranceSettings& settings, QWidget* owner = nullptr,
                    std::string configPath = {});

    // What the dialog procedure returns: 0 when the settings were changed, 1 when abandoned.
    static constexpr int kChanged = 0;
    static constexpr int kAbandoned = 1;
    int Run();

protected:
    void OnInit() override;
    void OnCommand(int id, ui::Notify what) override;

private:
    void ShowSliderValues();
    ToleranceSettings& m_settings;
    std::string m_configPath;
};

// Opens the dialog on the process-wide settings, centred over owner (the main window).
// Callers re-run detection and every measure of the analysis when it returns 0.
int RunToleranceDialog(QWidget* owner, ToleranceSettings& settings = CurrentToleranceSettings());

}  // namespace zel::nystagmus
