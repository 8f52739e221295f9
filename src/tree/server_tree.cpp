#include "server_tree.h"

#include "details/job_overview.h"
#include "drag_picture.h"
#include "res/icons.h"
#include "res/resource_ids.h"
#include "tree_host.h"
#include "tree_images.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <chrono>

CServerTree::CServerTree(QWidget* parent)
    : QTreeView(parent), items_(new QueueTreeModel(this)),
      timers_(this, [this](int id) { OnTimer(id); }),
      menuRunner_([](QMenu& menu, const QPoint& at) { return menu.exec(at); }),
      picture_(new DragPicture(this)), delegate_(new TreeItemDelegate(dropTarget_, this)) {
    setHeaderHidden(true);
    setModel(items_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // expand buttons and connecting lines, but none at the root level: the root has no button
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setUniformRowHeights(true); // half a million rows lay out without measuring each
    setIconSize(QSize(16, 16));
    setIndentation(19);
    // the drag scrolls by whole lines
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (host_ != nullptr) {
                    host_->TreeSelectionChanged(SelectionOf(current));
                }
            });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (ExpandAllPending() && QueueTreeModel::KindOf(index) == kKindJob &&
            index.row() >= tailNext_ && index.row() < tailEnd_) {
            // opened by hand before Expand All came to it, and closed again: it stays closed
            tailClosed_.resize(static_cast<size_t>(tailEnd_));
            tailClosed_[static_cast<size_t>(index.row())] = true;
        }
        if (SelectedItem().parent() == index && index.isValid()) {
            SelectItem(index);
        }
    });

    tailTimer_ = new QTimer(this);
    tailTimer_->setInterval(0);
    connect(tailTimer_, &QTimer::timeout, this, [this] { ExpandAllStep(); });
    // The rows Expand All has still to open are rows of the model as it is: before they
    // change, the jobs are opened (the view lays the tree out again after any such change
    // anyway). A reset leaves nothing to open.
    connect(items_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { DropExpandAll(); });
    connect(items_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { FinishExpandAll(); });
    connect(items_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { FinishExpandAll(); });
    connect(items_, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { FinishExpandAll(); });
    connect(items_, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { FinishExpandAll(); });
    verticalScrollBar()->installEventFilter(this);
    BuildContextMenu();
}

CServerTree::~CServerTree() {
    // The window that owns the tree is going away (its members are gone already when its
    // children are destroyed): nothing more is reported to it.
    host_ = nullptr;
    ShowCursor();
}

void CServerTree::Detach() {
    if (model_ != nullptr) {
        model_->RemoveListener(*this);
    }
    model_ = nullptr;
    host_ = nullptr;
    items_->SetQueue(nullptr);
}

void CServerTree::Attach(QueueModel& model, TreeHost& host) {
    if (model_ != nullptr) {
        model_->RemoveListener(*this);
    }
    model_ = &model;
    host_ = &host;
    items_->SetQueue(&model);
    model.AddListener(*this);
}

void CServerTree::BuildContextMenu() {
    contextMenu_ = new QMenu(this);
    const std::pair<int, const char*> entries[] = {
        {ids::kConnect, "Connect"},
        {0, nullptr},
        {ids::kDeactivate, "Activate/Deactivate"},
        {ids::kRetryFailed, "Retry Failed Servers"},
        {ids::kDelete, "Delete"},
        {ids::kReport, "Report..."},
        {0, nullptr},
        {ids::kExpandAll, "Expand All"},
        {ids::kCollapseAll, "Collapse All"},
        {0, nullptr},
        {ids::kProperties, "Properties..."},
    };
    for (const auto& [id, text] : entries) {
        if (text == nullptr) {
            contextMenu_->addSeparator();
        } else {
            contextMenu_->addAction(text)->setData(id);
        }
    }
}

void CServerTree::DeleteAllItems() {
    items_->Clear();
}

bool CServerTree::Rebuild(QueueModel& model, const std::function<int(const JobReport&)>& load) {
    BeginBuild(model);
    if (load([this](int job) { BuildUpTo(job); }) == 0) {
        AbandonBuild();
        return false;
    }
    FinishBuild();
    return true;
}

void CServerTree::BeginBuild(QueueModel& model) {
    DeleteAllItems();
    items_->InsertRoot("Render Queue", kRootImage);
    build_ = std::make_unique<Build>();
    build_->model = &model;
}

void CServerTree::AbandonBuild() {
    build_.reset();
}

void CServerTree::BuildUpTo(int last) {
    if (!build_) {
        return;
    }
    // jobs are built in model order, each once, whether the load reports them or not
    QueueModel& model = *build_->model;
    for (int j = static_cast<int>(build_->jobs.size()); j <= last && j < model.JobCount(); ++j) {
        BuildJob(j);
    }
}

void CServerTree::BuildJob(int j) {
    QueueModel& model = *build_->model;
    // Jobs list their servers in the same order, so the server found at a position in one job
    // is nearly always the one at that position in the next: look up only on a miss.
    std::vector<uint32_t>& lastId = build_->lastId;
    std::vector<int>& lastServer = build_->lastServer;
    const JobEntry& entry = model.Job(j);
    TreeJobItem& item = build_->jobs.emplace_back();
    item.name = std::string(FieldText(entry.record.name));
    item.image = JobImage(model, j);
    item.handle = items_->NewHandle();
    model.SetJobTreeItem(j, item.handle);
    const size_t count = entry.entries.size();
    if (lastId.size() < count) {
        lastId.resize(count, 0);
        lastServer.resize(count, -1);
    }
    // a job's server handles are given out in a row, one per server the table knows
    item.firstServerHandle = items_->NewHandle();
    // locals rather than members in the loop: it runs for every server row of the farm
    std::vector<TreeServerItem>& rowsOut = item.servers;
    uint32_t* idAt = lastId.data();
    int* serverAt = lastServer.data();
    const TreeItemHandle first = item.firstServerHandle;
    // Nearly always every position holds the server it held in the job before, each one the
    // table knows, and each entry is a row at its own place: then the rows are left to be made
    // when they are first shown (TreeJobItem::unmade), from a layout the jobs share.
    const JobServer* entries = entry.entries.data();
    bool same = true;
    for (size_t e = 0; e < count; ++e) {
        same &= idAt[e] == entries[e].serverId && serverAt[e] >= 0;
    }
    if (same) {
        if (count > 0) {
            std::shared_ptr<const std::vector<int>>& layout = build_->layout;
            if (!layout || layout->size() < count) {
                layout = std::make_shared<const std::vector<int>>(serverAt, serverAt + count);
            }
            item.unmade = static_cast<uint32_t>(count);
            item.layout = layout;
        }
        model.SetEntryTreeItemsInRow(j, first);
        items_->SkipHandles(count == 0 ? 0 : static_cast<TreeItemHandle>(count) - 1);
        return;
    }
    build_->layout.reset(); // the positions' servers change below
    // the images of this job's servers, by assignment state
    std::array<uint8_t, kFailedConnection - kAssignedIdle + 1> images{};
    for (int32_t st = kAssignedIdle; st <= kFailedConnection; ++st) {
        images[static_cast<size_t>(st - kAssignedIdle)] = ServerImage(entry.record.state, st);
    }
    const uint16_t jobState = entry.record.state;
    auto imageOf = [&](int32_t state) -> uint8_t {
        const uint32_t slot = static_cast<uint32_t>(state) - static_cast<uint32_t>(kAssignedIdle);
        return slot < images.size() ? images[slot] : ServerImage(jobState, state);
    };
    model.VisitEntryTreeItems(j, [&](size_t e, const JobServer& listed, TreeItemHandle& handle) {
        int server = serverAt[e];
        if (server < 0 || idAt[e] != listed.serverId) {
            server = model.FindServerById(listed.serverId);
            idAt[e] = listed.serverId;
            serverAt[e] = server;
        }
        if (server < 0) {
            return; // a server the table does not know gets no item, its handle stays
        }
        if (rowsOut.empty()) {
            rowsOut.reserve(count);
        }
        handle = first + static_cast<TreeItemHandle>(rowsOut.size());
        rowsOut.emplace_back(static_cast<uint32_t>(server), imageOf(listed.state));
    });
    const size_t rows = rowsOut.size();
    items_->SkipHandles(rows == 0 ? 0 : static_cast<TreeItemHandle>(rows) - 1);
}

void CServerTree::SetFilter(std::string text) {
    filter_ = std::move(text);
    ApplyFilter();
}

void CServerTree::ApplyFilter(int row) {
    const QModelIndex root = items_->RootIndex();
    const int jobs = items_->JobCount();
    if (!root.isValid() || model_ == nullptr) {
        jobsShown_ = 0;
        return;
    }
    auto keep = [&](const JobServerCounts& counts, int job) {
        return filter_.empty() ||
               (job >= 0 && JobMatchesFilter(model_->Job(job).record, counts, filter_));
    };
    if (row >= 0) {
        if (row < jobs) {
            const int job = model_->FindJobByTreeItem(items_->JobItem(row).handle);
            const JobServerCounts counts =
                job >= 0 ? CountJobServers(*model_, job) : JobServerCounts{};
            if (job >= 0 && static_cast<size_t>(job) < counts_.size() && !countsStale_) {
                counts_[static_cast<size_t>(job)] = counts;
            }
            const bool was = !isRowHidden(row, root);
            const bool now = keep(counts, job);
            setRowHidden(row, root, !now);
            jobsShown_ += (now ? 1 : 0) - (was ? 1 : 0);
        }
    } else {
        // the counts of every job in one pass, once a load: a keystroke filters a farm of a
        // million rows, and only the state words need them
        if (!filter_.empty() && countsStale_) {
            counts_ = CountAllJobServers(*model_);
            countsStale_ = false;
        }
        const std::vector<JobServerCounts>& counts = counts_;
        jobsShown_ = 0;
        for (int r = 0; r < jobs; ++r) {
            const int job =
                filter_.empty() ? -1 : model_->FindJobByTreeItem(items_->JobItem(r).handle);
            const bool shown =
                keep(job >= 0 ? counts[static_cast<size_t>(job)] : JobServerCounts{}, job);
            if (isRowHidden(r, root) == shown) {
                setRowHidden(r, root, !shown);
            }
            jobsShown_ += shown ? 1 : 0;
        }
    }
    if (host_ != nullptr) {
        host_->FilterApplied(jobsShown_, jobs);
    }
}

void CServerTree::FinishBuild() {
    if (!build_) {
        return;
    }
    const QueueModel& model = *build_->model;
    BuildUpTo(model.JobCount() - 1);
    std::vector<std::string> serverNames;
    serverNames.reserve(static_cast<size_t>(model.ServerCount()));
    for (const ServerRecord& s : model.Servers()) {
        serverNames.emplace_back(FieldText(s.name));
    }
    items_->AppendJobs(std::move(build_->jobs), std::move(serverNames));
    build_.reset();
    ApplyFilter();
    expand(items_->RootIndex());
    setFocus();
}

// --- what the queue model tells ---------------------------------------------------------

void CServerTree::QueueLoadStarted() {
    countsStale_ = true;
    BeginBuild(*model_);
}

void CServerTree::JobLoaded(int job) {
    BuildUpTo(job);
}

void CServerTree::QueueLoaded(const QueueChanges& /*changes*/) {
    FinishBuild();
}

void CServerTree::JobRemoved(int job, std::string_view name) {
    if (!countsStale_ && job >= 0 && static_cast<size_t>(job) < counts_.size()) {
        counts_.erase(counts_.begin() + job);
    }
    RemoveJobItem(name);
}

void CServerTree::QueueCleared() {
    countsStale_ = true;
    // a load that failed: only the root is left, or nothing when the session's end emptied
    // the tree already
    AbandonBuild();
}

void CServerTree::JobStateSet(int job, uint16_t /*state*/) {
    ShowJobStates(*items_, *model_, job);
    if (!filter_.empty()) {
        ApplyFilter(FindJobItem(*items_, FieldText(model_->Job(job).record.name)));
    }
}

void CServerTree::EntryStateSet(int job, int /*entry*/, int32_t /*state*/) {
    ShowJobStates(*items_, *model_, job);
    if (!filter_.empty()) {
        ApplyFilter(FindJobItem(*items_, FieldText(model_->Job(job).record.name)));
    }
}

void CServerTree::RemoveJobItem(std::string_view name) {
    int row = FindJobItem(*items_, name);
    if (row < 0) {
        return;
    }
    const QModelIndex current = SelectedItem();
    const int kind = QueueTreeModel::KindOf(current);
    if ((kind == kKindJob && current.row() == row) ||
        (kind == kKindServer && QueueTreeModel::JobRowOf(current) == row)) {
        SelectItem(row + 1 < items_->JobCount() ? items_->JobIndex(row + 1)
                   : row > 0                    ? items_->JobIndex(row - 1)
                                                : items_->RootIndex());
        // the tabs' query may have lost the connection and emptied the tree
        row = FindJobItem(*items_, name);
        if (row < 0) {
            return;
        }
    }
    items_->RemoveJob(row);
}

std::vector<int> CServerTree::JobsWithFailedServersInView() const {
    std::vector<int> jobs;
    if (model_ == nullptr) {
        return jobs;
    }
    auto consider = [&](const QModelIndex& index) {
        if (QueueTreeModel::KindOf(index) != kKindServer) {
            return;
        }
        const TreeJobItem& item = items_->JobItem(QueueTreeModel::JobRowOf(index));
        const int job = model_->FindJobByTreeItem(item.handle);
        if (job < 0) {
            return;
        }
        const int entry = item.EntryOfServerRow(model_->Job(job), index.row());
        if (entry < 0) {
            return;
        }
        const int32_t state = model_->Job(job).entries[static_cast<size_t>(entry)].state;
        if ((state == kFailedRendering || state == kFailedConnection) &&
            std::find(jobs.begin(), jobs.end(), job) == jobs.end()) {
            jobs.push_back(job);
        }
    };
    for (QModelIndex at = indexAt(QPoint(0, 0));
         at.isValid() && visualRect(at).top() < viewport()->height(); at = indexBelow(at)) {
        consider(at);
    }
    consider(SelectedItem());
    return jobs;
}

QueueSelection CServerTree::SelectionOf(const QModelIndex& index) const {
    static const QueueModel kNoQueue;
    const QueueModel& model = model_ != nullptr ? *model_ : kNoQueue;
    const int kind = QueueTreeModel::KindOf(index);
    switch (kind) {
    case kKindJob:
        return ResolveSelection(model, kind, items_->RawText(index), {});
    case kKindServer:
        return ResolveSelection(model, kind, items_->RawText(index.parent()),
                                items_->RawText(index));
    default:
        return ResolveSelection(model, kind, {}, {});
    }
}

namespace {

// Expand All lays out a tree of up to this many rows at once (a third of a millisecond); a bigger
// one down to the bottom of the viewport first.
constexpr int64_t kRowsAtOnce = 8192;
// How long one step of the rest may keep the event loop.
constexpr auto kExpandStep = std::chrono::milliseconds(4);

} // namespace

void CServerTree::ExpandAll() {
    // Opening the jobs one by one lays the view out again each time, shifting every row below
    // the job: a farm of 5,000 jobs by 200 servers took a tenth of a second and more. With a
    // layout pending, the view only records each item as open (and says so, as it would), and
    // the one layout that follows places all the rows at once. The scroll position is a row
    // number in this view, which neither way moves; the selection is not touched.
    // Even one layout of a million rows keeps the window waiting for tens of milliseconds, and
    // only the rows down to the bottom of the viewport show: those jobs open in the layout, and
    // the rest one by one after it. Opening a job below every row shown moves none of them.
    const QModelIndex root = items_->RootIndex();
    if (!root.isValid()) {
        return;
    }
    DropExpandAll(); // the jobs it left are opened here
    const int jobs = items_->JobCount();
    auto rowsOf = [&](int j) -> int64_t {
        return isRowHidden(j, root) ? 0 : 1 + static_cast<int64_t>(items_->JobItem(j).RowCount());
    };
    int64_t rows = 1;
    for (int j = 0; j < jobs && rows <= kRowsAtOnce; ++j) {
        rows += rowsOf(j);
    }
    int now = jobs; // the jobs [0, now) open in the layout
    if (rows > kRowsAtOnce) {
        // with the scroll position a row number, the rows from the first to the bottom of the
        // viewport, and one more, counting every job open as it will be (the rows are all of
        // the root's height, which the view measures without laying anything out)
        const int rowHeight = std::max(1, indexRowSizeHint(root));
        const int64_t needed =
            int64_t{verticalScrollBar()->value()} + viewport()->height() / rowHeight + 2;
        int64_t shown = 1;
        now = 0;
        while (now < jobs && shown < needed) {
            shown += rowsOf(now++);
        }
    }
    scheduleDelayedItemsLayout();
    expand(root);
    for (int j = 0; j < jobs; ++j) {
        // a hidden job's servers take no rows: it is opened now, found later only by a search
        // through every row
        if (j < now || isRowHidden(j, root)) {
            expand(items_->JobIndex(j));
        }
    }
    executeDelayedItemsLayout();
    if (now < jobs) {
        tailNext_ = now;
        tailEnd_ = jobs;
        tailTimer_->start();
    }
}

void CServerTree::ExpandAllStep() {
    const QModelIndex root = items_->RootIndex();
    const auto until = std::chrono::steady_clock::now() + kExpandStep;
    while (ExpandAllPending()) {
        const int j = tailNext_++;
        const QModelIndex job = items_->JobIndex(j);
        if ((static_cast<size_t>(j) < tailClosed_.size() && tailClosed_[static_cast<size_t>(j)]) ||
            isExpanded(job)) {
            continue; // closed by hand, or open already (a hidden job is opened with the first)
        }
        if (isRowHidden(j, root)) { // hidden since: the view would search every row for it
            --tailNext_;
            FinishExpandAll();
            return;
        }
        // below every row laid out: the view inserts its servers and moves none of the rows
        // above (the scroll position, the selection)
        expand(job);
        if (std::chrono::steady_clock::now() >= until) {
            return;
        }
    }
    DropExpandAll();
}

void CServerTree::FinishExpandAll() {
    if (!ExpandAllPending()) {
        return;
    }
    const int from = tailNext_;
    const int to = std::min(tailEnd_, items_->JobCount());
    const std::vector<bool> closed = std::move(tailClosed_);
    DropExpandAll();
    // with a layout pending the view only records each job as open: one layout places them all
    scheduleDelayedItemsLayout();
    for (int j = from; j < to; ++j) {
        if (static_cast<size_t>(j) >= closed.size() || !closed[static_cast<size_t>(j)]) {
            expand(items_->JobIndex(j));
        }
    }
}

void CServerTree::DropExpandAll() {
    tailTimer_->stop();
    tailNext_ = tailEnd_ = 0;
    tailClosed_.clear();
}

void CServerTree::CollapseAll() {
    DropExpandAll();
    const QModelIndex root = items_->RootIndex();
    const bool rootOpen = isExpanded(root);
    const QModelIndex current = SelectedItem();
    const QModelIndex keep =
        QueueTreeModel::KindOf(current) == kKindServer ? current.parent() : current;
    {
        // The view moves the current item by itself while everything is collapsed; that
        // passing selection would fill its tabs (and ask the manager) for nothing.
        const QSignalBlocker block(selectionModel());
        // One relayout for the whole tree: collapsing job by job shifts the view's list of
        // visible rows once per job, which on a big farm takes seconds.
        collapseAll();
        if (rootOpen) {
            expand(root);
        }
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
    if (keep != current) {
        SelectItem(keep); // a hidden server gives the selection to its job, tabs filled
    }
}

TreeViewState CServerTree::SaveViewState() const {
    TreeViewState state;
    const QModelIndex selected = SelectedItem();
    state.hadSelection = selected.isValid();
    if (state.hadSelection) {
        state.text = items_->RawText(selected);
        if (selected.parent().isValid()) {
            state.parentText = items_->RawText(selected.parent());
        }
    }
    if (items_->ItemCount() >= 2) {
        for (int j = 0; j < items_->JobCount(); ++j) {
            const bool pending = ExpandAllPending() && j >= tailNext_ && j < tailEnd_ &&
                                 (static_cast<size_t>(j) >= tailClosed_.size() ||
                                  !tailClosed_[static_cast<size_t>(j)]);
            if (pending || isExpanded(items_->JobIndex(j))) {
                state.expanded.push_back(items_->JobItem(j).name);
            }
        }
    }
    return state;
}

void CServerTree::RestoreViewState(const TreeViewState& state) {
    if (!state.expanded.empty()) { // with no job expanded, the rebuild's expansion stands
        DropExpandAll();
        for (int j = 0; j < items_->JobCount(); ++j) {
            const std::string& name = items_->JobItem(j).name;
            const bool open = std::find(state.expanded.begin(), state.expanded.end(), name) !=
                              state.expanded.end();
            setExpanded(items_->JobIndex(j), open);
        }
    }

    const QModelIndex root = items_->RootIndex();
    QModelIndex pick = root;
    if (state.hadSelection && root.isValid() && items_->RawText(root) != state.text) {
        QModelIndex last = root;
        pick = QModelIndex();
        for (QModelIndex at = root; at.isValid(); at = indexBelow(at)) {
            last = at;
            if (items_->RawText(at) == state.text &&
                (state.parentText.empty() ||
                 (at.parent().isValid() && items_->RawText(at.parent()) == state.parentText))) {
                pick = at;
                break;
            }
        }
        if (!pick.isValid()) {
            pick = last;
        }
    }
    if (pick.isValid()) {
        SelectItem(pick);
    }
}

QModelIndex CServerTree::SelectedItem() const {
    return selectionModel()->currentIndex();
}

void CServerTree::SelectItem(const QModelIndex& index) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid()) {
        scrollTo(index);
    }
}

void CServerTree::OnInitialUpdate(const std::function<void()>& postFocusCommand) {
    postFocusCommand();
}

// --- hit-testing ------------------------------------------------------------------------

TreeItemParts CServerTree::ItemParts(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate_->Parts(option, index);
}

TreeHit CServerTree::HitTest(const QPoint& point) const {
    TreeHit hit;
    const QRect client = viewport()->rect();
    if (!client.contains(point)) {
        hit.zone = point.x() > client.right()  ? TreeHitZone::ToRight
                   : point.x() < client.left() ? TreeHitZone::ToLeft
                   : point.y() < client.top()  ? TreeHitZone::Above
                                               : TreeHitZone::Below;
        return hit;
    }
    // the row whatever the column: x = 0 always lies in the one column
    const QModelIndex row = indexAt(QPoint(0, point.y()));
    if (!row.isValid()) {
        return hit;
    }
    hit.item = row;
    const TreeItemParts parts = ItemParts(row);
    if (point.x() < parts.item.left()) {
        const bool button =
            model()->hasChildren(row) && point.x() >= parts.item.left() - indentation();
        hit.zone = button ? TreeHitZone::Button : TreeHitZone::Indent;
    } else if (point.x() < parts.label.left()) {
        hit.zone = TreeHitZone::Icon;
    } else if (point.x() <= parts.label.right()) {
        hit.zone = TreeHitZone::Label;
    } else {
        hit.zone = TreeHitZone::RightOfText;
    }
    return hit;
}

QModelIndex CServerTree::FirstVisibleItem() const {
    return indexAt(QPoint(0, 0));
}

// --- the mouse --------------------------------------------------------------------------

void CServerTree::mousePressEvent(QMouseEvent* event) {
    // QTreeView sends a double click here when it did not see the first press
    if (event->type() != QEvent::MouseButtonPress) {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (dragging_ || event->button() == Qt::RightButton) {
        event->accept(); // the right button acts on release
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const TreeHit hit = HitTest(event->position().toPoint());
        if (hit.OnItem()) {
            pressPending_ = true;
            leftPressOwned_ = true;
            pressPoint_ = event->position().toPoint();
            pressCursor_ = event->globalPosition().toPoint();
            pressModifiers_ = event->modifiers();
            pressItem_ = hit.item;
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void CServerTree::mouseMoveEvent(QMouseEvent* event) {
    const bool leftDown = (event->buttons() & Qt::LeftButton) != 0;
    if (dragging_) {
        OnDragMove(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (pressPending_) {
        if (!leftDown) {
            pressPending_ = false;
            leftPressOwned_ = false;
        } else if ((event->position().toPoint() - pressPoint_).manhattanLength() >=
                   QApplication::startDragDistance()) {
            pressPending_ = false;
            OnBeginDrag(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    if (leftPressOwned_ && leftDown) {
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void CServerTree::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (!dragging_) {
            OnRightClick(event->position().toPoint(), event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (dragging_) {
            leftPressOwned_ = false;
            OnDrop(event->globalPosition().toPoint());
            event->accept();
            return;
        }
        if (pressPending_) {
            // a click after all: the view's own press and release select the item
            pressPending_ = false;
            leftPressOwned_ = false;
            QMouseEvent press(QEvent::MouseButtonPress, pressPoint_, pressCursor_, Qt::LeftButton,
                              Qt::LeftButton, pressModifiers_);
            QTreeView::mousePressEvent(&press);
            QTreeView::mouseReleaseEvent(event);
            return;
        }
        if (leftPressOwned_) {
            leftPressOwned_ = false; // the press became a drag that did not start
            event->accept();
            return;
        }
    }
    QTreeView::mouseReleaseEvent(event);
}

void CServerTree::mouseDoubleClickEvent(QMouseEvent* event) {
    bool properties = false;
    if (event->button() == Qt::LeftButton && host_ != nullptr && !dragging_) {
        const QModelIndex selected = SelectedItem();
        properties = selected.isValid() && QueueTreeModel::KindOf(selected) == kKindServer &&
                     HitTest(event->position().toPoint()).OnItem();
    }
    QTreeView::mouseDoubleClickEvent(event); // a job opens or closes, as the tree's own
    if (properties) {
        host_->RunCommand(ids::kProperties);
    }
}

void CServerTree::contextMenuEvent(QContextMenuEvent* event) {
    // The menu opens from the right button's release, on an item only; this event must not
    // travel up to the main window, which would offer its bars' menu instead.
    event->accept();
}

// --- the drag ---------------------------------------------------------------------------

void CServerTree::OnBeginDrag(const QPoint& cursor) {
    if (host_ == nullptr || model_ == nullptr || host_->ReadOnly() != 0) {
        return;
    }
    // the order a drop sends is the whole queue's: not while the filter hides part of it
    if (jobsShown_ < items_->JobCount() && !filter_.empty()) {
        host_->ShowStatus("Clear the filter to reorder jobs");
        return;
    }
    treeRect_ = QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
    // The item that was pressed: the cursor has moved by the drag distance since, perhaps
    // onto the next row.
    if (!pressItem_.isValid() || dragging_) {
        return;
    }
    draggedItem_ = pressItem_;
    SelectItem(draggedItem_);
    if (!host_->SessionExists() || !draggedItem_.isValid() ||
        QueueTreeModel::KindOf(draggedItem_) != kKindJob) {
        draggedItem_ = QPersistentModelIndex();
        return; // only jobs move; the root and the servers were only selected
    }
    imageInside_ = true;
    dragging_ = true;
    host_->SetActionInProgress(true);
    // the scroll ticks only while a drag is under way: an idle window is not woken ten times a
    // second for nothing
    timers_.SetTimer(ids::kDragScrollTimer, 100);

    const TreeItemParts parts = ItemParts(draggedItem_);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = parts.item;
    itemPicture_ = delegate_->Picture(option, draggedItem_);
    hotSpot_ = viewport()->mapToGlobal(parts.item.topLeft());
    dragOffset_ = cursor - hotSpot_;
    lastCursor_ = cursor;

    HideCursor();
    picture_->Begin(DragPicture::Kind::Item, itemPicture_, cursor - dragOffset_);
    viewport()->grabMouse();
}

void CServerTree::OnDragMove(const QPoint& cursor) {
    lastCursor_ = cursor;
    const QPoint q = cursor - dragOffset_;
    if (treeRect_.contains(q)) {
        scrollUp_ = false;
        scrollDown_ = false;
        if (!imageInside_) {
            picture_->Begin(DragPicture::Kind::Item, itemPicture_, q);
            imageInside_ = true;
        } else {
            picture_->Move(q);
        }
        const TreeHit hit = HitTest(viewport()->mapFromGlobal(q));
        if (hit.item.isValid() && hit.zone != TreeHitZone::RightOfText) {
            const int kind = QueueTreeModel::KindOf(hit.item);
            const bool target = kind == kKindJob || (kind == kKindRoot && !host_->DropBefore());
            SetDropHighlight(target ? hit.item : QModelIndex());
        }
        return;
    }

    if (imageInside_) {
        picture_->Begin(DragPicture::Kind::Forbidden, ForbiddenImage(), q);
        imageInside_ = false;
    } else {
        picture_->Move(q);
    }
    // Held above or below the tree, the picture asks the timer to scroll; never above while
    // the root is at the top, where there is nothing to scroll to.
    const bool besideTree = q.x() >= treeRect_.left() && q.x() <= treeRect_.right();
    if (besideTree && q.y() < treeRect_.top()) {
        const int first = QueueTreeModel::KindOf(FirstVisibleItem());
        if (first == kKindRoot) {
            scrollUp_ = false;
            scrollDown_ = false;
            return;
        }
        scrollUp_ = first == kKindJob || first == kKindServer;
        if (scrollUp_) {
            scrollDown_ = false;
        }
    } else {
        scrollUp_ = false;
    }
    if (besideTree && q.y() > treeRect_.bottom()) {
        scrollUp_ = false;
        scrollDown_ = true;
    } else {
        scrollDown_ = false;
    }
}

void CServerTree::OnTimer(int id) {
    if (id != ids::kDragScrollTimer || !dragging_) {
        return;
    }
    if (scrollUp_) {
        const QModelIndex above = indexAbove(FirstVisibleItem());
        if (above.isValid()) {
            ScrollStep(above);
        }
    }
    if (scrollDown_) {
        const QModelIndex first = FirstVisibleItem();
        const int rowHeight = first.isValid() ? std::max(1, this->rowHeight(first)) : 1;
        const int fullyVisible = viewport()->height() / rowHeight;
        QModelIndex below = first;
        for (int i = 0; i < fullyVisible && below.isValid(); ++i) {
            below = indexBelow(below);
        }
        if (below.isValid()) {
            ScrollStep(below);
        } else {
            scrollDown_ = false;
        }
    }
}

void CServerTree::ScrollStep(const QModelIndex& item) {
    picture_->End();
    scrollTo(item, QAbstractItemView::EnsureVisible);
    viewport()->repaint();
    // the picture is outside the tree while it scrolls, so the sign is the right one
    picture_->Begin(DragPicture::Kind::Forbidden, ForbiddenImage(), lastCursor_ - dragOffset_);
    imageInside_ = false;
}

void CServerTree::OnDrop(const QPoint& cursor) {
    if (!dragging_) {
        return;
    }
    if (cursor != lastCursor_) {
        OnDragMove(cursor); // the picture and the highlight of where the button came up
    }
    picture_->End();
    if (!imageInside_ || !draggedItem_.isValid()) {
        EndDrag(); // released outside the tree
        return;
    }

    // The job goes after row `after`; -1 is the first place.
    const QPersistentModelIndex target = dropTarget_;
    int after = -1;
    if (QueueTreeModel::KindOf(target) == kKindJob) {
        after = host_->DropBefore() ? target.row() - 1 : target.row();
    }
    const TreeHit hit = HitTest(viewport()->mapFromGlobal(cursor - dragOffset_));
    if (hit.zone == TreeHitZone::BelowItems) {
        after = items_->JobCount() - 1;
    } else if (!target.isValid() || target == draggedItem_) {
        EndDrag(); // nowhere to go, or onto itself: the order stands
        return;
    }

    const int from = draggedItem_.row();
    const int to = after < from ? after + 1 : after;
    const TreeItemHandle oldHandle = items_->HandleOf(draggedItem_);
    const TreeItemHandle newHandle = items_->MoveJob(from, to);
    SetDropHighlight(QModelIndex());
    // The model learns the job's new handle before the selection below, whose query may
    // lose the connection and empty the model.
    if (const int job = model_->FindJobByTreeItem(oldHandle); job >= 0) {
        model_->SetJobTreeItem(job, newHandle);
    }
    SelectAsNewItem(items_->JobIndex(to));
    if (!host_->SessionExists()) {
        EndDrag();
        return;
    }

    std::vector<int32_t>& order = model_->JobOrder();
    order.clear();
    for (int row = 0; row < items_->JobCount(); ++row) {
        const int job = model_->FindJobByName(items_->JobItem(row).name);
        if (job >= 0) {
            order.push_back(model_->Job(job).record.jobId);
        }
    }
    if (host_->SendJobOrder(order) == 1) {
        host_->Refresh();
    }
    EndDrag();
}

void CServerTree::EndDrag() {
    if (!dragging_) {
        return;
    }
    timers_.KillTimer(ids::kDragScrollTimer);
    picture_->End();
    SetDropHighlight(QModelIndex());
    dragging_ = false;
    imageInside_ = false;
    scrollUp_ = false;
    scrollDown_ = false;
    draggedItem_ = QPersistentModelIndex();
    itemPicture_ = QPixmap();
    host_->SetActionInProgress(false);
    ShowCursor();
    if (QWidget::mouseGrabber() == viewport()) {
        viewport()->releaseMouse();
    }
}

void CServerTree::SetDropHighlight(const QModelIndex& index) {
    if (dropTarget_ == index) {
        return;
    }
    if (dropTarget_.isValid()) {
        update(dropTarget_);
    }
    dropTarget_ = index;
    if (index.isValid()) {
        update(index);
    }
    // drawRow draws the selected job plain while another row is the target, and selected once
    // no row is: it must be drawn again whenever the target changes
    if (const QModelIndex selected = SelectedItem(); selected.isValid()) {
        update(selected);
    }
}

void CServerTree::SelectAsNewItem(const QModelIndex& index) {
    const bool same = SelectedItem() == index;
    SelectItem(index);
    if (same && host_ != nullptr) {
        host_->TreeSelectionChanged(SelectionOf(index));
    }
}

void CServerTree::HideCursor() {
    if (!cursorHidden_) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
        cursorHidden_ = true;
    }
}

void CServerTree::ShowCursor() {
    if (cursorHidden_) {
        QApplication::restoreOverrideCursor();
        cursorHidden_ = false;
    }
}

// --- a drag ends as a cancelled one when the tree loses the mouse or the keyboard --------

bool CServerTree::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) {
        EndDrag();
    }
    return QTreeView::event(event);
}

void CServerTree::focusOutEvent(QFocusEvent* event) {
    EndDrag();
    QTreeView::focusOutEvent(event);
}

bool CServerTree::eventFilter(QObject* watched, QEvent* event) {
    // the scroll bar moves through the whole tree, and the wheel turned over the rows goes to it
    if (watched == verticalScrollBar() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel ||
         event->type() == QEvent::KeyPress)) {
        FinishExpandAll();
    }
    return QTreeView::eventFilter(watched, event);
}

void CServerTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // a job's own row and those before it stay where they are as it opens
    if (ExpandAllPending() && QueueTreeModel::JobRowOf(index) > tailNext_) {
        FinishExpandAll();
    }
    QTreeView::scrollTo(index, hint);
}

void CServerTree::keyPressEvent(QKeyEvent* event) {
    FinishExpandAll(); // End, Page Down and the arrows go through the whole tree
    if (dragging_ && event->key() == Qt::Key_Escape) {
        EndDrag();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        if (host_ != nullptr) {
            host_->RunCommand(ids::kDelete);
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// --- the pop-up menu and its commands ---------------------------------------------------

void CServerTree::OnRightClick(const QPoint& point, const QPoint& cursor) {
    if (host_ == nullptr) {
        return;
    }
    const TreeHit hit = HitTest(point);
    if (!hit.OnItem()) {
        return;
    }
    // Just past the end of the text, at the cursor's height; when the text runs out of view,
    // at the cursor and a little lower so the menu does not cover the item.
    const int textEnd = ItemParts(hit.item).label.right() + 1;
    QPoint at = cursor;
    if (textEnd < viewport()->width()) {
        at.rx() += textEnd - point.x() + 1;
    } else {
        at.ry() += 10;
    }

    const QPersistentModelIndex item = hit.item;
    SelectItem(item);
    if (!host_->SessionExists() || !item.isValid()) {
        return;
    }
    host_->UpdateCommandUI();
    // The menu runs an event loop of its own, in which the auto refresh would rebuild the
    // tree and could move the selection to another job: the command chosen must act on the
    // item that was clicked, or on nothing.
    const QueueSelection clicked = SelectionOf(item);
    host_->SetActionInProgress(true);
    QAction* chosen = RunContextMenu(
        at, [this](int id) { return host_->CommandEnabled(id); },
        [this](int id) { return host_->CommandText(id); });
    host_->SetActionInProgress(false);
    if (chosen == nullptr || !host_->SessionExists()) {
        return;
    }
    const QueueSelection now = CurrentSelection();
    if (now.kind != clicked.kind || now.jobName != clicked.jobName ||
        now.serverName != clicked.serverName) {
        return;
    }
    OnCommand(chosen->data().toInt());
}

QAction* CServerTree::RunContextMenu(const QPoint& at, const std::function<bool(int id)>& enabled,
                                     const std::function<QString(int id)>& text) {
    for (QAction* action : contextMenu_->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        const int id = action->data().toInt();
        action->setEnabled(id == ids::kExpandAll || id == ids::kCollapseAll || enabled(id));
        if (text) {
            if (const QString shown = text(id); !shown.isEmpty()) {
                action->setText(shown);
            }
        }
    }
    return menuRunner_(*contextMenu_, at);
}

void CServerTree::OnCommand(int id) {
    // The menu's own event loop may have rebuilt the tree: the selection of this moment is
    // what the command is for.
    const QModelIndex selected = SelectedItem();
    if (host_ == nullptr || !selected.isValid()) {
        return;
    }
    const int kind = QueueTreeModel::KindOf(selected);
    switch (id) {
    case ids::kConnect:
    case ids::kDelete:
    case ids::kDeactivate:
    case ids::kRetryFailed:
    case ids::kExpandAll:
    case ids::kCollapseAll:
        host_->RunCommand(id);
        break;
    case ids::kProperties:
        if (kind == kKindServer) {
            host_->RunCommand(id);
        }
        break;
    case ids::kReport:
        if (kind != kKindRoot) {
            host_->RunCommand(id);
        }
        break;
    default:
        break;
    }
}

void CServerTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (!dropTarget_.isValid() || dropTarget_ == index || !selectionModel()->isSelected(index)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem plain = option;
    plain.palette.setColor(QPalette::Highlight, option.palette.color(QPalette::Base));
    plain.palette.setColor(QPalette::HighlightedText, option.palette.color(QPalette::Text));
    QTreeView::drawRow(painter, plain, index);
}

void CServerTree::drawBranches(QPainter* painter, const QRect& rect,
                               const QModelIndex& index) const {
    // The columns of the branch area, from the left: one per ancestor below the root level,
    // then the item's own.
    std::vector<QModelIndex> chain;
    for (QModelIndex at = index; at.isValid() && at.parent().isValid(); at = at.parent()) {
        chain.push_back(at);
    }
    if (chain.empty()) {
        return;
    }
    const int indent = indentation();
    const int columns = static_cast<int>(chain.size());
    const int left = rect.right() + 1 - columns * indent;
    const int midY = rect.top() + rect.height() / 2;
    auto hasNextSibling = [&](const QModelIndex& i) {
        return i.row() + 1 < model()->rowCount(i.parent());
    };

    painter->save();
    QPen dots(QColor(128, 128, 128));
    dots.setStyle(Qt::DotLine);
    painter->setPen(dots);
    for (int c = 0; c < columns; ++c) {
        const QModelIndex& at = chain[static_cast<size_t>(columns - 1 - c)];
        const int midX = left + c * indent + indent / 2;
        if (c == columns - 1) {
            painter->drawLine(midX, rect.top(), midX, hasNextSibling(at) ? rect.bottom() : midY);
            painter->drawLine(midX, midY, left + (c + 1) * indent, midY);
        } else if (hasNextSibling(at)) {
            painter->drawLine(midX, rect.top(), midX, rect.bottom());
        }
    }
    if (model()->hasChildren(index)) {
        const int midX = left + (columns - 1) * indent + indent / 2;
        const QRect box(midX - 4, midY - 4, 8, 8);
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        painter->setPen(Qt::black);
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        if (!isExpanded(index)) {
            painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
        }
    }
    painter->restore();
}
