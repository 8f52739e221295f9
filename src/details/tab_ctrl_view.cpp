#include "tab_ctrl_view.h"

#include "details/details_host.h"
#include "details/failure_reasons.h"
#include "details/formatters.h"
#include "details/job_overview.h"
#include "details/jobs_table_view.h"
#include "details/log_find_bar.h"
#include "details/log_grammar.h"
#include "details/property_list_ctrl.h"
#include "details/system_time_format.h"
#include "details/tab_fills.h"
#include "net/manager_session.h"

#include <QApplication>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace {
const char* const kManagerTabs[] = {"Manager Status", "Manager Configuration", "Jobs"};
// rows above and below the table's viewport whose progress is asked too, so a scroll by a few
// rows shows progress at once
constexpr int kProgressMargin = 3;
const char* const kJobTabs[] = {"Job Summary", "Advanced", "Server Statistics", "Log File"};
const char* const kServerTabs[] = {"Server Status", "System", "Log File"};
} // namespace

CTabCtrlView::CTabCtrlView(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), list_(new CPropertyListCtrl(this)),
      jobs_(new CJobsTableView(this)), find_(new CLogFindBar(*list_, this)) {
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::NoFocus); // the tab control never takes the focus
    tabs_->setDrawBase(true);
    list_->hide();
    jobs_->hide();
    find_->hide();
    find_->onOpen = [this] { PlaceFindBar(); };
    find_->onClose = [this] {
        const bool hadFocus = find_->isAncestorOf(QApplication::focusWidget());
        PlaceFindBar();
        if (hadFocus && host_ != nullptr) {
            host_->ReturnFocusToTree();
        }
    };
    jobs_->SetActivateHook([this](const std::string& job) {
        if (host_ != nullptr) {
            host_->SelectJobItem(job);
        }
    });
    jobs_->SetContextMenuHook([this](const std::string& job, const QPoint& at) {
        if (host_ != nullptr) {
            host_->ShowJobMenu(job, at);
        }
    });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) { OnTabSelChange(kTabControlId); });
}

void CTabCtrlView::Attach(ManagerSession& session, QueueModel& model, DetailsHost& host,
                          FailureReasons* reasons, JobProgressCache* progress) {
    session_ = &session;
    model_ = &model;
    host_ = &host;
    reasons_ = reasons;
    if (progress != nullptr) {
        jobs_->Attach(model, *progress);
    }
}

void CTabCtrlView::Detach() {
    jobs_->Detach();
}

bool CTabCtrlView::JobsShown() const {
    return tabSetKind_ == kKindRoot && tabs_->currentIndex() == kJobsTab;
}

bool CTabCtrlView::SummaryShown() const {
    return tabSetKind_ == kKindJob && tabs_->currentIndex() == kJobSummaryTab;
}

std::vector<int> CTabCtrlView::VisibleJobs() const {
    if (!JobsShown() || !jobs_->isVisible()) {
        return {};
    }
    return jobs_->VisibleJobs(kProgressMargin);
}

void CTabCtrlView::ShowDisplay() {
    if (!listCreated_) {
        return;
    }
    const bool jobs = JobsShown();
    PlaceFindBar();
    list_->setVisible(!jobs);
    jobs_->setVisible(jobs);
}

void CTabCtrlView::PlaceFindBar() {
    if (!listCreated_) {
        return;
    }
    // the list keeps its place; the display area below it is the list's, less the find bar's
    // height while the bar shows
    const QRect area(list_->pos(),
                     QSize(std::max(1, width() - list_->x()), std::max(1, height() - list_->y())));
    const bool bar = find_->IsOpen() && LogShown();
    find_->setVisible(bar); // shown, it is polished: its height is the one it keeps
    const int barHeight = bar ? std::min(find_->sizeHint().height(), area.height() - 1) : 0;
    list_->resize(area.width(), area.height() - barHeight);
    find_->setGeometry(area.x(), area.y() + area.height() - barHeight, area.width(), barHeight);
    jobs_->setGeometry(area);
}

bool CTabCtrlView::LogShown() const {
    return listCreated_ && list_->ShowingLog() && !JobsShown();
}

void CTabCtrlView::OpenFind() {
    if (!LogShown()) {
        return;
    }
    find_->Open();
}

bool CTabCtrlView::KeepsFocus(const QWidget* widget) const {
    return widget != nullptr && (widget == jobs_ || jobs_->isAncestorOf(widget) ||
                                 widget == find_ || find_->isAncestorOf(widget));
}

bool CTabCtrlView::CopySelectedRows() {
    return list_->CopySelectedRows();
}

void CTabCtrlView::OnInitialUpdate() {
    const int tabHeight = tabs_->sizeHint().height();
    list_->setGeometry(0, tabHeight, std::max(1, width()), std::max(1, height() - tabHeight));
    listCreated_ = true;
    list_->show();
}

void CTabCtrlView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    tabs_->setGeometry(0, 0, width(), tabs_->sizeHint().height());
    if (listCreated_) {
        // the list keeps its place and takes the display area's size (ShowDisplay)
        ShowDisplay();
        SetShownColumnWidths();
    }
}

void CTabCtrlView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SetShownColumnWidths();
}

void CTabCtrlView::SetShownColumnWidths() {
    // The headers before the first fill: a third and two thirds of the width the pane has once
    // its window is shown (the first fill sets them once more, from its own width).
    if (!shownWidthsSet_ && listCreated_ && isVisible() && list_->viewport()->width() > 1) {
        list_->SetColumnWidths(list_->viewport()->width());
        shownWidthsSet_ = true;
    }
}

void CTabCtrlView::ShowTabsForKind(int kind) {
    if (kind != tabSetKind_) {
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0) {
            tabs_->removeTab(0);
        }
        auto install = [&](const auto& names, int first) {
            for (const char* name : names) {
                tabs_->addTab(name);
            }
            tabs_->setCurrentIndex(first);
            tabSetKind_ = kind;
        };
        switch (kind) {
        case kKindRoot:
            // the root opens on the Jobs tab when that was its tab shown last, so the table is
            // one click from a job and back
            install(kManagerTabs, jobsTabLast_ ? kJobsTab : kManagerStatusTab);
            break;
        case kKindJob:
            install(kJobTabs, 0);
            break;
        case kKindServer:
            install(kServerTabs, 0);
            break;
        default:
            break;
        }
    }
    OnTabSelChange(kTabControlId);
}

void CTabCtrlView::OnTabSelChange(int controlId) {
    if (controlId != kTabControlId) {
        return;
    }
    if (tabSetKind_ == kKindRoot) {
        jobsTabLast_ = tabs_->currentIndex() == kJobsTab;
    }
    ShowDisplay();
    if (session_ == nullptr || fillsHeld_ || !session_->SessionExists()) {
        return;
    }
    const int tab = tabs_->currentIndex();
    // The column widths come from the list's width at its first fill, when the window has its
    // real size (while the window is still being laid out the list's width is provisional),
    // and are never recomputed.
    if (!widthsSet_ && list_->isVisible() && list_->viewport()->width() > 1) {
        list_->SetColumnWidths(list_->viewport()->width());
        widthsSet_ = true;
    }
    // The list goes on showing a log until the fill has shown something else: a log shown
    // again keeps the rows it has, and a million of them are not laid out again for nothing.
    list_->Rows()->RemoveAll();
    const bool focusInside = QApplication::focusWidget() != nullptr;
    list_->Rows()->BeginBatch();
    scrollToEnd_ = false;
    logShown_ = false;
    const bool finished = Fill(tab);
    list_->Rows()->EndBatch();
    list_->ShowLog(logShown_);
    PlaceFindBar();
    if (scrollToEnd_) {
        list_->scrollToBottom();
    }
    if (logShown_) {
        find_->LogShown();
    }
    // The arrow comes back in any case: an application-wide wait cursor would not go away by
    // itself when the connection is lost in the middle of a query.
    host_->SetWaitCursor(false);
    if (!finished) {
        return; // the connection went during a query; the session has cleared the panes
    }
    // the find bar's field keeps the focus while the operator types in it, through the fills
    // of a refresh
    if (focusInside && !keepFocus_ && !find_->isAncestorOf(QApplication::focusWidget())) {
        host_->ReturnFocusToTree();
    }
}

void CTabCtrlView::RefillInPlace() {
    const bool was = keepFocus_; // a tab picked in the fill's wait turn nests a fill
    keepFocus_ = true;
    OnTabSelChange(kTabControlId);
    keepFocus_ = was;
}

bool CTabCtrlView::Fill(int tab) {
    switch (tabSetKind_) {
    case kKindRoot:
        return FillManager(tab);
    case kKindJob:
        return FillJob(tab);
    case kKindServer:
        return FillServer(tab);
    default:
        return true;
    }
}

bool CTabCtrlView::FillManager(int tab) {
    if (tab == kJobsTab) {
        return true; // the table follows the queue by itself: nothing to ask
    }
    ManagerSession& session = *session_;
    host_->SetWaitCursor(true);
    ManagerInfo info{};
    if (session.GetManagerInfo(info) == 0) {
        AddHeaderRow(0, "None Available");
        return true;
    }
    if (!session.SessionExists()) {
        return false;
    }
    if (tab == kManagerStatusTab) {
        AddRows(ManagerStatusRows(info, FormatSystemTime));
    } else if (tab == kManagerConfigurationTab) {
        AddRows(ManagerConfigurationRows(info));
    }
    return true;
}

bool CTabCtrlView::FillJob(int tab) {
    ManagerSession& session = *session_;
    QueueModel& model = *model_;
    ResolveSelection(model, selection_);
    const int job = selection_.job;
    if (job < 0) {
        return false; // the job is gone from the model: no rows
    }
    // a copy: a query may close the session, which empties the model under us
    const JobRecord record = model.Job(job).record;
    const std::string name(FieldText(record.name));
    switch (tab) {
    case kJobSummaryTab: {
        JobProgress estimate{};
        const bool wantEstimate = JobWantsEstimate(record, model.GetJobServerSummary(job));
        if (wantEstimate) {
            host_->SetWaitCursor(true);
            session.GetJobProgress(name, estimate);
            if (!session.SessionExists()) {
                return false;
            }
            host_->SetWaitCursor(false);
        }
        host_->SetWaitCursor(true);
        JobProgress progress{};
        session.GetJobProgress(name, progress);
        if (!session.SessionExists()) {
            return false;
        }
        AddRows(
            JobSummaryRows(record, wantEstimate ? &estimate : nullptr, progress, FormatSystemTime));
        return true;
    }
    case kJobAdvancedTab:
        AddRows(AdvancedRows(record));
        return true;
    case kServerStatisticsTab: {
        host_->SetWaitCursor(true);
        const std::vector<ServerJobStats> stats = session.GetJobServerStats(name);
        if (!session.SessionExists()) {
            return false;
        }
        AddRows(ServerStatisticsRows(stats, model));
        return true;
    }
    case kJobLogTab: {
        host_->SetWaitCursor(true);
        std::string path;
        session.FetchJobLog(name, path);
        if (!session.SessionExists()) {
            return false;
        }
        model.SetJobLogPath(job, path);
        ShowLog(path, kJobLogGrammar);
        return true;
    }
    default:
        return true;
    }
}

void CTabCtrlView::ShowLog(const std::string& path, const LogGrammar& grammar) {
    if (path.empty() || !list_->Log()->Show(path, grammar)) {
        AddHeaderRow(0, "Not Available");
        return;
    }
    list_->ShowLog(true);
    logShown_ = true;
    scrollToEnd_ = true; // once the rows are in: the newest lines in view
}

bool CTabCtrlView::FillServer(int tab) {
    ManagerSession& session = *session_;
    QueueModel& model = *model_;
    ResolveSelection(model, selection_);
    const int job = selection_.job;
    const int entry = selection_.entry;
    const int server = selection_.server;
    switch (tab) {
    case kServerStatusTab: {
        if (entry < 0) {
            return true;
        }
        const uint16_t jobState = model.Job(job).record.state;
        const int32_t state = model.Job(job).entries[static_cast<size_t>(entry)].state;
        std::string words;
        if (jobState == kJobActive && reasons_ != nullptr) {
            // a failed server is shown with the last error its job's log holds: the log is
            // brought up to date first (only what it gained crosses the network)
            if (state == kFailedRendering || state == kFailedConnection) {
                host_->SetWaitCursor(true);
                if (!reasons_->Refresh(session, model, job)) {
                    return false;
                }
            }
            words = ServerTipText(model, job, entry, reasons_);
        }
        AddRows(ServerStatusRows(jobState, state, words));
        return true;
    }
    case kServerSystemTab: {
        if (server < 0) {
            return true;
        }
        host_->SetWaitCursor(true);
        ServerSystemInfo info{};
        const int ok =
            session.GetServerSystemInfo(model.Servers()[static_cast<size_t>(server)].id, info);
        if (!session.SessionExists()) {
            return false;
        }
        if (ok != 0) {
            AddRows(SystemRows(info.system, std::nullopt));
        }
        return true;
    }
    case kServerLogTab: {
        if (server < 0) {
            return true;
        }
        host_->SetWaitCursor(true);
        std::string path;
        session.FetchServerLog(model.Servers()[static_cast<size_t>(server)].id, path);
        if (!session.SessionExists()) {
            return false;
        }
        ShowLog(path, kServerLogGrammar);
        return true;
    }
    default:
        return true;
    }
}

void CTabCtrlView::AddRows(const std::vector<DetailRow>& rows) {
    int position = 0;
    for (const DetailRow& row : rows) {
        if (row.heading) {
            AddHeaderRow(position++, row.label);
        } else {
            AddPropertyRow(position++, row.label, row.value);
        }
    }
}

void CTabCtrlView::AddHeaderRow(int /*position*/, const std::string& text) {
    list_->Rows()->Add(text, {}, false);
}

int CTabCtrlView::AddPropertyRow(int /*position*/, std::string_view label, std::string_view value) {
    return list_->Rows()->Add(label.substr(0, PropertyRows::kMaxLabel), value, true);
}

void CTabCtrlView::RemoveAllRows() {
    list_->Rows()->RemoveAll();
    list_->ShowLog(false);
    PlaceFindBar();
}

int CTabCtrlView::RowCount() const {
    return list_->ShowingLog() ? list_->Log()->Count() : list_->Rows()->Count();
}

std::string CTabCtrlView::RowProperty(int row) const {
    if (list_->ShowingLog()) {
        return PropertyRows::kIndent + list_->Log()->Row(row).label;
    }
    const PropertyRows::RowText r = list_->Rows()->At(row);
    return (r.indented ? PropertyRows::kIndent : "") + std::string(r.property);
}

std::string CTabCtrlView::RowValue(int row) const {
    if (list_->ShowingLog()) {
        return list_->Log()->Row(row).value;
    }
    return std::string(list_->Rows()->At(row).value);
}
