#include "nystagmus/ui/tolerancedialog.h"

#include <QSlider>

#include <cstdio>

namespace zel::nystagmus {

using ui::ControlKind;

const ui::DialogTemplate kDlgTolNyst{
    "DLGTOLNYST",
    "Tolérance de la recherche du nystagmus",
    380,
    270,
    {
        {ControlKind::CheckBox, kIdFusion, "Fusion des passes", 16, 12, 170, 22},
        {ControlKind::CheckBox, kIdExtraLinearity, "Extra linéarité", 196, 12, 170, 22},
        {ControlKind::CheckBox, kIdFlatTops, "Sommet applati", 16, 40, 170, 22},
        {ControlKind::CheckBox, kIdPointedTops, "Sommet pointu", 196, 40, 170, 22},
        {ControlKind::CheckBox, kIdDistinct, "Pentes distinctes", 16, 68, 170, 22},
        {ControlKind::Label, ui::IdStatic, "Tolérance", 16, 102, 348, 20},
        {ControlKind::Slider, kIdTolerance, "", 16, 124, 294, 26},
        {ControlKind::Label, kIdToleranceValue, "", 318, 124, 46, 26, ui::RightAlign},
        {ControlKind::Label, ui::IdStatic, "Linéarité vitesse phase lente", 16, 160, 348, 20},
        {ControlKind::Slider, kIdLinearity, "", 16, 182, 294, 26},
        {ControlKind::Label, kIdLinearityValue, "", 318, 182, 46, 26, ui::RightAlign},
        {ControlKind::DefaultButton, kIdOk, "OK", 16, 228, 100, 28},
        {ControlKind::Button, kIdDefault, "Défaut", 140, 228, 100, 28},
        {ControlKind::Button, kIdAbandon, "Abandonner", 264, 228, 100, 28},
    }};

ToleranceDialog::ToleranceDialog(ToleranceSettings& settings, QWidget* owner,
                                 std::string configPath)
    : Dialog(kDlgTolNyst, owner), m_settings(settings), m_configPath(std::move(configPath)) {}

void ToleranceDialog::OnInit() {
    const ToleranceDialogState st = OpenToleranceDialog(m_settings);
    CheckItem(kIdFusion, st.fusion);
    CheckItem(kIdExtraLinearity, st.extraLinearity);
    CheckItem(kIdFlatTops, st.flatTops);
    CheckItem(kIdPointedTops, st.pointedTops);
    CheckItem(kIdDistinct, st.distinctSlopes);
    SetSliderRange(kIdTolerance, kToleranceMin, kToleranceMax);
    SetSliderPos(kIdTolerance, st.tolerancePos);
    SetSliderRange(kIdLinearity, kLinearityMin, kLinearityMax);
    SetSliderPos(kIdLinearity, st.linearityPos);
    // Each value shows beside its track bar as it moves, by mouse or keyboard.
    for (int id : {kIdTolerance, kIdLinearity})
        if (auto* slider = ItemAs<QSlider>(id))
            connect(slider, &QSlider::valueChanged, this, [this] { ShowSliderValues(); });
    ShowSliderValues();
}

void ToleranceDialog::ShowSliderValues() {
    SetItemText(kIdToleranceValue, std::to_string(SliderPos(kIdTolerance)));
    char linearity[16];
    std::snprintf(linearity, sizeof linearity, "%.2f", SliderPos(kIdLinearity) / 100.0);
    SetItemText(kIdLinearityValue, linearity);
}

void ToleranceDialog::OnCommand(int id, ui::Notify what) {
    if (what != ui::Notify::Clicked) return;
    switch (id) {
        case kIdOk: {
            ToleranceDialogState st;
            st.fusion = IsItemChecked(kIdFusion);
            st.extraLinearity = IsItemChecked(kIdExtraLinearity);
            st.flatTops = IsItemChecked(kIdFlatTops);
            st.pointedTops = IsItemChecked(kIdPointedTops);
            st.distinctSlopes = IsItemChecked(kIdDistinct);
            st.tolerancePos = SliderPos(kIdTolerance);
            st.linearityPos = SliderPos(kIdLinearity);
            AcceptToleranceDialog(st, m_settings);
            EndDialog(kChanged);
            return;
        }
        case kIdDefault:
            DefaultToleranceDialog(m_settings, m_configPath);
            EndDialog(kChanged);
            return;
        case kIdAbandon:
            EndDialog(kAbandoned);
            return;
        default:
            return;
    }
}

int ToleranceDialog::Run() {
    return Exec() == kChanged ? kChanged : kAbandoned;
}

int RunToleranceDialog(QWidget* owner, ToleranceSettings& settings) {
    ToleranceDialog dialog(settings, owner);
    return dialog.Run();
}

}  // namespace zel::nystagmus
