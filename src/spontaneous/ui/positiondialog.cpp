#include "spontaneous/ui/positiondialog.h"

#include "spontaneous/positions.h"
#include "spontaneous/ui/resources.h"

namespace zel::spontaneous::ui {

PositionDialog::PositionDialog(examination::SpontaneousBlock& block,
                               std::vector<std::string> positions, QWidget* owner)
    : Dialog(kDlgSpontParam, owner),
      m_block(block),
      m_saved(block),
      m_positions(std::move(positions)) {}

void PositionDialog::OnInit() {
    ResetList(kIdPositionName);
    for (const std::string& p : m_positions) AddListString(kIdPositionName, p);
    const int i = FindPositionEntry(m_positions, PositionOf(m_block));
    SetListSelection(kIdPositionName, i);
    m_saved = m_block;
}

void PositionDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what != zel::ui::Notify::Clicked) return;
    if (id == zel::ui::IdOk) {
        // The selected entry; with none the name stays as it was.
        const int i = ListSelection(kIdPositionName);
        if (i >= 0) SetPosition(m_block, ListText(kIdPositionName, i));
        EndDialog(zel::ui::IdOk);
        return;
    }
    if (id == zel::ui::IdCancel) {
        m_block = m_saved;
        EndDialog(zel::ui::IdCancel);
        return;
    }
    Dialog::OnCommand(id, what);
}

int RunPositionDialog(QWidget* owner, examination::SpontaneousBlock& block) {
    PositionDialog dialog(block, ReadPositionList(), owner);
    return dialog.Exec();
}

}  // namespace zel::spontaneous::ui
