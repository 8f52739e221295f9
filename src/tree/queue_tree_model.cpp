/*
 * Presents a tree of three levels to Qt views: one root, the jobs under it and the servers under
 * each job. An index says what it is by its internal id, 0 for the root, 1 for a job and 2 plus
 * the job's row for a server, so parents are worked out and not stored. Server rows may stay
 * unmade until something asks for their contents. States and tips come from the queue, whose jobs
 * are matched to rows by item handle, not by position.
 */
#include "queue_tree_model.h"

#include "res/icons.h"
#include "tree/tree_images.h"

#include <algorithm>

QueueTreeModel::QueueTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void QueueTreeModel::Clear() {
    beginResetModel();
    hasRoot_ = false;
    rootText_.clear();
    jobs_.clear();
    serverNames_.clear();
    serverRaw_.clear();
    // Numbering starts again, so handles kept from before the reset must not be used afterwards.
    nextHandle_ = 1;
    endResetModel();
}

TreeItemHandle QueueTreeModel::InsertRoot(const QString& text, int image) {
    beginInsertRows(QModelIndex(), 0, 0);
    hasRoot_ = true;
    rootText_ = text;
    rootImage_ = static_cast<uint8_t>(image);
    rootHandle_ = NewHandle();
    endInsertRows();
    return rootHandle_;
}

void QueueTreeModel::AppendJobs(std::vector<TreeJobItem> jobs,
                                std::vector<std::string> serverNames) {
    // Both name lists are replaced, not extended, so server rows already in the tree read their
    // name indices against the new list too. The display names are made before the raw list is
    // moved away.
    auto takeNames = [&] {
        serverNames_.clear();
        serverNames_.reserve(serverNames.size());
        for (const auto& n : serverNames) {
            serverNames_.push_back(NameToDisplay(n));
        }
        serverRaw_ = std::move(serverNames);
    };
    // Rows can only be announced under an existing root and as a range that is not empty;
    // otherwise just the names are taken.
    if (!hasRoot_ || jobs.empty()) {
        takeNames();
        return;
    }
    const int first = JobCount();
    // The last row is inclusive: with 3 jobs present and 2 added, rows 3 to 4 are announced.
    beginInsertRows(RootIndex(), first, first + static_cast<int>(jobs.size()) - 1);
    takeNames();
    if (jobs_.empty()) {
        jobs_ = std::move(jobs);
    } else {
        for (auto& j : jobs) {
            jobs_.push_back(std::move(j));
        }
    }
    endInsertRows();
}

// Gives one index for each in `before`, at the same position, as changePersistentIndexList pairs
// the two lists. `newRow` maps an old job row to its new one, negative for a job that goes away. A
// server keeps its own row and only its id changes: when job 2 becomes job 1, its servers go from
// id 4 to id 3.
QModelIndexList QueueTreeModel::RemapJobRows(const QModelIndexList& before,
                                             const std::function<int(int)>& newRow) const {
    // Job rows change as a layout change, not a row move or removal: a server's index names its
    // job by row, so the servers of every job whose row changes move with it, which a row
    // operation (that only renumbers the rows' siblings) would leave pointing at the wrong job.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int kind = KindOf(index);
        const int row = kind == kKindJob      ? newRow(index.row())
                        : kind == kKindServer ? newRow(JobRowOf(index))
                                              : 0;
        if (kind != kKindJob && kind != kKindServer) {
            after.push_back(index);
        } else if (row < 0) {
            after.push_back(QModelIndex()); // gone with its job
        } else if (kind == kKindJob) {
            after.push_back(createIndex(row, 0, quintptr{1}));
        } else {
            after.push_back(createIndex(index.row(), 0, quintptr{2} + static_cast<quintptr>(row)));
        }
    }
    return after;
}

// Moves a job to row `to` and gives it a new handle, which is returned; 0 means a row was out of
// range and nothing changed. The handle is renewed even when both rows are equal, so the queue's
// record of the job must take the new one or it no longer finds this row.
TreeItemHandle QueueTreeModel::MoveJob(int from, int to) {
    if (from < 0 || from >= JobCount() || to < 0 || to >= JobCount()) {
        return 0;
    }
    emit layoutAboutToBeChanged(); // the views save what they keep: taken after it
    const QModelIndexList before = persistentIndexList();
    // From 1 to 3, job 1 becomes 3 while 2 and 3 become 1 and 2; from 3 to 1, job 3 becomes 1
    // while 1 and 2 become 2 and 3.
    const QModelIndexList after = RemapJobRows(before, [from, to](int row) {
        if (row == from) {
            return to;
        }
        if (from < to && row > from && row <= to) {
            return row - 1;
        }
        if (to < from && row >= to && row < from) {
            return row + 1;
        }
        return row;
    });
    const auto at = [this](int row) { return jobs_.begin() + row; };
    // The rotation must give the same order as the mapping above: A B C D with 1 moved to 3 turns
    // B C D into C D B, so the rows read A C D B.
    if (from < to) {
        std::rotate(at(from), at(from + 1), at(to + 1));
    } else if (to < from) {
        std::rotate(at(to), at(from), at(from + 1));
    }
    const TreeItemHandle handle = NewHandle();
    jobs_[static_cast<size_t>(to)].handle = handle;
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return handle;
}

QString QueueTreeModel::ServerName(int32_t name) const {
    return name >= 0 && static_cast<size_t>(name) < serverNames_.size()
               ? serverNames_[static_cast<size_t>(name)]
               : QString();
}

// Makes a job's server rows at the first request and keeps them. `unmade` is the number of rows
// still to be made; at 0, `servers` holds them. This happens inside const calls such as data(),
// without any signal, because the number of rows the views know does not change.
const std::vector<TreeServerItem>& QueueTreeModel::ServerRows(int row) const {
    const TreeJobItem& item = jobs_[static_cast<size_t>(row)];
    if (item.unmade == 0) {
        return item.servers;
    }
    // Each entry with a row knows it by its handle; the image is what the tree shows for the
    // entry's state, which is what the state notices would have set on a row made at the load.
    std::vector<TreeServerItem> rows(item.unmade);
    // One name index for each row, so it must hold at least `unmade` numbers.
    const std::vector<int>& layout = *item.layout;
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r] = TreeServerItem(static_cast<uint32_t>(layout[r]), 0);
    }
    // Without a queue, or for a job it does not know, the rows are still made and keep image 0
    // until SetServerImage changes them.
    const int job = queue_ != nullptr ? queue_->FindJobByTreeItem(item.handle) : -1;
    if (job >= 0) {
        const JobEntry& entry = queue_->Job(job);
        for (size_t e = 0; e < entry.entries.size(); ++e) {
            if (const int r = item.ServerRowOfHandle(entry.EntryItem(e)); r >= 0) {
                rows[static_cast<size_t>(r)].SetImage(
                    ServerImage(entry.record.state, entry.entries[e].state));
            }
        }
    }
    item.servers = std::move(rows);
    item.unmade = 0;
    // Released last, since `layout` above refers to what it holds.
    item.layout.reset();
    return item.servers;
}

// Gives job and server names as they were handed in, before NameToDisplay. The root is kept only
// as display text and comes back as UTF-8.
std::string QueueTreeModel::RawText(const QModelIndex& index) const {
    switch (KindOf(index)) {
    case kKindRoot:
        return rootText_.toStdString();
    case kKindJob:
        return jobs_[static_cast<size_t>(index.row())].name;
    case kKindServer: {
        const uint32_t name = ServerRows(JobRowOf(index))[static_cast<size_t>(index.row())].Name();
        return name < serverRaw_.size() ? serverRaw_[static_cast<size_t>(name)] : std::string();
    }
    default:
        return {};
    }
}

// Root, jobs and servers together: two jobs with 3 and 0 servers give 1 + 4 + 1 = 6.
int64_t QueueTreeModel::ItemCount() const {
    int64_t n = hasRoot_ ? 1 : 0;
    for (const auto& j : jobs_) {
        n += 1 + static_cast<int64_t>(j.RowCount());
    }
    return n;
}

QModelIndex QueueTreeModel::RootIndex() const {
    return hasRoot_ ? createIndex(0, 0, quintptr{0}) : QModelIndex();
}

QModelIndex QueueTreeModel::JobIndex(int row) const {
    return row >= 0 && row < JobCount() ? createIndex(row, 0, quintptr{1}) : QModelIndex();
}

QModelIndex QueueTreeModel::ServerIndex(int job, int row) const {
    if (job < 0 || job >= JobCount() || row < 0 ||
        static_cast<size_t>(row) >= jobs_[static_cast<size_t>(job)].RowCount()) {
        return QModelIndex();
    }
    // The server in row 4 of job 2 gets row 4 and id 4; JobRowOf takes the 2 off again to find the
    // job.
    return createIndex(row, 0, quintptr{2} + static_cast<quintptr>(job));
}

// Looks at the id alone and does not check that the row still exists, so callers that go on to
// read jobs_ need a current index.
int QueueTreeModel::KindOf(const QModelIndex& index) {
    if (!index.isValid()) {
        return kKindNone;
    }
    const quintptr id = index.internalId();
    return id == 0 ? kKindRoot : id == 1 ? kKindJob : kKindServer;
}

int QueueTreeModel::JobRowOf(const QModelIndex& index) {
    switch (KindOf(index)) {
    case kKindJob:
        return index.row();
    case kKindServer:
        return static_cast<int>(index.internalId() - 2);
    default:
        return -1;
    }
}

TreeItemHandle QueueTreeModel::HandleOf(const QModelIndex& index) const {
    switch (KindOf(index)) {
    case kKindRoot:
        return rootHandle_;
    case kKindJob:
        return jobs_[static_cast<size_t>(index.row())].handle;
    case kKindServer:
        return jobs_[static_cast<size_t>(JobRowOf(index))].ServerHandle(
            static_cast<size_t>(index.row()));
    default:
        return 0;
    }
}

QModelIndex QueueTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) {
        return QModelIndex();
    }
    if (!parent.isValid()) {
        return row == 0 ? RootIndex() : QModelIndex();
    }
    switch (KindOf(parent)) {
    case kKindRoot:
        return JobIndex(row);
    case kKindJob:
        return ServerIndex(parent.row(), row);
    default:
        return QModelIndex();
    }
}

QModelIndex QueueTreeModel::parent(const QModelIndex& child) const {
    switch (KindOf(child)) {
    case kKindJob:
        return RootIndex();
    case kKindServer:
        return JobIndex(JobRowOf(child));
    default:
        return QModelIndex();
    }
}

int QueueTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return hasRoot_ ? 1 : 0;
    }
    switch (KindOf(parent)) {
    case kKindRoot:
        return JobCount();
    case kKindJob:
        return static_cast<int>(jobs_[static_cast<size_t>(parent.row())].RowCount());
    default:
        return 0;
    }
}

int QueueTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags QueueTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Ids from 2 up are servers; the flag spares the views from asking for their children.
    return index.internalId() >= 2 ? flags | Qt::ItemNeverHasChildren : flags;
}

QVariant QueueTreeModel::data(const QModelIndex& index, int role) const {
    const int kind = KindOf(index);
    if (kind < 0) {
        return {};
    }
    // Answered before text and image are looked up, so asking for the kind makes no server rows.
    if (role == kItemKindRole) {
        return kind;
    }
    int image = 0;
    QString text;
    if (kind == kKindRoot) {
        image = rootImage_;
        text = rootText_;
    } else if (kind == kKindJob) {
        const TreeJobItem& job = jobs_[static_cast<size_t>(index.row())];
        image = job.image;
        // A null text marks a name not converted yet; the result stays in the item for later
        // calls.
        if (job.text.isNull()) {
            job.text = NameToDisplay(job.name);
        }
        text = job.text;
    } else {
        const TreeServerItem& s = ServerRows(JobRowOf(index))[static_cast<size_t>(index.row())];
        image = s.Image();
        text = ServerName(s.Name());
    }
    switch (role) {
    case Qt::DisplayRole:
        return text;
    case Qt::DecorationRole:
        return TreeImage(image);
    case kImageRole:
        return image;
    case Qt::ToolTipRole:
        return StateTip(index);
    default:
        return {};
    }
}

// When tipText_ is set it supplies the whole tip, given the job's index in the queue and the
// entry's index, or -1 for the job itself. Otherwise a server of an active job shows its own
// assignment state, while a job, or a server of a job in another state, shows the job's state.
QString QueueTreeModel::StateTip(const QModelIndex& index) const {
    const int kind = KindOf(index);
    if (queue_ == nullptr || (kind != kKindJob && kind != kKindServer)) {
        return {};
    }
    const int row = kind == kKindJob ? index.row() : JobRowOf(index);
    // `row` is a place in the tree and `job` a place in the queue; the handle links them, as the
    // two need not agree.
    const int job = queue_->FindJobByTreeItem(jobs_[static_cast<size_t>(row)].handle);
    if (job < 0) {
        return {};
    }
    const JobEntry& entry = queue_->Job(job);
    if (tipText_) {
        const int at = kind == kKindServer
                           ? jobs_[static_cast<size_t>(row)].EntryOfServerRow(entry, index.row())
                           : -1;
        if (kind == kKindServer && at < 0) {
            return {};
        }
        return NameToDisplay(tipText_(job, at));
    }
    if (kind == kKindServer && entry.record.state == kJobActive) {
        const int at = jobs_[static_cast<size_t>(row)].EntryOfServerRow(entry, index.row());
        if (at < 0) {
            return {};
        }
        const char* text = AssignmentStateText(entry.entries[static_cast<size_t>(at)].state);
        return QString::fromLatin1(*text != '\0' ? text : "Unknown");
    }
    return QString::fromLatin1(JobStateText(entry.record.state));
}

void QueueTreeModel::RemoveJob(int row) {
    if (row < 0 || row >= JobCount()) {
        return;
    }
    emit layoutAboutToBeChanged(); // the views save what they keep: taken after it
    const QModelIndexList before = persistentIndexList();
    const QModelIndexList after = RemapJobRows(before, [row](int job) {
        // Removing row 1 of four leaves 0 alone and turns 2 and 3 into 1 and 2; saved indexes of
        // job 1 and its servers become invalid.
        return job == row ? -1 : job > row ? job - 1 : job;
    });
    jobs_.erase(jobs_.begin() + row);
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void QueueTreeModel::SetJobImage(int row, uint8_t image) {
    if (row < 0 || row >= JobCount()) {
        return;
    }
    jobs_[static_cast<size_t>(row)].image = image;
    const QModelIndex at = JobIndex(row);
    emit dataChanged(at, at);
}

void QueueTreeModel::SetServerImage(int job, int row, uint8_t image) {
    if (job < 0 || job >= JobCount() || row < 0 ||
        static_cast<size_t>(row) >= jobs_[static_cast<size_t>(job)].RowCount()) {
        return;
    }
    // rows not made yet take their images from the queue when they are made
    const TreeJobItem& item = jobs_[static_cast<size_t>(job)];
    if (item.unmade == 0) {
        item.servers[static_cast<size_t>(row)].SetImage(image);
    }
    // Announced for unmade rows as well: a view that then reads the row makes it from the queue's
    // state, so the queue must already hold the new state.
    const QModelIndex at = ServerIndex(job, row);
    emit dataChanged(at, at);
}

// Compares the raw name exactly, case included; the first of several equal names wins, and -1
// means none.
int FindJobItem(const QueueTreeModel& items, std::string_view name) {
    for (int j = 0; j < items.JobCount(); ++j) {
        if (items.JobItem(j).name == name) {
            return j;
        }
    }
    return -1;
}

// `job` is an index in the queue, not a tree row. The row is searched by handle, and a job without
// one in the tree changes nothing.
void ShowJobStates(QueueTreeModel& items, const QueueModel& model, int job) {
    if (job < 0 || job >= model.JobCount()) {
        return;
    }
    const JobEntry& entry = model.Job(job);
    for (int row = 0; row < items.JobCount(); ++row) {
        const TreeJobItem& item = items.JobItem(row);
        if (item.handle != entry.treeItem) {
            continue;
        }
        items.SetJobImage(row, JobImage(model, job));
        // each entry with a row knows it by its handle, given out in a row from the first
        for (size_t e = 0; e < entry.entries.size(); ++e) {
            const int server = item.ServerRowOfHandle(entry.EntryItem(e));
            // Entries that have no row in the tree are passed over.
            if (server >= 0) {
                items.SetServerImage(row, server,
                                     ServerImage(entry.record.state, entry.entries[e].state));
            }
        }
        return;
    }
}
