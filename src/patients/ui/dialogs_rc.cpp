#include "patients/ui/dialogs_rc.h"

namespace zel::patients::ui {

using zel::ui::ControlKind;
using zel::ui::DialogTemplate;
using zel::ui::IdCancel;
using zel::ui::IdOk;
using zel::ui::IdStatic;
namespace st = zel::ui;

namespace {

DialogTemplate PatientForm(const char* name, const char* caption) {
    return DialogTemplate{
        name,
        caption,
        380,
        230,
        {
            {ControlKind::Label, IdStatic, "Nom", 12, 14, 120, 20},
            {ControlKind::Edit, IdName, "", 140, 12, 228, 22},
            {ControlKind::Label, IdStatic, "Prénom", 12, 44, 120, 20},
            {ControlKind::Edit, IdFirstName, "", 140, 42, 228, 22},
            {ControlKind::Label, IdStatic, "Sexe", 12, 74, 120, 20},
            {ControlKind::ComboBox, IdSex, "", 140, 72, 150, 24, st::Editable | st::Sorted},
            {ControlKind::Label, IdStatic, "Date de naissance", 12, 106, 126, 20},
            {ControlKind::Edit, IdBirth, "", 140, 104, 150, 22},
            {ControlKind::GroupBox, IdStatic, "Action", 12, 140, 356, 76},
            {ControlKind::DefaultButton, IdOk, "OK", 60, 172, 110, 28},
            {ControlKind::Button, IdCancel, "Abandonner", 210, 172, 110, 28},
        }};
}

}  // namespace

const DialogTemplate kDlgNewPat = PatientForm("DLGNEWPAT", "Nouveau Patient");
const DialogTemplate kDlgModPat = PatientForm("DLGMODPAT", "Modifier Patient");

const DialogTemplate kDlgLoadPat{
    "DLGLOADPAT",
    "Ouvrir Patient",
    420,
    400,
    {
        {ControlKind::Label, IdStatic, "Classeur utilisé", 12, 12, 130, 20},
        {ControlKind::Edit, IdDatabase, "", 150, 10, 258, 22, st::ReadOnly},
        {ControlKind::Label, IdStatic, "Liste des patients", 12, 42, 200, 20},
        {ControlKind::ListBox, IdPatientList, "", 12, 64, 396, 236},
        {ControlKind::Label, IdStatic, "Nom", 12, 314, 60, 20},
        {ControlKind::Edit, IdSearchName, "", 80, 312, 328, 22},
        {ControlKind::DefaultButton, IdOk, "OK", 90, 354, 110, 28},
        {ControlKind::Button, IdCancel, "Abandonner", 220, 354, 110, 28},
    }};

const DialogTemplate kDlgDelPat{
    "DLGDELPAT",
    "Suppression de patients",
    420,
    370,
    {
        {ControlKind::Label, IdStatic, "Classeur utilisé", 12, 12, 130, 20},
        {ControlKind::Edit, IdDatabase, "", 150, 10, 258, 22, st::ReadOnly},
        {ControlKind::Label, IdStatic, "Liste des patients", 12, 42, 200, 20},
        {ControlKind::ListBox, IdPatientList, "", 12, 64, 396, 246, st::ExtendedSelect},
        {ControlKind::Button, IdDeleteButton, "Supression", 90, 324, 110, 28},
        {ControlKind::DefaultButton, IdCancel, "Abandonner", 220, 324, 110, 28},
    }};

const DialogTemplate kDlgDbCompact{
    "DLGDBCOMPACT",
    "Choix du Classeur",
    420,
    140,
    {
        {ControlKind::Label, IdStatic, "Classeur utilisé", 12, 12, 130, 20},
        {ControlKind::Edit, IdDatabase, "", 150, 10, 258, 22, st::ReadOnly},
        {ControlKind::GroupBox, IdStatic, "Compacter", 12, 46, 396, 80},
        {ControlKind::DefaultButton, IdOk, "OK", 90, 80, 110, 28},
        {ControlKind::Button, IdCancel, "Abandonner", 220, 80, 110, 28},
    }};

const DialogTemplate kDlgExport{
    "DLGEXPORT",
    "Export de dossier patients",
    460,
    450,
    {
        {ControlKind::Label, IdStatic, "Classeur utilisé", 12, 12, 130, 20},
        {ControlKind::Edit, IdDatabase, "", 150, 10, 298, 22, st::ReadOnly},
        {ControlKind::Label, IdStatic, "Liste des patients", 12, 42, 200, 20},
        {ControlKind::ListBox, IdPatientList, "", 12, 64, 436, 226, st::ExtendedSelect},
        {ControlKind::Edit, IdStatus1, "", 12, 300, 436, 22, st::ReadOnly},
        {ControlKind::Edit, IdStatus2, "", 12, 328, 436, 22, st::ReadOnly},
        {ControlKind::Edit, IdStatus3, "", 12, 356, 436, 22, st::ReadOnly},
        {ControlKind::Button, IdExportButton, "Exporter", 110, 404, 110, 28},
        {ControlKind::DefaultButton, IdCancel, "Abandonner", 240, 404, 110, 28},
    }};

const DialogTemplate kDlgDataComp{
    "DLGDATACOMP",
    "Informations complémentaire",
    480,
    300,
    {
        {ControlKind::Label, IdStatic, "Nom du champ", 12, 12, 170, 20},
        {ControlKind::ListBox, IdTagList, "", 12, 34, 170, 206},
        {ControlKind::Label, IdTagLabel, "", 196, 12, 272, 20},
        {ControlKind::Edit, IdTagValue, "", 196, 34, 272, 206, st::Multiline},
        {ControlKind::DefaultButton, IdOk, "OK", 130, 256, 110, 28},
        {ControlKind::Button, IdCancel, "Abandonner", 260, 256, 110, 28},
    }};

}  // namespace zel::patients::ui
