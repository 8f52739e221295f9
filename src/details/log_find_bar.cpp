#include "log_find_bar.h"

#include "details/log_row_model.h"
#include "details/property_list_ctrl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

CLogFindBar::CLogFindBar(CPropertyListCtrl& list, QWidget* parent)
    : QWidget(parent), list_(list), field_(new QLineEdit(this)), previous_(new QToolButton(this)),
      next_(new QToolButton(this)), count_(new QLabel(this)),
      errorsOnly_(new QCheckBox("Errors only", this)), close_(new QToolButton(this)) {
    setObjectName("logFindBar");
    field_->setPlaceholderText("Find in log");
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip("Previous (Shift+F3)");
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip("Next (F3)");
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip("Close (Esc)");
    // the buttons leave the focus where it is: in the field, or in the tree
    for (QWidget* w : {static_cast<QWidget*>(previous_), static_cast<QWidget*>(next_),
                       static_cast<QWidget*>(errorsOnly_), static_cast<QWidget*>(close_)}) {
        w->setFocusPolicy(Qt::NoFocus);
    }
    for (QToolButton* b : {previous_, next_, close_}) {
        b->setAutoRaise(true);
    }
    // wide enough for a count of millions, so the bar does not shift as the count changes
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance("0000000 of 0000000"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(field_, 1);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(count_);
    row->addWidget(errorsOnly_);
    row->addWidget(close_);

    connect(field_, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(previous_, &QToolButton::clicked, this, [this] { FindPrevious(); });
    connect(next_, &QToolButton::clicked, this, [this] { FindNext(); });
    connect(errorsOnly_, &QCheckBox::toggled, this, [this](bool on) { ShowErrorsOnly(on); });
    connect(close_, &QToolButton::clicked, this, [this] { Close(); });
    // a shortcut of a hidden widget does not fire: these only while the bar is shown
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, [this] { FindNext(); });
    auto* shiftF3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    shiftF3->setContext(Qt::WindowShortcut);
    connect(shiftF3, &QShortcut::activated, this, [this] { FindPrevious(); });
    list_.onCurrentRowChanged = [this] { UpdateCount(); };
    list_.Log()->onSearched = [this] { Searched(); };
}

void CLogFindBar::Open() {
    open_ = true;
    if (onOpen) {
        onOpen();
    }
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
    Search();
}

void CLogFindBar::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    selectPending_ = false;
    list_.Log()->Find({});
    errorsOnly_->setChecked(false); // shows every row, the current one kept
    UpdateCount();
    if (onClose) {
        onClose();
    }
}

void CLogFindBar::Search() {
    if (!open_) {
        return;
    }
    // from the current row on, or from the top of the view: a longer text keeps the row it
    // found while that row still holds it
    const int current = list_.currentIndex().row();
    anchor_ = current >= 0 ? current : std::max(0, list_.rowAt(0));
    selectPending_ = true;
    list_.Log()->Find(field_->text().toStdString()); // tells Searched, at once and as it goes
}

void CLogFindBar::Searched() {
    // a fill tells while the list may still show another tab's rows
    if (selectPending_ && list_.ShowingLog()) {
        const LogRowModel& log = *list_.Log();
        const std::vector<int>& found = log.Found();
        const auto at = std::lower_bound(found.begin(), found.end(), anchor_);
        if (at != found.end()) {
            selectPending_ = false;
            list_.SelectRow(*at);
        } else if (!log.Searching()) {
            selectPending_ = false;
            if (!found.empty()) {
                list_.SelectRow(found.front());
            }
        }
    }
    UpdateCount();
}

void CLogFindBar::FindNext() {
    Step(true);
}

void CLogFindBar::FindPrevious() {
    Step(false);
}

void CLogFindBar::Step(bool forward) {
    if (!open_ || !list_.ShowingLog()) {
        return;
    }
    const std::vector<int>& found = list_.Log()->Found();
    if (found.empty()) {
        return;
    }
    const int current = list_.currentIndex().row();
    int row = 0;
    if (forward) {
        // without a current row, the first found from the top of the view on
        const auto at = current >= 0 ? std::upper_bound(found.begin(), found.end(), current)
                                     : std::lower_bound(found.begin(), found.end(), list_.rowAt(0));
        row = at != found.end() ? *at : found.front();
    } else {
        int bottom = list_.rowAt(list_.viewport()->height() - 1);
        if (bottom < 0) {
            bottom = list_.Log()->Count() - 1;
        }
        const auto at = current >= 0 ? std::lower_bound(found.begin(), found.end(), current)
                                     : std::upper_bound(found.begin(), found.end(), bottom);
        row = at != found.begin() ? *(at - 1) : found.back();
    }
    list_.SelectRow(row);
    UpdateCount();
}

void CLogFindBar::ShowErrorsOnly(bool only) {
    LogRowModel& log = *list_.Log();
    if (only == log.ErrorsOnly()) {
        return;
    }
    // the operator stays where they were: at the same row, or at the first shown after it
    const int current = list_.ShowingLog() ? list_.currentIndex().row() : -1;
    const int logRow = current >= 0 ? log.LogRow(current) : -1;
    selectPending_ = false; // the rows it stood for are other rows now
    log.SetErrorsOnly(only);
    if (list_.ShowingLog()) {
        if (logRow >= 0 && log.Count() > 0) {
            list_.SelectRow(std::min(log.ShownRowFrom(logRow), log.Count() - 1));
        } else {
            list_.scrollToBottom(); // the newest in view, as after a fill
        }
    }
    UpdateCount();
}

void CLogFindBar::LogShown() {
    selectPending_ = false; // the row it was typed for was another log's, or is left behind
    UpdateCount();
}

QString CLogFindBar::CountText() const {
    return count_->text();
}

void CLogFindBar::UpdateCount() {
    if (!open_ || field_->text().isEmpty()) {
        count_->clear();
        return;
    }
    if (list_.Log()->Searching()) {
        count_->setText("Searching...");
        return;
    }
    const std::vector<int>& found = list_.Log()->Found();
    if (found.empty()) {
        count_->setText("No matches");
        return;
    }
    const int current = list_.ShowingLog() ? list_.currentIndex().row() : -1;
    const auto at = std::lower_bound(found.begin(), found.end(), current);
    if (current >= 0 && at != found.end() && *at == current) {
        count_->setText(QString("%1 of %2").arg(at - found.begin() + 1).arg(found.size()));
    } else {
        count_->setText(found.size() == 1 ? QString("1 match")
                                          : QString("%1 matches").arg(found.size()));
    }
}

bool CLogFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy) && !field_->hasSelectedText()) {
        return true; // not the field's to take: with nothing chosen in it, Ctrl+C copies rows
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Step((key->modifiers() & Qt::ShiftModifier) == 0);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
