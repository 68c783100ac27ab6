#include "ui/dialogrules.h"

#include "core/appstate.h"
#include "ui/dialog.h"

namespace zel::ui {

bool KeepCheckBoxPairs(Dialog& dialog, int id, Notify what, bool allowBothEyes,
                       bool allowBothAxes) {
    if (what != Notify::Clicked || id < kCheckVertical || id > kCheckLeft) return false;
    int other = 0;
    bool allowBoth = false;
    switch (id) {
        case kCheckVertical:
            other = kCheckHorizontal;
            allowBoth = allowBothAxes;
            break;
        case kCheckHorizontal:
            other = kCheckVertical;
            allowBoth = allowBothAxes;
            break;
        case kCheckRight:
            other = kCheckLeft;
            allowBoth = allowBothEyes;
            break;
        default:
            other = kCheckRight;
            allowBoth = allowBothEyes;
            break;
    }
    bool self = dialog.IsItemChecked(id);
    bool peer = dialog.IsItemChecked(other);
    if (self && peer && !allowBoth)
        dialog.CheckItem(other, false);
    else if (!self && !peer)
        dialog.CheckItem(other, true);
    return true;
}

void DisableAbsentMountings(Dialog& dialog) {
    if (!core::TestFlag(core::GogglesPresent)) dialog.EnableItem(kRadioGoggles, false);
    if (!core::TestFlag(core::FreeFieldPresent)) dialog.EnableItem(kRadioFreeField, false);
    if (!core::TestFlag(core::HelmetPresent)) dialog.EnableItem(kRadioHelmet, false);
}

}  // namespace zel::ui
