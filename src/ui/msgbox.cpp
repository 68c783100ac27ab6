#include "ui/msgbox.h"

#include "ui/dialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace zel::ui {

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) {
    QString body = QString::fromStdString(text);
    body.replace("\r\n", "\n");
    body.replace('\r', '\n');
    QMessageBox box(owner ? owner->window() : nullptr);
    box.setObjectName(kMessageBoxName);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(body);
    box.setTextFormat(Qt::PlainText);
    switch (type & 0xF0) {
        case MbIconStop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MbIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case MbIconExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MbIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton def = QMessageBox::Ok;
    switch (type & 0xF) {
        case MbOkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MbYesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            def = QMessageBox::Yes;
            break;
        case MbYesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            def = QMessageBox::Yes;
            break;
        default:
            buttons = QMessageBox::Ok;
            break;
    }
    box.setStandardButtons(buttons);
    box.setDefaultButton(def);
    // The system's own button texts.
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText("Annuler");
    if (auto* b = box.button(QMessageBox::Yes)) b->setText("Oui");
    if (auto* b = box.button(QMessageBox::No)) b->setText("Non");
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if ((type & 0xF) == MbYesNo)
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    box.raise();
    box.activateWindow();
    box.exec();
    int result = IdCancel;
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == box.button(QMessageBox::Ok))
        result = IdOk;
    else if (clicked == box.button(QMessageBox::Yes))
        result = IdYes;
    else if (clicked == box.button(QMessageBox::No))
        result = IdNo;
    else if (!clicked && (type & 0xF) == MbOk)
        result = IdOk;
    return result;
}

}  // namespace zel::ui
