#pragma once
// JobsTableModel: the jobs table's rows, one per job of the queue model in queue order (row =
// job index), with the progress the JobProgressCache holds for each. It follows both: a load
// that keeps every job where it was tells only the rows that changed, any other load resets;
// a state set changes one row, a removed job takes its row away, a new progress answer changes
// that row's progress, frames and estimate.
//
// What each row shows is worked out once when its job changes, from the model and the cache,
// and kept in the row; data() never reads the queue model, so a view that paints in the middle
// of a load (when the model's tables are half full) shows the rows of the load before. Texts
// that cost something to make (dates in the locale's words) are made when first shown.

#include "details/job_overview.h"
#include "details/job_server_counter.h"
#include "net/job_progress_cache.h"
#include "net/queue_listener.h"
#include "net/queue_model.h"
#include "res/icons.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jobs_column {
inline constexpr int kPosition = 0;
inline constexpr int kJob = 1;
inline constexpr int kState = 2;
inline constexpr int kProgress = 3;
inline constexpr int kFrames = 4;
inline constexpr int kServers = 5;
inline constexpr int kSubmittedBy = 6;
inline constexpr int kSubmitted = 7;
inline constexpr int kStarted = 8;
inline constexpr int kFinished = 9;
inline constexpr int kEstimate = 10;
inline constexpr int kCount = 11;
} // namespace jobs_column

class JobsTableModel : public QAbstractTableModel, public QueueListener {
  public:
    // The column's key, in the order the column sorts by (Compare): a number (qlonglong) for
    // every column but Job and Submitted by, whose key is their text folded to lower case.
    static constexpr int kSortRole = Qt::UserRole;
    // The Progress column's whole percent, -1 while no progress is known: what its bar shows.
    static constexpr int kPercentRole = Qt::UserRole + 1;

    // The header texts, by column.
    static const std::array<const char*, jobs_column::kCount> kColumnNames;

    // Follows `model` and `progress` from now on, until destroyed; the rows are the model's
    // jobs as they stand.
    JobsTableModel(QueueModel& model, JobProgressCache& progress, QObject* parent = nullptr);
    ~JobsTableModel() override;
    JobsTableModel(const JobsTableModel&) = delete;
    JobsTableModel& operator=(const JobsTableModel&) = delete;

    // Works every row out again from the model and the cache: a reset.
    void Reload();

    // While held (its view is hidden), the rows follow nothing: the first change of the queue
    // empties them, and they are worked out again when the hold ends. A load with the table out
    // of sight then costs nothing here. Progress answers still reach rows that stand.
    void SetHeld(bool held);
    bool Held() const { return held_; }

    int JobCount() const { return static_cast<int>(rows_.size()); }
    // The job's name as the manager sent it ("" for a row out of range).
    std::string JobName(int row) const;
    // Whether the row's job shows under the operator's filter (JobMatchesFilter), from what the
    // row holds.
    bool RowMatches(int row, std::string_view filter) const;

    // The natural order of two rows by a column: <0 when row `a` goes before row `b` sorted
    // ascending, 0 when the column does not tell them apart.
    //  #, Progress, Frames, dates, estimate: as numbers; a progress, a frame count or an
    //    estimate not known (or "N/A"), and a job not started or not finished, come first
    //  Job, Submitted by: by their bytes with A-Z folded to a-z, then as they are
    //  State: by what needs the operator first: an active job with failed servers (more failed
    //    first), one with no server working, active, inactive, complete, any other state
    //  Servers: by the servers working, then failed, then in all
    int Compare(int column, int a, int b) const;

    // --- QAbstractItemModel ---
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // --- QueueListener ---
    void QueueLoadStarted() override;
    // Counts the job's servers while its entries are still in the cache and the rest of the
    // load is on its way: counted after the load, a million entries are read from memory again.
    void JobLoaded(int job) override;
    void QueueLoaded(const QueueChanges& changes) override;
    void JobStateSet(int job, uint16_t state) override;
    void EntryStateSet(int job, int entry, int32_t state) override;
    void JobRemoved(int job, std::string_view name) override;
    void AllJobsRemoved() override;
    void QueueCleared() override;

  private:
    // What a row shows, from its job's record and entries: compared between loads to find the
    // rows that changed.
    struct JobPart {
        std::string name;
        std::string submitter;
        uint16_t state = 0;
        uint8_t image = 0;
        bool wantsEstimate = false;
        JobServerCounts servers;
        int32_t firstFrame = 0;
        int32_t lastFrame = 0;
        int32_t everyNth = 0;
        int64_t framesWanted = 0;
        SYSTEMTIME submitted{};
        SYSTEMTIME started{};
        SYSTEMTIME finished{};
        bool operator==(const JobPart& o) const;
    };
    // What the cache's answer for the job makes of it.
    struct ProgressPart {
        bool known = false;
        int32_t framesProcessed = 0;
        SYSTEMTIME progressTime{};
        int percent = -1;        // -1 unknown
        int64_t estimateMs = -1; // -1 unknown or "N/A"
        bool SameAnswer(const ProgressPart& o) const;
    };
    struct Row {
        JobPart job;
        ProgressPart progress;
        // made for the rows a view shows, a few dozen of thousands: the room for a row's
        // texts is taken when the first of them is made
        mutable std::unique_ptr<std::array<QString, jobs_column::kCount>> text;
        mutable uint32_t made = 0; // a bit per column whose text is made
    };

    JobPart JobPartOf(int job, const JobServerCounts& servers) const;
    // Every job's server counts, by job index: those counted as the load landed the jobs, the
    // others now.
    std::vector<JobServerCounts> TakeCounts();
    // The fields of a record the overview's rules read, from a row.
    static JobRecord RecordOf(const JobPart& job);
    ProgressPart ProgressOf(int job, const JobPart& part) const;
    QString MakeText(const Row& row, int index, int column) const;
    const QString& Text(int row, int column) const;

    // The row's job part again from the model; tells the row when it changed.
    void UpdateJob(int job);
    // The row's progress again from the cache; true when it changed (the caller tells).
    bool UpdateProgress(int row);
    // Every row's progress again from the cache, telling the rows that changed.
    void UpdateAllProgress(int from = 0);
    void ProgressChanged(int job);
    // A load that kept every job in its place: the rows worked out again, and only those that
    // differ told.
    void FollowLoad();
    void TellRows(int first, int last, int firstColumn, int lastColumn);
    // Empties the rows of a held table, which are worked out again when the hold ends.
    void DropRows();
    // A change of the queue: a held table drops its rows, and true tells the caller it is held.
    bool DropIfHeld();
    void TellProgressCells(int row);

    QueueModel& model_;
    JobProgressCache& progress_;
    int progressListener_ = 0;
    std::vector<Row> rows_;
    bool held_ = false;
    // Held, and the rows were dropped: a Reload is due when the hold ends.
    bool dropped_ = false;
    // A load is in progress: indices in notices are the new load's, not the rows'.
    bool loading_ = false;
    // Something changed during the load that the rows did not follow: reset when it ends.
    bool stale_ = false;
    // During a load: the server counts of the jobs landed so far, by job index, and what
    // counted them (made with the load's server table).
    std::vector<JobServerCounts> loadedCounts_;
    std::optional<JobServerCounter> counter_;
    std::array<QPixmap, kTreeImageCount> images_;
};
