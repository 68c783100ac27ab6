#include "results/ui/resultsdialog.h"

#include "core/commandids.h"
#include "shell/workstation.h"

namespace zel::results::ui {

ResultsDialog::ResultsDialog(const zel::ui::DialogTemplate& tmpl, std::vector<WindowBox> boxes,
                             QWidget* owner)
    : Dialog(tmpl, owner), m_boxes(std::move(boxes)) {}

void ResultsDialog::OnInit() {
    for (const WindowBox& b : m_boxes) CheckItem(b.id, b.isOpen && b.isOpen());
}

void ResultsDialog::OnCommand(int id, zel::ui::Notify what) {
    if (what != zel::ui::Notify::Clicked) return;
    switch (id) {
        case zel::ui::IdOk:
            for (const WindowBox& b : m_boxes) {
                if (IsItemChecked(b.id)) {
                    if (b.create) b.create();
                } else if (b.isOpen && b.isOpen() && b.close) {
                    b.close();
                }
            }
            EndDialog(zel::ui::IdOk);
            return;
        case kIdClose:
            CloseResults();
            EndDialog(kIdClose);
            return;
        case kIdHelp:
            shell::PostCommand(core::kCmdHelp);
            return;
        case kIdResolution:
            ChangeResolution();
            return;
        case kIdPrint:
            PrintResults();
            EndDialog(kIdPrint);
            return;
        default:
            Dialog::OnCommand(id, what);
    }
}

}  // namespace zel::results::ui
