/*
 * Builds the tool bar's two entry fields, an editable manager box and a jobs filter, and keeps
 * track of which command each button slot stands for. A manager name exists in two forms, its raw
 * bytes and the text shown for them, and text read from the box is turned back into bytes on the
 * way out. Edits, picks and keys leave through optional callbacks, tested before each call.
 * Buttons are actions handed in through SetButton, and an action's data holds its command id.
 */
#include "manager_tool_bar.h"

#include "res/icons.h"
#include "res/resource_ids.h"
#include "settings/settings.h"
#include "tree/queue_tree_model.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {
// Must stay Qt::UserRole: insertItem files its user data under that role, and the names are read
// back through this one.
constexpr int kBytesRole = Qt::UserRole;
// what a line edit keeps free either side of its text, and a pixel to spare
constexpr int kLineEditMargins = 2 * 2 + 1;

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QByteArray Raw(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
} // namespace

CManagerToolBar::CManagerToolBar(QWidget* parent)
    : QToolBar(parent), box_(new QComboBox(this)), filter_(new QLineEdit(this)) {
    setObjectName(QString("toolBar%1").arg(ids::kToolBarWindow));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    box_->setObjectName(QString("managerBox%1").arg(ids::kManagerBox));
    box_->setEditable(true);
    box_->setInsertPolicy(QComboBox::NoInsert); // we insert, in sorted order
    box_->lineEdit()->setMaxLength(256);
    // What an empty box is for, before any manager has been named. The box is 200 pixels wide,
    // or as wide as it needs to be to show that whole.
    const QString hint = "Type a manager's host name and press Enter";
    box_->lineEdit()->setPlaceholderText(hint);
    QStyleOptionComboBox option;
    option.initFrom(box_);
    option.editable = true;
    const QSize hintSize(box_->lineEdit()->fontMetrics().horizontalAdvance(hint) + kLineEditMargins,
                         box_->lineEdit()->fontMetrics().height());
    // The style adds its frame and arrow to the hint's size. A hint 270 pixels wide asks for 270 +
    // 5 = 275 of content; a total below 200 is raised to 200. Equal minimum and maximum then fix
    // the width.
    const int width = std::max(
        200, box_->style()->sizeFromContents(QStyle::CT_ComboBox, &option, hintSize, box_).width());
    box_->setMinimumWidth(width);
    box_->setMaximumWidth(width);
    // The command string holds the status tip, a newline, then the tool tip; value() gives an
    // empty string for a part that is absent.
    const QStringList tip = QString(CommandString(ids::kManagerBox)).split('\n');
    box_->setStatusTip(tip.value(0));
    box_->setToolTip(tip.value(1));
    box_->installEventFilter(this);
    box_->lineEdit()->installEventFilter(this);
    // textEdited comes only from the operator's typing, so SetManagerText and AddManagerSorted do
    // not set off this callback.
    connect(box_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onManagerTextChanged) {
            onManagerTextChanged(Utf8(text.trimmed()));
        }
    });
    // A pick from the list reports the entry's stored bytes, not its display text.
    connect(box_, &QComboBox::activated, this, [this](int index) {
        if (onManagerTextChanged) {
            onManagerTextChanged(box_->itemData(index, kBytesRole).toByteArray().toStdString());
        }
    });

    filter_->setObjectName("jobsFilter");
    filter_->setPlaceholderText("Filter jobs");
    filter_->setClearButtonEnabled(true);
    filter_->setToolTip("Jobs whose name, submitter or state holds the text");
    filter_->setMaximumWidth(box_->fontMetrics().horizontalAdvance(QString(24, 'x')));
    filter_->installEventFilter(this);
    // textChanged, unlike textEdited, also comes when the text is cleared by code, so Escape in
    // the filter reaches this callback with an empty string.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onFilterChanged) {
            onFilterChanged(Utf8(text));
        }
    });

    // slots 0 and 1: the manager box (with the jobs filter beside it) lies over them; the rest
    // as laid out in ids_
    addWidget(box_);
    addWidget(filter_);
    addSeparator();
    // The index is the slot number, 0 to 12; a zero marks a slot with no command of its own.
    ids_ = {ids::kToolBarSlot0,
            0,
            ids::kConnect,
            0,
            0,
            ids::kDeactivate,
            ids::kDelete,
            0,
            0,
            ids::kProperties,
            0,
            0,
            ids::kRefresh};
}

// The slot is only the index for later lookups. addAction appends, so the order of the calls
// decides where a button appears.
void CManagerToolBar::SetButton(int slot, QAction* action) {
    actions_[static_cast<size_t>(slot)] = action;
    addAction(action);
}

int CManagerToolBar::SlotCommand(int slot) const {
    QAction* a = actions_[static_cast<size_t>(slot)];
    if (a != nullptr) {
        return a->data().toInt();
    }
    // Without an action only slot 0 answers with an id: slot 2 gives 0 until its button is set,
    // although ids_ names kConnect there.
    return ids_[static_cast<size_t>(slot)] == ids::kToolBarSlot0 ? ids::kToolBarSlot0 : 0;
}

void CManagerToolBar::RetargetActivateButton(int command) {
    QAction* a = actions_[kActivateSlot];
    if (a == nullptr || a->data().toInt() == command) {
        return;
    }
    // SlotCommand reads this data, so the slot reports the new command from here on.
    a->setData(command);
    const QStringList parts = QString(CommandString(command)).split('\n');
    a->setStatusTip(parts.value(0));
    a->setToolTip(parts.value(1));
}

std::vector<std::string> CManagerToolBar::ManagerList() const {
    std::vector<std::string> list;
    for (int i = 0; i < box_->count(); ++i) {
        list.push_back(box_->itemData(i, kBytesRole).toByteArray().toStdString());
    }
    return list;
}

void CManagerToolBar::AddManagerSorted(const std::string& name) {
    const std::vector<std::string> list = ManagerList();
    int at = 0;
    // Stops at the first entry the name sorts before, or at the end of the list. Duplicates are
    // not looked for here.
    while (at < static_cast<int>(list.size()) &&
           !ManagerNameBefore(name, list[static_cast<size_t>(at)])) {
        ++at;
    }
    // Taken before the insertion, because a combo box that was empty makes its first item current
    // and would show it.
    const QString text = box_->currentText();
    box_->insertItem(at, NameToDisplay(name), Raw(name));
    box_->setEditText(text); // adding to the list leaves what the operator typed
}

std::string CManagerToolBar::BytesOf(const QString& shown) const {
    // The name last set comes first, since its bytes are known exactly even when it is not in the
    // list. Next comes the first list entry that shows the same text, and only text matching
    // neither is encoded as UTF-8.
    if (!setShown_.isNull() && shown == setShown_) {
        return setBytes_;
    }
    for (int i = 0; i < box_->count(); ++i) {
        if (box_->itemText(i) == shown) {
            return box_->itemData(i, kBytesRole).toByteArray().toStdString();
        }
    }
    return Utf8(shown);
}

std::string CManagerToolBar::ManagerText() const {
    return BytesOf(box_->currentText());
}

void CManagerToolBar::SetManagerText(const std::string& name) {
    setBytes_ = name;
    setShown_ = NameToDisplay(name);
    box_->setEditText(setShown_);
}

// Returning true ends the key's handling here; everything else goes on to the base class. Past the
// filter's branch, the watched object is the manager box or its line edit, and both are treated
// alike.
bool CManagerToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            filter_->clear();
            return true;
        }
        return QToolBar::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter connects even when the Connect command is disabled
            if (onEnter) {
                onEnter();
            }
            return true;
        case Qt::Key_Escape:
            if (onEscape) {
                onEscape();
            }
            return true;
        case Qt::Key_Down:
            // Down opens a closed list; once it is open the key passes through to move within it.
            if (!box_->view()->isVisible()) {
                box_->showPopup();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
