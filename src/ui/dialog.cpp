#include "ui/dialog.h"

#include "core/resources.h"
#include "ui/application.h"
#include "ui/geometry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSlider>

namespace zel::ui {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// Win32 marks the mnemonic with '&' as Qt does, but a label shows "&&" as one '&' in both.
QString LabelText(const std::string& s) {
    return Q(s);
}

}  // namespace

Dialog::Dialog(const DialogTemplate& tmpl, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr), m_name(tmpl.name), m_owner(owner) {
    setObjectName(Q(tmpl.name));
    setWindowTitle(Q(tmpl.caption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (QIcon icon = ApplicationIcon(); !icon.isNull()) setWindowIcon(icon);
    setFixedSize(tmpl.width, tmpl.height);
    Build(tmpl);
}

Dialog::~Dialog() = default;

void Dialog::Build(const DialogTemplate& tmpl) {
    for (const ControlTemplate& c : tmpl.controls) {
        QWidget* w = nullptr;
        const int id = c.id;
        switch (c.kind) {
            case ControlKind::Label: {
                auto* l = new QLabel(LabelText(c.text), this);
                l->setWordWrap(c.height > 24);
                Qt::Alignment a = Qt::AlignVCenter;
                if (c.style & RightAlign)
                    a |= Qt::AlignRight;
                else if (c.style & Center)
                    a |= Qt::AlignHCenter;
                else
                    a |= Qt::AlignLeft;
                if (c.height > 24) a = (a & ~Qt::AlignVCenter) | Qt::AlignTop;
                l->setAlignment(a);
                if (c.style & Bold) {
                    QFont f = l->font();
                    f.setBold(true);
                    l->setFont(f);
                }
                w = l;
                break;
            }
            case ControlKind::Edit: {
                if (c.style & Multiline) {
                    auto* e = new QPlainTextEdit(Q(c.text), this);
                    e->setReadOnly(c.style & ReadOnly);
                    connect(e, &QPlainTextEdit::textChanged, this,
                            [this, id] { Dispatch(id, Notify::Changed); });
                    w = e;
                } else {
                    auto* e = new QLineEdit(Q(c.text), this);
                    e->setReadOnly(c.style & ReadOnly);
                    if (c.style & Password) e->setEchoMode(QLineEdit::Password);
                    if (c.style & Number) e->setValidator(new QIntValidator(0, 2147483647, e));
                    if (c.style & RightAlign) e->setAlignment(Qt::AlignRight);
                    connect(e, &QLineEdit::textChanged, this,
                            [this, id] { Dispatch(id, Notify::Changed); });
                    w = e;
                }
                break;
            }
            case ControlKind::Button:
            case ControlKind::DefaultButton: {
                auto* b = new QPushButton(Q(c.text), this);
                b->setAutoDefault(false);
                if (c.kind == ControlKind::DefaultButton) b->setDefault(true);
                connect(b, &QPushButton::clicked, this,
                        [this, id] { Dispatch(id, Notify::Clicked); });
                w = b;
                break;
            }
            case ControlKind::CheckBox: {
                auto* b = new QCheckBox(Q(c.text), this);
                connect(b, &QCheckBox::clicked, this,
                        [this, id] { Dispatch(id, Notify::Clicked); });
                w = b;
                break;
            }
            case ControlKind::RadioButton: {
                auto* b = new QRadioButton(Q(c.text), this);
                b->setAutoExclusive(false);
                QButtonGroup*& g = m_radioGroups[c.group];
                if (!g) {
                    g = new QButtonGroup(this);
                    g->setExclusive(true);
                }
                g->addButton(b);
                connect(b, &QRadioButton::clicked, this,
                        [this, id] { Dispatch(id, Notify::Clicked); });
                w = b;
                break;
            }
            case ControlKind::GroupBox: {
                auto* g = new QGroupBox(Q(c.text), this);
                w = g;
                break;
            }
            case ControlKind::ComboBox: {
                auto* b = new QComboBox(this);
                b->setEditable(c.style & Editable);
                if (c.style & Sorted) b->setInsertPolicy(QComboBox::InsertAlphabetically);
                b->setProperty("zelSorted", bool(c.style & Sorted));
                connect(b, &QComboBox::activated, this,
                        [this, id] { Dispatch(id, Notify::SelChange); });
                if (b->isEditable())
                    connect(b, &QComboBox::editTextChanged, this,
                            [this, id] { Dispatch(id, Notify::Changed); });
                w = b;
                break;
            }
            case ControlKind::ListBox: {
                auto* l = new QListWidget(this);
                l->setSelectionMode((c.style & ExtendedSelect)
                                        ? QAbstractItemView::ExtendedSelection
                                    : (c.style & MultiSelect) ? QAbstractItemView::MultiSelection
                                                              : QAbstractItemView::SingleSelection);
                l->setSortingEnabled(c.style & Sorted);
                // Every change the user makes, by mouse or keyboard, notifies.
                connect(l, &QListWidget::itemSelectionChanged, this, [this, id] {
                    if (m_programSelecting == 0) Dispatch(id, Notify::SelChange);
                });
                connect(l, &QListWidget::itemDoubleClicked, this,
                        [this, id] { Dispatch(id, Notify::DoubleClick); });
                w = l;
                break;
            }
            case ControlKind::Slider: {
                auto* s = new QSlider((c.style & Vertical) ? Qt::Vertical : Qt::Horizontal, this);
                // The position is read after the action, as a track bar's notification.
                connect(s, &QSlider::actionTriggered, this, [this, id](int) {
                    QMetaObject::invokeMethod(
                        this, [this, id] { Dispatch(id, Notify::Scroll); }, Qt::QueuedConnection);
                });
                w = s;
                break;
            }
            case ControlKind::Picture: {
                auto* l = new QLabel(this);
                l->setAlignment(Qt::AlignCenter);
                std::string file = FindImage(c.text);
                if (!file.empty()) l->setPixmap(QPixmap(Q(file)));
                w = l;
                break;
            }
            case ControlKind::Frame: {
                auto* f = new QLabel(this);
                f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                w = f;
                break;
            }
        }
        w->setGeometry(c.x, c.y, c.width, c.height);
        if (c.style & Disabled) w->setEnabled(false);
        if (c.style & Hidden) w->setVisible(false);
        if (id != IdStatic) {
            w->setObjectName(QString::number(id));
            w->setProperty("zelControlId", id);
            m_items[id] = w;
            m_kinds[id] = c.kind;
        }
        if (c.kind == ControlKind::GroupBox) w->lower();
    }
}

QWidget* Dialog::Item(int id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

ControlKind Dialog::KindOf(int id) const {
    auto it = m_kinds.find(id);
    return it == m_kinds.end() ? ControlKind::Label : it->second;
}

void Dialog::Prepare() {
    if (m_prepared) return;
    m_prepared = true;
    OnInit();
    if (m_init) m_init(*this);
}

int Dialog::Exec() {
    Prepare();
    setModal(true);
    return exec();
}

void Dialog::ShowModeless() {
    Prepare();
    setModal(false);
    show();
    raise();
    activateWindow();
}

void Dialog::EndDialog(int result) {
    done(result);
}

void Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        QWidget* ref = m_owner ? m_owner->window() : parentWidget();
        CenterOnWindow(ref, this);
    }
}

void Dialog::reject() {
    Dispatch(IdCancel, Notify::Clicked);
}
void Dialog::accept() {
    Dispatch(IdOk, Notify::Clicked);
}

void Dialog::Dispatch(int id, Notify what) {
    if (m_handler && m_handler(*this, id, what)) return;
    OnCommand(id, what);
}

void Dialog::OnCommand(int id, Notify what) {
    if (what != Notify::Clicked) return;
    if (id == IdOk)
        EndDialog(IdOk);
    else if (id == IdCancel)
        EndDialog(IdCancel);
}

void Dialog::SetCaption(const std::string& text) {
    setWindowTitle(Q(text));
}
std::string Dialog::Caption() const {
    return S(windowTitle());
}

void Dialog::SetItemText(int id, const std::string& text) {
    QWidget* w = Item(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(Q(text));
        if (e->isReadOnly()) {
            // A path too long for its field shows its end, the file name; the whole in a tip.
            e->setCursorPosition(static_cast<int>(e->text().size()));
            e->setToolTip(Q(text));
        }
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(Q(text));
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(LabelText(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(Q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(Q(text));
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            c->setEditText(Q(text));
        else {
            int i = c->findText(Q(text));
            if (i >= 0) c->setCurrentIndex(i);
        }
    }
}

std::string Dialog::ItemText(int id) const {
    QWidget* w = Item(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return S(p->toPlainText());
    if (auto* l = qobject_cast<QLabel*>(w)) return S(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return S(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return S(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->currentText());
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->currentItem() ? S(l->currentItem()->text()) : std::string();
    return {};
}

void Dialog::SetItemInt(int id, int value) {
    SetItemText(id, std::to_string(value));
}

int Dialog::ItemInt(int id, bool* ok) const {
    std::string t = ItemText(id);
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    bool good = end != t.c_str();
    if (ok) *ok = good;
    return good ? static_cast<int>(v) : 0;
}

void Dialog::CheckItem(int id, bool checked) {
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) {
        QButtonGroup* g = b->group();
        // An exclusive group refuses to uncheck its checked button.
        if (g && !checked) g->setExclusive(false);
        b->setChecked(checked);
        if (g && !checked) g->setExclusive(true);
    }
}

bool Dialog::IsItemChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    return b && b->isChecked();
}

void Dialog::EnableItem(int id, bool enabled) {
    if (QWidget* w = Item(id)) w->setEnabled(enabled);
}

bool Dialog::IsItemEnabled(int id) const {
    QWidget* w = Item(id);
    return w && w->isEnabled();
}

void Dialog::ShowItem(int id, bool shown) {
    if (QWidget* w = Item(id)) w->setVisible(shown);
}

void Dialog::FocusItem(int id) {
    if (QWidget* w = Item(id)) w->setFocus();
}

void Dialog::ResetList(int id) {
    const QScopedValueRollback quiet(m_programSelecting, m_programSelecting + 1);
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->clear();
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->clear();
}

int Dialog::AddListString(int id, const std::string& text) {
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->property("zelSorted").toBool()) {
            int i = 0;
            while (i < c->count() &&
                   QString::compare(c->itemText(i), Q(text), Qt::CaseInsensitive) <= 0)
                ++i;
            c->insertItem(i, Q(text));
            return i;
        }
        c->addItem(Q(text));
        return c->count() - 1;
    }
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        auto* item = new QListWidgetItem(Q(text));
        l->addItem(item);
        return l->row(item);
    }
    return -1;
}

int Dialog::ListCount(int id) const {
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
    return 0;
}

std::string Dialog::ListText(int id, int index) const {
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->itemText(index));
    if (auto* l = qobject_cast<QListWidget*>(w))
        return l->item(index) ? S(l->item(index)->text()) : std::string();
    return {};
}

int Dialog::FindListString(int id, const std::string& text) const {
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->findText(Q(text), Qt::MatchExactly);
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == Q(text)) return i;
    }
    return -1;
}

int Dialog::ListSelection(int id) const {
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        QList<QListWidgetItem*> s = l->selectedItems();
        return s.isEmpty() ? -1 : l->row(s.first());
    }
    return -1;
}

void Dialog::SetListSelection(int id, int index) {
    const QScopedValueRollback quiet(m_programSelecting, m_programSelecting + 1);
    QWidget* w = Item(id);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(index);
    else if (auto* l = qobject_cast<QListWidget*>(w)) {
        if (l->selectionMode() == QAbstractItemView::SingleSelection) l->clearSelection();
        if (index >= 0 && index < l->count()) {
            l->setCurrentRow(index, QItemSelectionModel::Select);
        } else {
            l->clearSelection();
            l->setCurrentRow(-1);
        }
    }
}

std::vector<int> Dialog::ListSelections(int id) const {
    std::vector<int> out;
    if (auto* l = qobject_cast<QListWidget*>(Item(id))) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    } else if (auto* c = qobject_cast<QComboBox*>(Item(id))) {
        if (c->currentIndex() >= 0) out.push_back(c->currentIndex());
    }
    return out;
}

void Dialog::SetListItemSelected(int id, int index, bool selected) {
    const QScopedValueRollback quiet(m_programSelecting, m_programSelecting + 1);
    if (auto* l = qobject_cast<QListWidget*>(Item(id)))
        if (QListWidgetItem* it = l->item(index)) it->setSelected(selected);
}

void Dialog::SetSliderRange(int id, int minimum, int maximum) {
    if (auto* s = qobject_cast<QSlider*>(Item(id))) s->setRange(minimum, maximum);
}

void Dialog::SetSliderPos(int id, int value) {
    if (auto* s = qobject_cast<QSlider*>(Item(id))) s->setValue(value);
}

int Dialog::SliderPos(int id) const {
    auto* s = qobject_cast<QSlider*>(Item(id));
    return s ? s->value() : 0;
}

void Dialog::SetItemImage(int id, const std::string& fileName) {
    std::string file = FindImage(fileName);
    SetItemPixmap(id, file.empty() ? QPixmap() : QPixmap(Q(file)));
}

void Dialog::SetItemPixmap(int id, const QPixmap& pixmap) {
    if (auto* l = qobject_cast<QLabel*>(Item(id))) l->setPixmap(pixmap);
}

void Dialog::ReplaceItem(int id, QWidget* widget) {
    QWidget* old = Item(id);
    if (!old || !widget) return;
    widget->setParent(this);
    widget->setGeometry(old->geometry());
    widget->setObjectName(QString::number(id));
    widget->setProperty("zelControlId", id);
    widget->show();
    m_items[id] = widget;
    old->deleteLater();
}

bool Dialog::UserSetText(int id, const std::string& text) {
    QWidget* w = Item(id);
    if (!w || !w->isEnabled()) return false;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        (qobject_cast<QComboBox*>(w) && qobject_cast<QComboBox*>(w)->isEditable())) {
        SetItemText(id, text);  // the edit sends its change notification itself
        return true;
    }
    return false;
}

bool Dialog::UserCheck(int id, bool checked) {
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    if (!b || !b->isEnabled() || !b->isCheckable()) return false;
    if (b->isChecked() != checked) {
        if (checked || qobject_cast<QCheckBox*>(b))
            b->click();
        else {
            CheckItem(id, false);
            Dispatch(id, Notify::Clicked);
        }
    }
    return true;
}

bool Dialog::UserSelect(int id, const std::string& text) {
    QWidget* w = Item(id);
    if (!w || !w->isEnabled()) return false;
    int i = FindListString(id, text);
    if (i < 0) return false;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(i);
        Dispatch(id, Notify::SelChange);
        return true;
    }
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        {
            const QScopedValueRollback quiet(m_programSelecting, m_programSelecting + 1);
            if (l->selectionMode() == QAbstractItemView::SingleSelection) l->clearSelection();
            l->item(i)->setSelected(true);
            l->setCurrentRow(i, QItemSelectionModel::Select);
        }
        Dispatch(id, Notify::SelChange);
        return true;
    }
    return false;
}

bool Dialog::UserSlider(int id, int value) {
    auto* s = qobject_cast<QSlider*>(Item(id));
    if (!s || !s->isEnabled()) return false;
    s->setValue(value);
    Dispatch(id, Notify::Scroll);
    return true;
}

bool Dialog::UserPress(int id) {
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    if (b) {
        if (!b->isEnabled()) return false;
        b->click();
        return true;
    }
    // The dialog manager's own commands work without a button, as Enter and Escape do.
    if (id == IdOk || id == IdCancel) {
        Dispatch(id, Notify::Clicked);
        return true;
    }
    return false;
}

std::string FindImage(const std::string& fileName) {
    return core::FindResourceFile("images", fileName);
}

}  // namespace zel::ui
