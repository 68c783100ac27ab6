#pragma once
// "Informations complémentaire": the additional fields of the current patient.

#include "patients/tags.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

namespace zel::patients::ui {

class DataCompDialog : public zel::ui::Dialog {
public:
    // fields and entries as ListTagFields and MakeTagEntries give them, entries loaded.
    DataCompDialog(QWidget* owner, std::vector<TagField> fields, std::vector<TagEntry> entries);
    const std::vector<TagEntry>& Entries() const { return m_entries; }

protected:
    void OnInit() override;
    void OnCommand(int id, zel::ui::Notify what) override;

private:
    void ShowSelected();
    std::vector<TagField> m_fields;
    std::vector<TagEntry> m_entries;
};

// Stored values keep "\r\n" line breaks; the edit shows "\n".
std::string StoredToEdit(const std::string& stored);
std::string EditToStored(const std::string& text);

}  // namespace zel::patients::ui
