#include "examination/ui/lifecycledialogs.h"

#include "ui/dialogrules.h"
#include "video/tracker.h"

#include <QListWidget>

#include <array>
#include <memory>

namespace zel::examination::ui {

namespace {

using zel::ui::ControlKind;
using zel::ui::DialogTemplate;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
using zel::ui::Notify;

DialogTemplate MakeNewTestTemplate(const ExaminationTable& t) {
    using namespace zel::ui;
    return {t.newDialog,
            t.newDialogTitle,
            330,
            212,
            {
                {ControlKind::GroupBox, IdStatic, "Oeil", 10, 8, 150, 84},
                {ControlKind::CheckBox, kCheckRight, "Droite", 22, 32, 120, 22},
                {ControlKind::CheckBox, kCheckLeft, "Gauche", 22, 60, 120, 22},
                {ControlKind::GroupBox, IdStatic, "Mouvement", 170, 8, 150, 84},
                {ControlKind::CheckBox, kCheckHorizontal, "Horizontal", 182, 32, 120, 22},
                {ControlKind::CheckBox, kCheckVertical, "Vertical", 182, 60, 120, 22},
                {ControlKind::GroupBox, IdStatic, "Type", 10, 100, 310, 62},
                {ControlKind::RadioButton, kRadioGoggles, "Lunettes", 22, 126, 90, 22, 0, 1},
                {ControlKind::RadioButton, kRadioFreeField, "Champ libre", 116, 126, 105, 22, 0, 1},
                {ControlKind::RadioButton, kRadioHelmet, "Casque", 228, 126, 85, 22, 0, 1},
                {ControlKind::Button, kIdModify, "Modifier", 10, 176, 96, 26},
                {ControlKind::DefaultButton, IdOk, "Commencer", 117, 176, 96, 26},
                {ControlKind::Button, IdCancel, "Abandonner", 224, 176, 96, 26},
            }};
}

DialogTemplate MakeOpenTemplate(const ExaminationTable& t) {
    using namespace zel::ui;
    const unsigned list = t.maxOpened > 1 ? MultiSelect : 0u;
    return {t.openDialog,
            t.openDialogTitle,
            500,
            290,
            {
                {ControlKind::ListBox, kIdOpenList, "", 10, 10, 480, 230, list},
                {ControlKind::DefaultButton, IdOk, "Ouvrir", 280, 252, 100, 26},
                {ControlKind::Button, IdCancel, "Abandonner", 390, 252, 100, 26},
            }};
}

std::size_t IndexOf(TestType type) {
    return static_cast<std::size_t>(type);
}

}  // namespace

const DialogTemplate& NewTestTemplate(TestType type) {
    static const auto templates = [] {
        std::array<std::unique_ptr<DialogTemplate>, 6> all;
        for (TestType t : kAllTestTypes)
            if (const ExaminationTable* table = FindTable(t))
                all[IndexOf(t)] = std::make_unique<DialogTemplate>(MakeNewTestTemplate(*table));
        return all;
    }();
    const auto& t = templates[IndexOf(type)];
    return t ? *t : *templates[IndexOf(TestType::Caloric)];
}

const DialogTemplate& OpenTestTemplate(TestType type) {
    static const auto templates = [] {
        std::array<std::unique_ptr<DialogTemplate>, 6> all;
        for (TestType t : kAllTestTypes)
            if (const ExaminationTable* table = FindTable(t))
                all[IndexOf(t)] = std::make_unique<DialogTemplate>(MakeOpenTemplate(*table));
        return all;
    }();
    const auto& t = templates[IndexOf(type)];
    return t ? *t : *templates[IndexOf(TestType::Caloric)];
}

// ---- New test ----

NewTestDialog::NewTestDialog(const ExaminationTable& table, TestDescriptor& d,
                             std::function<void(QWidget*)> parameters, QWidget* owner)
    : Dialog(NewTestTemplate(table.type), owner),
      m_table(table),
      m_descriptor(d),
      m_parameters(std::move(parameters)) {}

void NewTestDialog::OnInit() {
    const TestHeader& h = m_descriptor.header;
    CheckItem(zel::ui::kCheckRight, h.signalFlags & kRightEye);
    CheckItem(zel::ui::kCheckLeft, h.signalFlags & kLeftEye);
    CheckItem(zel::ui::kCheckHorizontal, h.signalFlags & kHorizontal);
    CheckItem(zel::ui::kCheckVertical, h.signalFlags & kVertical);
    CheckItem(zel::ui::kRadioGoggles, h.systemType == kGoggles);
    CheckItem(zel::ui::kRadioFreeField, h.systemType == kFreeField);
    CheckItem(zel::ui::kRadioHelmet, h.systemType == kHelmet);
    zel::ui::DisableAbsentMountings(*this);
}

void NewTestDialog::OnCommand(int id, Notify what) {
    if (zel::ui::KeepCheckBoxPairs(*this, id, what, BinocularSystem(), m_table.bothAxes)) return;
    if (what != Notify::Clicked) return;
    if (id == kIdModify) {
        if (m_parameters) m_parameters(this);
        return;
    }
    if (id == IdOk) {
        TestHeader& h = m_descriptor.header;
        h.signalFlags = 0;
        if (IsItemChecked(zel::ui::kCheckRight)) h.signalFlags |= kRightEye;
        if (IsItemChecked(zel::ui::kCheckLeft)) h.signalFlags |= kLeftEye;
        if (IsItemChecked(zel::ui::kCheckHorizontal)) h.signalFlags |= kHorizontal;
        if (IsItemChecked(zel::ui::kCheckVertical)) h.signalFlags |= kVertical;
        if (IsItemChecked(zel::ui::kRadioFreeField))
            h.systemType = kFreeField;
        else if (IsItemChecked(zel::ui::kRadioGoggles))
            h.systemType = kGoggles;
        else if (IsItemChecked(zel::ui::kRadioHelmet))
            h.systemType = kHelmet;
        EndDialog(IdOk);
        return;
    }
    Dialog::OnCommand(id, what);
}

// ---- Upper rejection ----

namespace {

const DialogTemplate kDlgRejectUp{
    "DLGREJECTUP",
    "Réjection supérieure",
    200,
    250,
    {
        {ControlKind::Slider, kIdRejectBar, "", 20, 12, 40, 220, zel::ui::Vertical},
        {ControlKind::DefaultButton, IdOk, "OK", 80, 170, 110, 26},
        {ControlKind::Button, IdCancel, "Abandonner", 80, 206, 110, 26},
    }};

}  // namespace

RejectUpDialog::RejectUpDialog(QWidget* owner) : Dialog(kDlgRejectUp, owner) {}

void RejectUpDialog::OnInit() {
    SetSliderRange(kIdRejectBar, 0, video::kMaxUpperRejection);
    SetSliderPos(kIdRejectBar, video::UpperRejection().load());
}

void RejectUpDialog::OnCommand(int id, Notify what) {
    if (id == IdOk && what == Notify::Clicked)
        video::UpperRejection().store(SliderPos(kIdRejectBar));
    Dialog::OnCommand(id, what);
}

void EditUpperRejection(QWidget* owner) {
    RejectUpDialog dialog(owner);
    dialog.Exec();
}

// ---- Open ----

OpenTestDialog::OpenTestDialog(const ExaminationHooks& hooks, const TestLocation& where,
                               QWidget* owner)
    : Dialog(OpenTestTemplate(hooks.Table().type), owner), m_hooks(hooks), m_where(where) {}

void OpenTestDialog::OnInit() {
    if (m_hooks.Table().maxOpened > 1)
        if (auto* list = ItemAs<QListWidget>(kIdOpenList))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const auto& d : ListTests(m_hooks.Table().type, m_where)) {
        AddListString(kIdOpenList, OpenListLine(*d));
        m_suffixes.push_back(d->header.SuffixChar());
    }
}

void OpenTestDialog::OnCommand(int id, Notify what) {
    const bool single = m_hooks.Table().maxOpened == 1;
    const bool confirm = (id == IdOk && what == Notify::Clicked) ||
                         (single && id == kIdOpenList && what == Notify::DoubleClick);
    if (!confirm) {
        Dialog::OnCommand(id, what);
        return;
    }
    m_selected.clear();
    std::vector<int> rows = single ? std::vector<int>{} : ListSelections(kIdOpenList);
    if (single && ListSelection(kIdOpenList) >= 0) rows.push_back(ListSelection(kIdOpenList));
    for (int r : rows)
        if (r >= 0 && r < LineCount())
            m_selected.push_back(m_suffixes[static_cast<std::size_t>(r)]);
    EndDialog(IdOk);
}

// ---- Conflicts ----

namespace {

const DialogTemplate kDlgEyeConflict{
    "DLGCONFLITOEILOFINTEREST",
    "Résolution de conflit  -  Quel oeil ?",
    330,
    110,
    {
        {ControlKind::RadioButton, kIdRightEyeChoice, "Oeil droit", 20, 20, 130, 22, 0, 1},
        {ControlKind::RadioButton, kIdLeftEyeChoice, "Oeil gauche", 170, 20, 130, 22, 0, 1},
        {ControlKind::DefaultButton, IdOk, "OK", 115, 70, 100, 26},
    }};

const DialogTemplate kDlgAxisConflict{
    "DLGCONFLITOEILOFINTEREST2",
    "Résolution de conflit - Quel sens du mouvement ?",
    380,
    110,
    {
        {ControlKind::RadioButton, kIdVerticalChoice, "Mouvement vertical", 20, 20, 160, 22, 0, 1},
        {ControlKind::RadioButton, kIdHorizontalChoice, "Mouvement horizontal", 190, 20, 170, 22, 0,
         1},
        {ControlKind::DefaultButton, IdOk, "OK", 140, 70, 100, 26},
    }};

}  // namespace

ConflictDialog::ConflictDialog(Kind kind, QWidget* owner)
    : Dialog(kind == Kind::Eye ? kDlgEyeConflict : kDlgAxisConflict, owner), m_kind(kind) {}

void ConflictDialog::OnCommand(int id, Notify what) {
    if (what != Notify::Clicked) return;
    if (id == IdOk) {
        if (m_kind == Kind::Eye) {
            if (IsItemChecked(kIdRightEyeChoice)) m_choice = kRightEye;
            if (IsItemChecked(kIdLeftEyeChoice)) m_choice = kLeftEye;
        } else {
            if (IsItemChecked(kIdHorizontalChoice)) m_choice = kHorizontal;
            if (IsItemChecked(kIdVerticalChoice)) m_choice = kVertical;
        }
        // "OK" without a choice keeps the dialog open.
        if (m_choice) EndDialog(IdOk);
    }
}

SignalChooser DialogChooser(QWidget* owner) {
    return {[owner] {
                ConflictDialog d(ConflictDialog::Kind::Eye, owner);
                d.Exec();
                return d.Choice();
            },
            [owner] {
                ConflictDialog d(ConflictDialog::Kind::Axis, owner);
                d.Exec();
                return d.Choice();
            }};
}

}  // namespace zel::examination::ui
