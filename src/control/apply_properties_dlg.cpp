/*
 * Lets the user pick servers from a list and sends the same week schedule to the ones selected.
 * The constructor builds the controls from a template, connects the buttons and fills the list
 * once from the model. OnOK then walks the rows and checks session and server again before a
 * schedule is sent, since both can change while the dialog is open.
 */
#include "apply_properties_dlg.h"

#include "net/manager_session.h"
#include "net/queue_model.h"
#include "platform/dialog_template.h"
#include "platform/display_text.h"

#include <QListWidget>
#include <QPushButton>

namespace {

using enum ControlKind;

// dialog 148
constexpr DialogItem kItems[] = {
    {CApplyPropertiesDlg::kListId, ListBox, "", 2, 1, 129, 147, kExtendedSelection},
    {CApplyPropertiesDlg::kSelectAllId, Button, "&Select All", 137, 7, 50, 14},
    {CApplyPropertiesDlg::kDeselectAllId, Button, "&Deselect All", 137, 27, 50, 14},
    {1, DefaultButton, "OK", 137, 108, 50, 14},
    {2, Button, "Cancel", 137, 129, 50, 14},
};
constexpr DialogTemplate kTemplate{195, 151, kItems};

} // namespace

CApplyPropertiesDlg::CApplyPropertiesDlg(ManagerSession& session, const QueueModel& model,
                                         std::function<void(bool)> waitCursor, QWidget* parent)
    : QDialog(parent), session_(session), model_(model), waitCursor_(std::move(waitCursor)) {
    setWindowTitle("Apply Server Properties");
    BuildTemplate(*this, kTemplate);
    // The controls are looked up by id and exist only once the template is built, so this must
    // follow BuildTemplate.
    list_ = FindControl<QListWidget>(*this, kListId);
    auto button = [this](int id) { return FindControl<QPushButton>(*this, id); };
    connect(button(kSelectAllId), &QPushButton::clicked, list_, &QListWidget::selectAll);
    connect(button(kDeselectAllId), &QPushButton::clicked, list_, &QListWidget::clearSelection);
    connect(button(1), &QPushButton::clicked, this, &CApplyPropertiesDlg::OnOK);
    connect(button(2), &QPushButton::clicked, this, &QDialog::reject);

    for (const ServerRecord& server : model_.Servers()) {
        auto* item = new QListWidgetItem(NameToDisplay(FieldText(server.name)), list_);
        // The id is stored with the row because the text is only a display form and positions in
        // the model may shift on a refresh. OnOK reads it back as the same quint32 type.
        item->setData(Qt::UserRole, QVariant::fromValue<quint32>(server.id));
    }
}

void CApplyPropertiesDlg::OnOK() {
    // Paired with Wait(false) after the loop. The loop leaves rows by continue or break and not by
    // return, so the cursor is restored and the dialog closes even when sending stops early.
    Wait(true);
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (!item->isSelected()) {
            continue;
        }
        // A lost connection closes the session and empties the table: nothing more can go.
        if (!session_.SessionExists() || session_.ReadOnly() != 0) {
            break;
        }
        const auto server = item->data(Qt::UserRole).value<quint32>();
        // a refresh while the list was open may have dropped the server
        if (model_.FindServerById(server) < 0) {
            continue;
        }
        session_.SetWeekSchedule(server, schedule_);
    }
    Wait(false);
    accept();
}

void CApplyPropertiesDlg::Wait(bool wait) const {
    // The callback may be empty, and calling an empty std::function throws.
    if (waitCursor_) {
        waitCursor_(wait);
    }
}
