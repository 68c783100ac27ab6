#include "patients/ui/datacompdialog.h"

#include "patients/ui/dialogs_rc.h"
#include "platform/cp1252.h"

namespace zel::patients::ui {

using zel::ui::Notify;

std::string StoredToEdit(const std::string& stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
        out.push_back(stored[i]);
    }
    return out;
}

std::string EditToStored(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

DataCompDialog::DataCompDialog(QWidget* owner, std::vector<TagField> fields,
                               std::vector<TagEntry> entries)
    : Dialog(kDlgDataComp, owner), m_fields(std::move(fields)), m_entries(std::move(entries)) {}

void DataCompDialog::OnInit() {
    for (const TagField& f : m_fields) AddListString(IdTagList, f.label);
    SetListSelection(IdTagList, 0);
    ShowSelected();
}

void DataCompDialog::ShowSelected() {
    int sel = ListSelection(IdTagList);
    if (sel < 0 || sel >= static_cast<int>(m_entries.size())) return;
    SetItemText(IdTagValue, StoredToEdit(m_entries[static_cast<std::size_t>(sel)].Value()));
    SetItemText(IdTagLabel, m_fields[static_cast<std::size_t>(sel)].label);
    FocusItem(IdTagValue);
}

void DataCompDialog::OnCommand(int id, Notify what) {
    if (id == IdTagList && what == Notify::SelChange) {
        ShowSelected();
        return;
    }
    if (id == IdTagValue && what == Notify::Changed) {
        int sel = ListSelection(IdTagList);
        if (sel < 0 || sel >= static_cast<int>(m_entries.size())) return;
        std::string stored = EditToStored(ItemText(IdTagValue));
        // The edit holds at most 127 characters, a line break counting two.
        std::string bytes = platform::Utf8ToCp1252(stored);
        if (bytes.size() > kTagValueMax) {
            bytes.resize(kTagValueMax);
            if (bytes.back() == '\r') bytes.pop_back();  // never half a line break
            stored = platform::Cp1252ToUtf8(bytes);
            SetItemText(IdTagValue, StoredToEdit(stored));  // notifies again, now within limit
            return;
        }
        m_entries[static_cast<std::size_t>(sel)].SetValue(stored);
        return;
    }
    Dialog::OnCommand(id, what);
}

}  // namespace zel::patients::ui
