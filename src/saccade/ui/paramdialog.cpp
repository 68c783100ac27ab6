#include "saccade/ui/paramdialog.h"

#include "saccade/hooks.h"
#include "saccade/sequences.h"
#include "saccade/ui/resources.h"

namespace zel::saccade::ui {

SaccadeParamDialog::SaccadeParamDialog(examination::SaccadeTest& test, QWidget* owner)
    : Dialog(kDlgSacParam, owner), m_test(test), m_saved(test.block) {}

void SaccadeParamDialog::FillSteps(const std::string& sequence) {
    ResetList(kIdStepList);
    for (const SaccadeStep& s : ReadSequenceSteps(sequence))
        AddListString(kIdStepList, FormatStep(s));
}

void SaccadeParamDialog::OnInit() {
    m_saved = m_test.block;
    m_names = ReadSequenceNames();
    ResetList(kIdSequenceCombo);
    for (const std::string& n : m_names) AddListString(kIdSequenceCombo, n);
    const OrientationCapabilities caps = ReadOrientationCapabilities();
    EnableItem(kIdHorizontal, caps.horizontal);
    EnableItem(kIdVertical, caps.vertical);
    const bool vertical = m_test.block.orientation == examination::kOrientVertical;
    CheckItem(vertical ? kIdVertical : kIdHorizontal, true);
    const std::string name =
        examination::FieldText(m_test.block.sequence, sizeof m_test.block.sequence);
    const int i = FindSequenceEntry(m_names, name);
    SetListSelection(kIdSequenceCombo, i);
    FillSteps(i >= 0 ? m_names[static_cast<std::size_t>(i)] : name);
}

void SaccadeParamDialog::OnCommand(int id, zel::ui::Notify what) {
    if (id == kIdSequenceCombo && what == zel::ui::Notify::SelChange) {
        const int i = ListSelection(kIdSequenceCombo);
        if (i < 0 || i >= static_cast<int>(m_names.size())) return;
        const std::string& name = m_names[static_cast<std::size_t>(i)];
        examination::SetFieldText(m_test.block.sequence, sizeof m_test.block.sequence, name);
        FillSteps(name);
        return;
    }
    if (what != zel::ui::Notify::Clicked) return;
    if (id == zel::ui::IdOk) {
        if (IsItemChecked(kIdHorizontal)) m_test.block.orientation = examination::kOrientHorizontal;
        if (IsItemChecked(kIdVertical)) m_test.block.orientation = examination::kOrientVertical;
        EndDialog(zel::ui::IdOk);
        return;
    }
    if (id == zel::ui::IdCancel) {
        m_test.block = m_saved;
        EndDialog(zel::ui::IdCancel);
        return;
    }
    Dialog::OnCommand(id, what);
}

}  // namespace zel::saccade::ui
