/*
 * Serves the jobs table from its own copy of what each row shows, so a notice can be compared with
 * the row and only real changes reach the view. A row has a job part and a progress part; the
 * second is worked out from the first, so the job part is always updated before it. During a load
 * servers are counted as jobs land, and QueueLoaded then updates the rows in place or resets them.
 * A queue change during a load marks it stale and forces a full recount. While the table is held,
 * a queue change drops the rows, and they are rebuilt later.
 */
#include "jobs_table_model.h"

#include "details/system_time_format.h"
#include "details/tab_fills.h"
#include "platform/display_text.h"
#include "res/icons.h"
#include "res/state_images.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

using namespace jobs_column;

// A calendar time as one number that orders as the time does; fields out of their range count
// as their largest value.
uint64_t TimeKey(const SYSTEMTIME& t) {
    // Each factor is one more than the largest value of the field added, and the fields are
    // capped, so no field can spill into the one above it: month 40 counts as 12 and never reaches
    // the next year. The result only orders times; differences between two keys are not durations.
    uint64_t k = t.wYear;
    k = k * 13 + std::min<uint16_t>(t.wMonth, 12);
    k = k * 32 + std::min<uint16_t>(t.wDay, 31);
    k = k * 24 + std::min<uint16_t>(t.wHour, 23);
    k = k * 60 + std::min<uint16_t>(t.wMinute, 59);
    k = k * 60 + std::min<uint16_t>(t.wSecond, 59);
    return k * 1000 + std::min<uint16_t>(t.wMilliseconds, 999);
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    // Compares the raw fields, so two times that TimeKey caps to the same number still count as
    // different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <typename T>
int Order(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int OrderNames(const std::string& a, const std::string& b) {
    // Names the first comparison holds equal are then ordered by their bytes, so only identical
    // names tie.
    const int folded = CompareServerNames(a, b);
    return folded != 0 ? folded : Order(a, b);
}

// Attention first: failed servers (more of them first), then nobody working, then the rest
// by state.
std::pair<int, int> StateRank(uint16_t state, const JobServerCounts& servers) {
    switch (state) {
    case kJobActive:
        if (servers.failed > 0) {
            // The count is negated so that more failures sort first: 3 failed gives {0, -3}, which
            // comes before {0, -1}.
            return {0, -servers.failed};
        }
        return {servers.working == 0 ? 1 : 2, 0};
    case kJobInactive:
        return {3, 0};
    case kJobComplete:
        return {4, 0};
    default:
        return {5, 0};
    }
}

QString Folded(const std::string& name) {
    return NameToDisplay(FoldServerName(name));
}

} // namespace

const std::array<const char*, kCount> JobsTableModel::kColumnNames = {
    "#",
    "Job",
    "State",
    "Progress",
    "Frames",
    "Servers",
    "Submitted by",
    "Submitted",
    "Started",
    "Finished",
    "Estimated time to completion",
};

// Decides whether a row is told to the view at all. A new field that a cell shows must be compared
// here too, or a change in it alone would be passed over.
bool JobsTableModel::JobPart::operator==(const JobPart& o) const {
    return name == o.name && submitter == o.submitter && state == o.state && image == o.image &&
           wantsEstimate == o.wantsEstimate && servers == o.servers && firstFrame == o.firstFrame &&
           lastFrame == o.lastFrame && everyNth == o.everyNth && framesWanted == o.framesWanted &&
           SameTime(submitted, o.submitted) && SameTime(started, o.started) &&
           SameTime(finished, o.finished);
}

// The estimate is compared as well, because it can change with the job part while the cached
// answer stays the same.
bool JobsTableModel::ProgressPart::SameAnswer(const ProgressPart& o) const {
    return known == o.known && framesProcessed == o.framesProcessed &&
           SameTime(progressTime, o.progressTime) && percent == o.percent &&
           estimateMs == o.estimateMs;
}

JobsTableModel::JobsTableModel(QueueModel& model, JobProgressCache& progress, QObject* parent)
    : QAbstractTableModel(parent), model_(model), progress_(progress) {
    // The icons are made once here, so data() only hands out copies.
    for (size_t i = 0; i < images_.size(); ++i) {
        images_[i] = TreeImage(static_cast<int>(i));
    }
    model_.AddListener(*this);
    progressListener_ = progress_.AddChangedListener([this](int job) { ProgressChanged(job); });
    loading_ = model_.Loading();
    // In a load already running, the notices for earlier jobs may have been missed, so the table
    // stays empty and the end of the load counts everything afresh.
    stale_ = loading_;
    if (!loading_) {
        Reload();
    }
}

JobsTableModel::~JobsTableModel() {
    // The callback captures this object, so it has to be gone before the object is.
    progress_.RemoveChangedListener(progressListener_);
    model_.RemoveListener(*this);
}

JobsTableModel::JobPart JobsTableModel::JobPartOf(int job, const JobServerCounts& servers) const {
    const JobEntry& entry = model_.Job(job);
    const JobRecord& r = entry.record;
    JobPart p;
    // Names are copied, so the row still holds its old values to compare with after the model has
    // changed.
    p.name = std::string(FieldText(r.name));
    p.submitter = std::string(JobSubmitter(r));
    p.state = r.state;
    p.servers = servers;
    // What the walk of GetJobServerSummary finds, from the counts: a failed server is one
    // of them, and without one the walk saw every working server. So the icon and the estimate
    // come out as the tree's and the summary tab's without walking the entries again.
    const JobServerSummary summary{p.servers.failed > 0, p.servers.working > 0};
    p.image = JobStateImage(r.state, summary.failed, summary.working);
    p.wantsEstimate = JobWantsEstimate(r, summary);
    p.firstFrame = r.firstFrame;
    p.lastFrame = r.lastFrame;
    p.everyNth = r.everyNth;
    p.framesWanted = FramesWanted(r);
    p.submitted = r.submitted;
    p.started = r.started;
    p.finished = r.finished;
    return p;
}

// Rebuilds just enough of a record for the progress, frames and estimate functions, so they can
// run on a row's copy. The name and submitter stay empty, so the result does not suit functions
// that read those.
JobRecord JobsTableModel::RecordOf(const JobPart& job) {
    JobRecord r{};
    r.state = job.state;
    r.firstFrame = job.firstFrame;
    r.lastFrame = job.lastFrame;
    r.everyNth = job.everyNth;
    r.submitted = job.submitted;
    r.started = job.started;
    r.finished = job.finished;
    return r;
}

JobsTableModel::ProgressPart JobsTableModel::ProgressOf(int job, const JobPart& part) const {
    ProgressPart p;
    const JobProgressCache::Entry* e = progress_.Find(job);
    // A job without a cached answer leaves the part at its defaults.
    if (e == nullptr) {
        return p;
    }
    p.known = true;
    p.framesProcessed = e->progress.framesProcessed;
    p.progressTime = e->progress.progressTime;
    const JobRecord r = RecordOf(part);
    p.percent = ProgressPercent(r, p.framesProcessed);
    if (part.wantsEstimate) {
        const std::optional<uint64_t> left = EstimatedTimeLeft(r, &e->progress);
        // Capped before the cast so a huge time cannot turn negative. -1 stands for no estimate
        // and sorts before every real one, the lowest of which is 0.
        p.estimateMs =
            left ? static_cast<int64_t>(std::min<uint64_t>(*left, INT64_MAX)) : int64_t{-1};
    }
    return p;
}

void JobsTableModel::Reload() {
    beginResetModel();
    // Cleared before resizing, so no row keeps text or progress from the job that stood there
    // before.
    rows_.clear();
    rows_.resize(static_cast<size_t>(model_.JobCount()));
    // This also empties the counts gathered during a load, so it is called once for each rebuild.
    const std::vector<JobServerCounts> counts = TakeCounts();
    for (size_t j = 0; j < rows_.size(); ++j) {
        Row& row = rows_[j];
        row.job = JobPartOf(static_cast<int>(j), counts[j]);
        row.progress = ProgressOf(static_cast<int>(j), row.job);
    }
    endResetModel();
}

void JobsTableModel::SetHeld(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    // If nothing was dropped, the rows are still right: progress changes went on being applied
    // during the hold, and the first queue change would have dropped them.
    if (held_ || !dropped_) {
        return;
    }
    dropped_ = false;
    if (loading_) {
        stale_ = true; // the load's end works the rows out; nothing was counted for it so far
        return;
    }
    Reload();
}

// Returns whether the table is held, not whether rows were dropped just now. The queue handlers
// call it and leave on true, so they never update rows that are gone.
bool JobsTableModel::DropIfHeld() {
    if (held_) {
        DropRows();
    }
    return held_;
}

void JobsTableModel::DropRows() {
    if (dropped_) {
        return;
    }
    // Set even when the table is already empty, because it is what makes the end of the hold
    // rebuild the rows.
    dropped_ = true;
    loadedCounts_.clear();
    counter_.reset();
    if (!rows_.empty()) {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
}

// Takes the counts gathered during a load and counts only the jobs still missing. With 8 jobs and
// 7 counts, just the last one is counted here; outside a load there are none, and all 8 are.
std::vector<JobServerCounts> JobsTableModel::TakeCounts() {
    const auto jobs = static_cast<size_t>(model_.JobCount());
    std::vector<JobServerCounts> counts = std::move(loadedCounts_);
    loadedCounts_ = {};
    // The gathered counts are used only if their counter was made from a server table of the
    // present size and there are no more of them than jobs; otherwise counting starts again with a
    // new counter.
    if (!counter_ || counter_->ServerCount() != model_.Servers().size() || counts.size() > jobs) {
        counts.clear();
        counter_.emplace(model_.Servers());
    }
    counts.reserve(jobs);
    for (size_t j = counts.size(); j < jobs; ++j) {
        counts.push_back(counter_->Count(model_.Job(static_cast<int>(j)).entries));
    }
    // The counter holds the server ids as they were when it was made, so it is not kept for later
    // changes.
    counter_.reset();
    return counts;
}

bool JobsTableModel::RowMatches(int row, std::string_view filter) const {
    if (row < 0 || row >= JobCount()) {
        return false;
    }
    // Matches against the row's copy, so the filter agrees with the text shown and needs no new
    // count of servers.
    const JobPart& job = rows_[static_cast<size_t>(row)].job;
    return JobMatchesFilter(job.name, job.submitter, job.state, job.servers, filter);
}

std::string JobsTableModel::JobName(int row) const {
    return row >= 0 && row < JobCount() ? rows_[static_cast<size_t>(row)].job.name : std::string();
}

// Orders two source rows, both of which must exist. Zero means the column does not tell them
// apart, and the caller breaks the tie.
int JobsTableModel::Compare(int column, int a, int b) const {
    const Row& x = rows_[static_cast<size_t>(a)];
    const Row& y = rows_[static_cast<size_t>(b)];
    switch (column) {
    case kPosition:
        return Order(a, b);
    case kJob:
        return OrderNames(x.job.name, y.job.name);
    case kState:
        return Order(StateRank(x.job.state, x.job.servers), StateRank(y.job.state, y.job.servers));
    case kProgress:
        return Order(x.progress.percent, y.progress.percent);
    case kFrames: {
        // unknown before any count, even a negative one the manager sent
        const int done = Order(std::pair(x.progress.known, x.progress.framesProcessed),
                               std::pair(y.progress.known, y.progress.framesProcessed));
        return done != 0 ? done : Order(x.job.framesWanted, y.job.framesWanted);
    }
    case kServers:
        // Working servers decide, then failed ones, then the total: 5 working and 2 failed comes
        // after 5 working and 1 failed.
        return Order(std::tuple(x.job.servers.working, x.job.servers.failed, x.job.servers.total),
                     std::tuple(y.job.servers.working, y.job.servers.failed, y.job.servers.total));
    case kSubmittedBy:
        return OrderNames(x.job.submitter, y.job.submitter);
    case kSubmitted:
        return Order(TimeKey(x.job.submitted), TimeKey(y.job.submitted));
    case kStarted:
        // A job not started has year 0 and gets key 0, which puts it before every started one
        // whatever its other time fields hold.
        return Order(x.job.started.wYear == 0 ? 0 : TimeKey(x.job.started),
                     y.job.started.wYear == 0 ? 0 : TimeKey(y.job.started));
    case kFinished:
        // The finish time counts only for a complete job, matching the cell, which reads "Not
        // Finished" for the rest.
        return Order(x.job.state == kJobComplete ? TimeKey(x.job.finished) : 0,
                     y.job.state == kJobComplete ? TimeKey(y.job.finished) : 0);
    case kEstimate:
        return Order(x.progress.estimateMs, y.progress.estimateMs);
    default:
        return 0;
    }
}

int JobsTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a table has none.
    return parent.isValid() ? 0 : JobCount();
}

int JobsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCount;
}

QString JobsTableModel::MakeText(const Row& row, int index, int column) const {
    const JobPart& job = row.job;
    const ProgressPart& progress = row.progress;
    switch (column) {
    case kPosition:
        return QString::number(index + 1);
    case kJob:
        return NameToDisplay(job.name);
    case kState:
        return QString::fromStdString(JobStateWords(job.state, job.servers));
    case kProgress:
        // blank until the job's progress is known, so "0%" always means nothing done yet
        return progress.known ? QStringLiteral("%1%").arg(progress.percent) : QString();
    case kFrames:
        return progress.known
                   ? QString::fromStdString(FramesText(RecordOf(job), progress.framesProcessed))
                   : QString();
    case kServers:
        return QString::fromStdString(JobServersText(job.servers));
    case kSubmittedBy:
        return NameToDisplay(job.submitter);
    case kSubmitted:
        return QString::fromStdString(FormatSystemTime(job.submitted));
    case kStarted:
        return job.started.wYear == 0 ? QStringLiteral("Not Started")
                                      : QString::fromStdString(FormatSystemTime(job.started));
    case kFinished:
        return job.state == kJobComplete ? QString::fromStdString(FormatSystemTime(job.finished))
                                         : QStringLiteral("Not Finished");
    case kEstimate: {
        // the summary tab's rule over the progress the table holds; blank while a job that
        // wants an estimate has no progress known yet
        if (!job.wantsEstimate) {
            return QStringLiteral("N/A");
        }
        if (!progress.known) {
            return QString();
        }
        JobProgress answer{};
        answer.framesProcessed = progress.framesProcessed;
        answer.progressTime = progress.progressTime;
        return QString::fromStdString(EstimatedTimeText(RecordOf(job), &answer));
    }
    default:
        return QString();
    }
}

// Makes a cell's text the first time it is asked for and keeps it in the row. Each column has one
// bit in `made`, column 3 being the value 8, and clearing the bit elsewhere is what makes the text
// be built again. The mask limits the table to 32 columns.
const QString& JobsTableModel::Text(int row, int column) const {
    const Row& r = rows_[static_cast<size_t>(row)];
    const uint32_t bit = 1u << column;
    if ((r.made & bit) == 0) {
        // Allocated with the first text, so rows never displayed do not carry an array of strings.
        if (!r.text) {
            r.text = std::make_unique<std::array<QString, kCount>>();
        }
        (*r.text)[static_cast<size_t>(column)] = MakeText(r, row, column);
        r.made |= bit;
    }
    return (*r.text)[static_cast<size_t>(column)];
}

QVariant JobsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= JobCount() || index.column() >= kCount) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    const Row& r = rows_[static_cast<size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, column);
    case Qt::DecorationRole:
        // An image number past the loaded icons gives no icon instead of reading outside the
        // array.
        if (column == kJob && r.job.image < images_.size()) {
            return images_[r.job.image];
        }
        return {};
    case Qt::ToolTipRole:
        // what the icon stands for, as the tree's tool tip says it
        return column == kJob ? Text(row, kState) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == kPosition || column == kFrames) {
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    case kPercentRole:
        return column == kProgress ? QVariant(r.progress.percent) : QVariant();
    // Single-value keys for readers that cannot call Compare. They are coarser in places: the
    // servers column gives only the working count, where Compare goes on to failed and total.
    case kSortRole:
        switch (column) {
        case kJob:
            return Folded(r.job.name);
        case kSubmittedBy:
            return Folded(r.job.submitter);
        case kPosition:
            return qlonglong{row};
        case kState: {
            const auto [rank, within] = StateRank(r.job.state, r.job.servers);
            // The rank fills the upper 32 bits and the failures lower the value within it: 3
            // failed gives -3, 1 failed gives -1, and an active job with no server working gives
            // 4294967296.
            return (qlonglong{rank} << 32) + within;
        }
        case kProgress:
            return qlonglong{r.progress.percent};
        case kFrames:
            // The added 2^32 keeps every known count above the 0 of an unknown one: even -5 frames
            // gives 4294967291.
            return r.progress.known ? (qlonglong{1} << 32) + r.progress.framesProcessed : 0;
        case kServers:
            return qlonglong{r.job.servers.working};
        case kSubmitted:
            return static_cast<qlonglong>(TimeKey(r.job.submitted));
        case kStarted:
            return static_cast<qlonglong>(r.job.started.wYear == 0 ? 0 : TimeKey(r.job.started));
        case kFinished:
            return static_cast<qlonglong>(r.job.state == kJobComplete ? TimeKey(r.job.finished)
                                                                      : 0);
        case kEstimate:
            return qlonglong{r.progress.estimateMs};
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant JobsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kColumnNames[static_cast<size_t>(section)]);
    }
    // The first click on a column header sorts it ascending.
    if (role == Qt::InitialSortOrderRole) {
        return QVariant::fromValue(Qt::AscendingOrder);
    }
    return {};
}

void JobsTableModel::TellRows(int first, int last, int firstColumn, int lastColumn) {
    emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}

// Two notices, because the estimate column does not stand next to the progress and frames columns.
void JobsTableModel::TellProgressCells(int row) {
    TellRows(row, row, kProgress, kFrames);
    TellRows(row, row, kEstimate, kEstimate);
}

void JobsTableModel::UpdateJob(int job) {
    // The job must exist both in the rows and in the model, which can differ in length.
    if (job < 0 || job >= JobCount() || job >= model_.JobCount()) {
        return;
    }
    Row& row = rows_[static_cast<size_t>(job)];
    JobPart part = JobPartOf(job, CountJobServers(model_, job));
    // Many notices change nothing shown. A server going from kAssignedIdle to kAssignedActive
    // counts as working either way, so the row keeps its text and the view is not told.
    if (part == row.job) {
        return;
    }
    row.job = std::move(part);
    row.progress = ProgressOf(job, row.job); // the estimate follows the servers
    // Cleared before the view is told, since it may ask for the new text at once.
    row.made = 0;
    TellRows(job, job, 0, kCount - 1);
}

// Leaves telling the view to the caller and returns whether there is anything to tell.
bool JobsTableModel::UpdateProgress(int row) {
    Row& r = rows_[static_cast<size_t>(row)];
    ProgressPart p = ProgressOf(row, r.job);
    if (p.SameAnswer(r.progress)) {
        return false;
    }
    r.progress = p;
    // These are the three columns built from progress, and the same ones TellProgressCells
    // reports; the two must stay in step.
    r.made &= ~((1u << kProgress) | (1u << kFrames) | (1u << kEstimate));
    return true;
}

void JobsTableModel::UpdateAllProgress(int from) {
    for (int row = std::max(from, 0); row < JobCount(); ++row) {
        if (UpdateProgress(row)) {
            TellProgressCells(row);
        }
    }
}

void JobsTableModel::ProgressChanged(int job) {
    if (loading_ || dropped_) {
        return; // the load's end works every row out again
    }
    // A negative job stands for all of them.
    if (job < 0) {
        UpdateAllProgress();
    } else if (job < JobCount() && UpdateProgress(job)) {
        TellProgressCells(job);
    }
}

// Updates rows in place after a load, and is valid only when job j still stands at row j, which
// QueueLoaded checks. Neighbouring changed rows are joined into one notice: if rows 3 to 5 changed
// and row 6 did not, row 6 closes the run and a single notice covers 3 to 5.
void JobsTableModel::FollowLoad() {
    int firstChanged = -1;
    auto tell = [&](int upTo) {
        if (firstChanged >= 0) {
            TellRows(firstChanged, upTo, 0, kCount - 1);
            firstChanged = -1;
        }
    };
    const std::vector<JobServerCounts> counts = TakeCounts();
    for (int j = 0; j < JobCount(); ++j) {
        Row& row = rows_[static_cast<size_t>(j)];
        JobPart part = JobPartOf(j, counts[static_cast<size_t>(j)]);
        if (part == row.job) {
            tell(j - 1);
            continue;
        }
        row.job = std::move(part);
        row.progress = ProgressOf(j, row.job);
        row.made = 0;
        if (firstChanged < 0) {
            firstChanged = j;
        }
    }
    // A run that reaches the last row has no unchanged row after it to close it.
    tell(JobCount() - 1);
    // the cache may have carried its answers over before or after this notice
    UpdateAllProgress();
}

void JobsTableModel::QueueLoadStarted() {
    loading_ = true;
    loadedCounts_.clear();
    // The old counter belongs to the server table before this load.
    counter_.reset();
    DropIfHeld();
}

void JobsTableModel::JobLoaded(int job) {
    // In a stale load or under a hold the counts would be thrown away, so none are taken.
    if (!loading_ || stale_ || held_ || job < 0 || job >= model_.JobCount()) {
        return;
    }
    // the servers all come before the jobs; a table that changed since counts afresh
    if (!counter_ || counter_->ServerCount() != model_.Servers().size()) {
        counter_.emplace(model_.Servers());
        loadedCounts_.clear();
    }
    const auto at = static_cast<size_t>(job);
    if (at < loadedCounts_.size()) {
        loadedCounts_[at] = counter_->Count(model_.Job(job).entries); // its entries came again
        return;
    }
    // the jobs before it are complete: a job is loaded once the next one is appended
    while (loadedCounts_.size() <= at) {
        const int j = static_cast<int>(loadedCounts_.size());
        loadedCounts_.push_back(counter_->Count(model_.Job(j).entries));
    }
}

void JobsTableModel::QueueLoaded(const QueueChanges& changes) {
    // Saved first, because the flag is reset before it is needed below.
    const bool wasStale = stale_;
    // Both flags are reset before the hold is looked at. Otherwise the end of the hold would wait
    // for a load that is already over, and the table would stay empty.
    loading_ = false;
    stale_ = false;
    if (DropIfHeld()) {
        return; // worked out when the hold ends
    }
    if (wasStale) {
        // something changed behind the counts taken during the load
        loadedCounts_.clear();
        counter_.reset();
    }
    // Rows can be followed one by one only when every job stands where its row does.
    bool inPlace = !wasStale && changes.compared && changes.addedJobs.empty() &&
                   changes.removedJobs.empty() && model_.JobCount() == JobCount() &&
                   changes.previousIndex.size() == rows_.size();
    // Equal numbers of jobs are not enough: two jobs that changed places give {1, 0} and need a
    // reset. Updating in place is preferred because a reset makes views lose their selection.
    for (size_t j = 0; inPlace && j < changes.previousIndex.size(); ++j) {
        inPlace = changes.previousIndex[j] == static_cast<int>(j);
    }
    if (inPlace) {
        FollowLoad();
    } else {
        Reload();
    }
}

void JobsTableModel::JobStateSet(int job, uint16_t /*state*/) {
    if (DropIfHeld()) {
        return;
    }
    if (loading_) {
        // The counts taken so far may rest on the old state, so the end of the load discards them
        // and reloads.
        stale_ = true;
        return;
    }
    UpdateJob(job);
}

void JobsTableModel::EntryStateSet(int job, int /*entry*/, int32_t /*state*/) {
    if (DropIfHeld()) {
        return;
    }
    if (loading_) {
        stale_ = true;
        return;
    }
    // One entry can change the server counts and through them the state words, icon and estimate,
    // so the whole job part is worked out again.
    UpdateJob(job);
}

void JobsTableModel::JobRemoved(int job, std::string_view /*name*/) {
    if (DropIfHeld()) {
        return;
    }
    if (loading_) {
        stale_ = true;
        return;
    }
    if (job < 0 || job >= JobCount()) {
        return;
    }
    // The row is erased between the begin and end calls, as Qt requires, so proxies and selections
    // can shift their indexes with it.
    beginRemoveRows({}, job, job);
    rows_.erase(rows_.begin() + job);
    endRemoveRows();
    if (job < JobCount()) {
        // the later jobs moved up: their queue position, and the answer the cache now holds
        // at their new index
        for (int row = job; row < JobCount(); ++row) {
            rows_[static_cast<size_t>(row)].made &= ~(1u << kPosition);
        }
        TellRows(job, JobCount() - 1, kPosition, kPosition);
        // Progress is cached by job index, so the moved rows are checked against it again; only
        // those whose answer differs are told to the view.
        UpdateAllProgress(job);
    }
}

void JobsTableModel::AllJobsRemoved() {
    if (DropIfHeld()) {
        return;
    }
    if (loading_) {
        // The load goes on after this, unlike in QueueCleared, so the rows are left for its end to
        // rebuild.
        stale_ = true;
        return;
    }
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void JobsTableModel::QueueCleared() {
    // also the end of a load that failed
    loading_ = false;
    // Reset before the hold check, so that ending the hold reloads at once and does not wait for a
    // load that will not finish.
    stale_ = false;
    if (DropIfHeld()) {
        return;
    }
    loadedCounts_.clear();
    counter_.reset();
    beginResetModel();
    rows_.clear();
    endResetModel();
}
