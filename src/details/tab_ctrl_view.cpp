#include "tab_ctrl_view.h"

#include <QFrame>
#include <QVBoxLayout>

CTabCtrlView::CTabCtrlView(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), list_(new QFrame(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_->setExpanding(false);
    layout->addWidget(tabs_);
    static_cast<QFrame*>(list_)->setFrameShape(QFrame::StyledPanel);
    list_->setAutoFillBackground(true);
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    list_->setPalette(pal);
    layout->addWidget(list_, 1);
}

void CTabCtrlView::ShowTabsForKind(int /*kind*/) {}

void CTabCtrlView::RemoveAllRows() {}
