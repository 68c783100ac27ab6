#pragma once
// DLGMODRES1, "Résolution": one calibration factor, shown and typed multiplied by 4.

#include "ui/dialog.h"

class QWidget;

namespace zel::results::ui {

extern const zel::ui::DialogTemplate kDlgModRes1;
inline constexpr int kIdResolutionEdit = 1063;

class ResolutionDialog : public zel::ui::Dialog {
public:
    ResolutionDialog(float& factor, bool saccade, QWidget* owner = nullptr);

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    float& m_factor;
    bool m_saccade;
};

// True when "OK" changed the factor: the caller recomputes its analysis and repaints.
bool RunResolutionDialog(QWidget* owner, float& factor, bool saccade = false);

}  // namespace zel::results::ui
