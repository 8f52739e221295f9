#include "apply_properties_dlg.h"

#include "net/manager_session.h"
#include "net/queue_model.h"
#include "platform/dialog_units.h"
#include "platform/display_text.h"

#include <QListWidget>
#include <QPushButton>

namespace {

enum class Kind { List, Button, DefaultButton };

struct Control {
    int id;
    Kind kind;
    const char* text;
    int x, y, w, h; // dialog units
};

constexpr int kDialogWidth = 195;
constexpr int kDialogHeight = 151;

constexpr Control kTemplate[] = {
    {CApplyPropertiesDlg::kListId, Kind::List, "", 2, 1, 129, 147},
    {CApplyPropertiesDlg::kSelectAllId, Kind::Button, "&Select All", 137, 7, 50, 14},
    {CApplyPropertiesDlg::kDeselectAllId, Kind::Button, "&Deselect All", 137, 27, 50, 14},
    {1, Kind::DefaultButton, "OK", 137, 108, 50, 14},
    {2, Kind::Button, "Cancel", 137, 129, 50, 14},
};

} // namespace

CApplyPropertiesDlg::CApplyPropertiesDlg(ManagerSession& session, const QueueModel& model,
                                         std::function<void(bool)> waitCursor, QWidget* parent)
    : QDialog(parent), session_(session), model_(model), waitCursor_(std::move(waitCursor)) {
    setWindowTitle("Apply Server Properties");
    const QFont f = font();
    setFixedSize(DialogUnitsToPixels(f, 0, 0, kDialogWidth, kDialogHeight).size());
    for (const Control& c : kTemplate) {
        const QRect r = DialogUnitsToPixels(f, c.x, c.y, c.w, c.h);
        QWidget* w = nullptr;
        if (c.kind == Kind::List) {
            list_ = new QListWidget(this);
            list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            w = list_;
        } else {
            auto* b = new QPushButton(c.text, this);
            b->setDefault(c.kind == Kind::DefaultButton);
            w = b;
        }
        w->setGeometry(r);
        w->setObjectName(QString("control%1").arg(c.id));
    }
    auto button = [this](int id) { return findChild<QPushButton*>(QString("control%1").arg(id)); };
    connect(button(kSelectAllId), &QPushButton::clicked, list_, &QListWidget::selectAll);
    connect(button(kDeselectAllId), &QPushButton::clicked, list_, &QListWidget::clearSelection);
    connect(button(1), &QPushButton::clicked, this, &CApplyPropertiesDlg::OnOK);
    connect(button(2), &QPushButton::clicked, this, &QDialog::reject);

    for (const ServerRecord& server : model_.Servers()) {
        auto* item = new QListWidgetItem(NameToDisplay(FieldText(server.name)), list_);
        item->setData(Qt::UserRole, QVariant::fromValue<quint32>(server.id));
    }
}

void CApplyPropertiesDlg::OnOK() {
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
    if (waitCursor_) {
        waitCursor_(wait);
    }
}
